/*
 * Checks when the small value types behind visual objects report a change and what they copy.
 * Bounds report only a real move of a side, and a position reports every SetPoint. A transform
 * takes a new rotation into its matrix only at its next rebuild. A visual's reference to its
 * object is cleared, without a report, when that object is freed. Each test attaches a handler and
 * counts its calls after each setter.
 */
#include <gtest/gtest.h>

#include "engine2d/value_types.h"
#include "engine2d/visual_object.h"

namespace {

TEST(TpxBounds, ChangesAreReportedOncePerRealChange) {
  TpxBounds B(TpxRect{0, 0, 0, 0});
  int Calls = 0;
  B.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &B);
    ++Calls;
  };
  // The rect it already holds is no change, so no call.
  B.SetRect(TpxRect{0, 0, 0, 0});
  EXPECT_EQ(Calls, 0);
  B.SetRect(TpxRect{1, 2, 3, 4});
  EXPECT_EQ(Calls, 1);
  // Left is already 1 after the previous SetRect, so again no call.
  B.SetLeft(1);
  EXPECT_EQ(Calls, 1);
  B.SetBottom(5);
  EXPECT_EQ(Calls, 2);
  // The sides act as margins: {0, 0, 100, 50} loses left 1, top 2, right 3 and bottom 5, giving
  // {1, 2, 97, 45}.
  EXPECT_EQ(B.MarginRect(TpxRect{0, 0, 100, 50}), (TpxRect{1, 2, 97, 45}));
}

// MarginEmpty holds only when all four sides are zero, and even 0.001 counts as a margin; Empty
// holds for every case here but the last.
TEST(TpxBounds, EmptinessTests) {
  struct Case {
    TpxRect R;
    bool MarginEmpty, Empty;
  } Cases[] = {
      {{0, 0, 0, 0}, true, true},
      {{0, 0, 0, 0.001f}, false, true},
      {{0, 0, 0, 5}, false, true},
      {{10, 0, 5, 5}, false, true},
      {{0, 0, 5, 5}, false, false},
  };
  for (const Case& C : Cases) {
    TpxBounds B(C.R);
    EXPECT_EQ(B.MarginEmpty(), C.MarginEmpty);
    EXPECT_EQ(B.Empty(), C.Empty);
  }
}

TEST(TpxPosition, SetPointAlwaysReportsAndAssignCopies) {
  TpxPosition P(TpxPoint{1, 2});
  int Calls = 0;
  P.OnChange = [&](TObject*) { ++Calls; };
  // Unlike bounds, SetPoint reports even when the point is unchanged, while SetX with the same
  // value does not.
  P.SetPoint(TpxPoint{1, 2});
  EXPECT_EQ(Calls, 1);
  P.SetX(1);
  EXPECT_EQ(Calls, 1);
  TpxPosition Q(TpxPoint{7, 8});
  P.Assign(&Q);
  EXPECT_EQ(P.GetPoint(), (TpxPoint{7, 8}));
  TpxBounds B;
  // Assign takes only another position; bounds make it throw.
  EXPECT_THROW(P.Assign(&B), EConvertError);
}

TEST(TpxTransform, RotationEntersTheMatrixOnlyAtTheNextRebuild) {
  TpxTransform T;
  int Calls = 0;
  T.OnChanged = [&](TObject*) { ++Calls; };
  // Setting the angle neither rebuilds the matrix nor fires OnChanged.
  T.SetRotateAngle(90);
  EXPECT_EQ(T.Matrix(), IdentityMatrix);
  EXPECT_EQ(Calls, 0);
  T.RotateCenter()->SetX(0.25f);  // rebuilds without a part of its own in the matrix
  EXPECT_EQ(Calls, 1);
  // With the 90° angle now inside, the matrix holds 0, 1 and -1 in its turning part.
  EXPECT_NEAR(T.Matrix().m00, 0, 1e-6);
  EXPECT_NEAR(T.Matrix().m01, 1, 1e-6);
  EXPECT_NEAR(T.Matrix().m10, -1, 1e-6);

  T.SetRotateAngle(0);
  T.Position()->SetPoint(TpxPoint{10, 20});
  T.Scale()->SetPoint(TpxPoint{2, 3});
  T.Skew()->SetPoint(TpxPoint{0.5f, 0.25f});
  TpxMatrix M = T.Matrix();
  // Scale 2 and 3 go on the diagonal, skew 0.5 and 0.25 into m02 and m12, and the position into
  // m20 and m21.
  EXPECT_EQ(M, (TpxMatrix{2, 0, 0.5f, 0, 3, 0.25f, 10, 20, 1}));
}

TEST(TpxTransform, AssignCopiesPositionsButNotTheAngle) {
  TpxTransform Src, Dst;
  Src.SetRotateAngle(30);
  Src.Position()->SetPoint(TpxPoint{5, 6});
  Dst.SetRotateAngle(0);
  int Calls = 0;
  Dst.OnChanged = [&](TObject*) { ++Calls; };
  // One change report for the whole copy.
  Dst.Assign(&Src);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Dst.RotateAngle(), 0);
  EXPECT_EQ(Dst.Position()->GetPoint(), (TpxPoint{5, 6}));
  // The copied position reaches the rebuilt matrix, while the angle stays 0.
  EXPECT_EQ(Dst.Matrix().m20, 5);
}

TEST(TpxVisual, ReferenceIsCutSilentlyWhenTheObjectDies) {
  auto* V = Create<TpxVisual>();
  auto* Obj = Create<TpxVisualObject>(nullptr);
  int Calls = 0;
  V->OnChange = [&](TObject*) { ++Calls; };
  V->SetVisualObject(Obj);
  EXPECT_EQ(Calls, 1);
  // Freeing the object clears the visual's reference without an OnChange call.
  Free(Obj);
  EXPECT_EQ(V->VisualObject(), nullptr);
  EXPECT_EQ(Calls, 1);
  // And the other way round: a freed visual must not be called back by its object.
  auto* Obj2 = Create<TpxVisualObject>(nullptr);
  V->SetVisualObject(Obj2);
  // The visual is freed first; freeing its object afterwards must not call back into it.
  Free(V);
  Free(Obj2);
}

}  // namespace
