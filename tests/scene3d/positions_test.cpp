/*
 * Tests when the position, bounds and bitmap-rectangle classes raise their change events, what
 * OldValue holds after each kind of update, and how Assign copies between objects of a class while
 * throwing EConvertError for another. TEventLog records, in order, which of a position's handlers
 * ran, so a test compares whole sequences rather than counts.
 */
#include "scene3d/positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records which of a position's events fired, in order.
struct TEventLog {
  std::vector<std::string> Calls;
  void Watch(TolPosition& P, bool AxisY) {
    // The handler also checks that the sender is the watched position itself, not a copy.
    P.OnChange = [this, &P](TObject* S) {
      EXPECT_EQ(S, &P);
      Calls.push_back("change");
    };
    if (AxisY) P.OnChangeY = [this](TObject*) { Calls.push_back("y"); };
  }
};

TEST(TolPosition, AxisSettersFireOnlyOnAChangeAndRememberTheOldAxis) {
  TolPosition P(MakePoint3D(1, 2, 3));
  EXPECT_EQ(P.OldValue, MakeVector3D(1, 2, 3, 1));
  TEventLog Log;
  Log.Watch(P, true);

  // X is already 1, so nothing fires and OldValue is untouched.
  P.SetX(1);
  EXPECT_TRUE(Log.Calls.empty());
  EXPECT_EQ(P.OldValue, MakeVector3D(1, 2, 3, 1));

  P.SetX(5);  // no X handler: the general event
  P.SetY(6);  // the Y handler instead of the general event
  // -0.0 differs from 3, so this fires; OldValue is kept per axis as the value before that axis
  // last changed: Z goes 3 then -0, while X and Y keep 1 and 2.
  P.SetZ(-0.0f);
  P.SetZ(7);
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"change", "y", "change", "change"}));
  EXPECT_EQ(P.GetPoint(), MakePoint3D(5, 6, 7));
  EXPECT_EQ(P.OldValue, MakeVector3D(1, 2, -0.0f, 1));
  EXPECT_EQ(P.GetVector(), MakeVector3D(5, 6, 7, 1));
}

TEST(TolPosition, WholeValueChangesAlwaysGoThroughTheGeneralEvent) {
  TolPosition P(MakePoint3D(1, 1, 1));
  TEventLog Log;
  Log.Watch(P, true);

  P.SetPoint(MakePoint3D(1, 1, 1));  // the same value still fires
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"change"}));
  // SetVector drops the given W (99) and stores 1.
  P.SetVector(MakeVector3D(2, 3, 4, 99));
  EXPECT_EQ(P.GetVector(), MakeVector3D(2, 3, 4, 1));
  EXPECT_EQ(P.OldValue, MakeVector3D(1, 1, 1, 1));
  // This fires nothing, yet OldValue still takes the previous value; the zero point then counts as
  // empty.
  P.SetPointNoChange(MakePoint3D(0, 0, 0));
  EXPECT_EQ(Log.Calls.size(), 2u);
  EXPECT_EQ(P.OldValue, MakeVector3D(2, 3, 4, 1));
  EXPECT_TRUE(P.IsEmpty());

  TolPosition Src(MakePoint3D(8, 9, 10));
  // Assign raises the general event and, unlike the setters, leaves OldValue equal to the new
  // value.
  P.Assign(&Src);
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"change", "change", "change"}));
  EXPECT_EQ(P.GetPoint(), MakePoint3D(8, 9, 10));
  EXPECT_EQ(P.OldValue, MakeVector3D(8, 9, 10, 1));  // no longer the value before

  TolBounds B;
  EXPECT_THROW(P.Assign(&B), EConvertError);
}

TEST(TolBounds, ChangesFireOnceAndAssignCopiesOnlyTheRectangle) {
  TolBounds B(MakeRect3D(1, 2, 3, 4));
  int Calls = 0;
  B.OnChange = [&](TObject* S) {
    EXPECT_EQ(S, &B);
    ++Calls;
  };
  // An equal rectangle or an equal left edge is not a change, so no event fires.
  B.SetRect(MakeRect3D(1, 2, 3, 4));
  B.SetLeft(1);
  EXPECT_EQ(Calls, 0);
  B.SetRect(MakeRect3D(0, 0, 10, 10));
  EXPECT_EQ(Calls, 1);
  B.SetZNear(2);
  B.SetZFar(3);
  EXPECT_EQ(Calls, 3);

  TolBounds Target;
  // Only the rectangle is copied: the source's ZNear 2 and ZFar 3 stay 0 in the target.
  Target.Assign(&B);
  EXPECT_EQ(Target.GetRect(), MakeRect3D(0, 0, 10, 10));
  EXPECT_EQ(Target.ZNear(), 0);
  EXPECT_EQ(Target.ZFar(), 0);
  TolPosition P;
  EXPECT_THROW(B.Assign(&P), EConvertError);
}

TEST(TolBounds, Emptiness) {
  const struct {
    TolRect R;
    float ZNear;
    bool MarginEmpty, Empty;
  } Cases[] = {
      {{0, 0, 0, 0}, 0, true, true},
      {{0, 0, 0, 0}, 0.5f, false, true},  // znear counts as a margin
      {{5, 0, 5, 10}, 0, false, true},    // right equals left
      {{0, 0, 10, -1}, 0, false, true},
      {{0, 0, 10, 10}, 0, false, false},
  };
  // marginEmpty needs every rectangle edge and ZNear at zero; empty holds once width or height is
  // not positive.
  for (const auto& C : Cases) {
    TolBounds B(C.R);
    B.SetZNear(C.ZNear);
    EXPECT_EQ(B.marginEmpty(), C.MarginEmpty);
    EXPECT_EQ(B.empty(), C.Empty);
  }
}

TEST(TolBitmapRect, SettersFireOnChangeAndAssignAlwaysFires) {
  TolBitmapRect R;
  EXPECT_TRUE(R.IsEmpty());
  int Calls = 0;
  R.OnChange = [&](TObject*) { ++Calls; };
  // A new rectangle's left is already 0, so this fires nothing.
  R.SetLeft(0);
  EXPECT_EQ(Calls, 0);
  R.SetRight(0.5f);
  R.SetBottom(1);
  EXPECT_EQ(Calls, 2);
  EXPECT_FALSE(R.IsEmpty());

  TolBitmapRect Same;
  Same.SetRight(0.5f);
  Same.SetBottom(1);
  // Same's values already equal R's, but Assign raises OnChange regardless.
  R.Assign(&Same);
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(R.Right(), 0.5f);
  EXPECT_EQ(R.Bottom(), 1);
}

}  // namespace
