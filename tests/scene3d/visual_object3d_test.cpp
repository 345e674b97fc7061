/*
 * Checks TolVisualObject through small object trees. It covers how position, scale, rotation and
 * parents combine into local and absolute matrices, and how opacity and projection pass down a
 * tree. It covers how aligned children are laid out when their holder resizes, and how the
 * rotation is streamed as a quaternion. It also covers how painting, render states and repaint
 * requests reach a TFakeScene3D and a recording canvas. Two probe subclasses reach inside: one
 * sets the drag-over flag directly, the other counts layout passes and matrix invalidations. Root
 * objects are held by TOwned or added to a fake scene, and children are hung under them through
 * SetParent.
 */
#include "scene3d/visual_object3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_scene3d.h"
#include "host/streaming.h"
#include "recording_canvas3d.h"
#include "scene3d_test_util.h"
#include "scene3d/objects3d.h"
#include "host/scoped.h"

namespace {

// A visual object the tests can put under the drag highlight.
class TProbe3D : public TolVisualObject {
  DECLARE_CLASS(TProbe3D, TolVisualObject)
 public:
  using TolVisualObject::TolVisualObject;
  // Writes the protected flag directly, so the drag highlight can be drawn without going through a
  // drag-enter call.
  void SetDragOver(bool Value) { FIsDragOver = Value; }
};

// A visual object that counts the layouts of its children asked for while its layout is enabled, and the times
// its cached matrix is marked stale.
class TCounted3D : public TolVisualObject {
  DECLARE_CLASS(TCounted3D, TolVisualObject)
 public:
  using TolVisualObject::TolVisualObject;
  // Only calls made while the layout is enabled are counted, so passes held back by DisableAlign
  // do not show; the base Realign runs either way.
  void Realign() override {
    if (!AlignDisabled()) ++Layouts;
    inherited::Realign();
  }
  // Each time the cached absolute matrix is marked stale the count goes up, and the base then does
  // its own work.
  void RecalcAbsoluteMatrix() override {
    ++Marks;
    inherited::RecalcAbsoluteMatrix();
  }
  // Layouts counts enabled layout passes and Marks counts invalidations; tests reset Marks by hand
  // to look at one step at a time.
  int Layouts = 0;
  int Marks = 0;
};

// The new probe is parented only when a parent is given; without one, the caller owns it.
TolVisualObject* Visual(TolObject* Parent = nullptr) {
  auto* O = Create<TProbe3D>(nullptr);
  if (Parent) O->SetParent(Parent);
  return O;
}

using TRows = std::array<std::array<float, 4>, 4>;

// Compares all sixteen entries within a tolerance, so float residue near zero after a 90 degree
// turn does not fail; each failure names its row and column.
void ExpectRows(const TolMatrix& M, const TRows& Rows, float Tol = 1e-6f) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(M.At(R, C), Rows[R][C], Tol) << "row " << R << " column " << C;
}

// TolDummy, the class the loaded texts name, is registered before each read.
TolObject* LoadText(const std::string& Text) {
  RegisterClasses<TolDummy>();
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return LoadObjectFromText3D(nullptr, S);
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(TolVisualObject, NewObjectIsAUnitBoxAtRest) {
  TOwned<TolVisualObject> O(Visual());
  EXPECT_EQ(O->Width(), 1);
  EXPECT_EQ(O->Height(), 1);
  EXPECT_EQ(O->Depth(), 1);
  EXPECT_EQ(O->Opacity(), 1);
  EXPECT_TRUE(O->Visible());
  EXPECT_TRUE(O->HitTest());
  EXPECT_TRUE(O->ZWrite());
  EXPECT_EQ(O->Projection(), olProjectionCamera);
  EXPECT_EQ(O->LocalMatrix(), IdentityMatrix3D);
  EXPECT_EQ(O->Quaternion(), IdentityQuaternion3D);
  EXPECT_EQ(O->GetAbsoluteMatrix(), IdentityMatrix3D);
}

// Each case turns one axis by 90 degrees. For X, row 1 becomes (0,0,-1) and row 2 becomes (0,1,0),
// while the Y and Z cases have their own signs.
TEST(TolVisualObject, EachAxisTurnsByItsOwnSignConvention) {
  struct TCase {
    int Axis;
    TRows Rows;
  } Cases[] = {
      {0, {{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}}},
      {1, {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}},
      {2, {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
  };
  // Pointers to the three member setters let one loop choose the axis by its index 0, 1 or 2.
  constexpr void (TolPosition::*Setters[3])(float) = {&TolPosition::SetX, &TolPosition::SetY, &TolPosition::SetZ};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Axis);
    TOwned<TolVisualObject> O(Visual());
    (O->RotateAngle()->*Setters[C.Axis])(90);
    ExpectRows(O->LocalMatrix(), C.Rows);
  }
}

TEST(TolVisualObject, RotationsAccumulateInOrderAndAllZeroIsTheExactRest) {
  TOwned<TolVisualObject> XY(Visual()), YX(Visual());
  XY->RotateAngle()->SetX(90);
  XY->RotateAngle()->SetY(90);
  YX->RotateAngle()->SetY(90);
  YX->RotateAngle()->SetX(90);
  // The same angles, reached in another order, give another orientation.
  ExpectRows(XY->LocalMatrix(), {{{0, -1, 0, 0}, {0, 0, -1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}});
  // Y then X gives rows that differ from X then Y: each new turn is applied to the orientation
  // already reached.
  ExpectRows(YX->LocalMatrix(), {{{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});

  // Bringing both angles back to zero must give the exact identity quaternion and matrix, with no
  // rounding left over from the two turns.
  XY->RotateAngle()->SetX(0);
  XY->RotateAngle()->SetY(0);
  EXPECT_EQ(XY->Quaternion(), IdentityQuaternion3D);
  EXPECT_EQ(XY->LocalMatrix(), IdentityMatrix3D);
}

TEST(TolVisualObject, AnglesAreKeptNormalizedAndTurnByTheNormalizedChange) {
  struct TCase {
    float Set, Stored;
  } Cases[] = {{370, 10}, {-190, 170}, {540, 180}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Set);
    TOwned<TolVisualObject> O(Visual()), Direct(Visual());
    O->RotateAngle()->SetX(C.Set);
    Direct->RotateAngle()->SetX(C.Stored);
    EXPECT_EQ(O->RotateAngle()->X(), C.Stored);
    EXPECT_EQ(O->LocalMatrix(), Direct->LocalMatrix());
    // Setting the stored value again is no change at all.
    const TolQuaternion Q = O->Quaternion();
    // Setting the stored value again is a normalized change of zero, so the quaternion stays bit
    // for bit the same.
    O->RotateAngle()->SetX(C.Stored);
    EXPECT_EQ(O->Quaternion(), Q);
  }
}

TEST(TolVisualObject, ScaleThenRotateThenTranslate) {
  TOwned<TolVisualObject> O(Visual());
  O->Position()->SetPoint(MakePoint3D(1, 2, 3));
  O->Scale()->SetPoint(MakePoint3D(2, 2, 2));
  // Scale fills the diagonal and the position fills the fourth row, so points are row vectors
  // multiplied from the left; the tolerance here is zero.
  ExpectRows(O->LocalMatrix(), {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}}}, 0);
  // Trace for (1,0,0): scaled to (2,0,0), turned by the Z row (0,-1,0) to (0,-2,0), then moved by
  // (1,2,3) to (1,0,3).
  O->RotateAngle()->SetZ(90);
  // A local point on X: scaled to 2, turned onto -Y, moved by the position.
  ExpectPoint(PointToVector3D(O->LocalToAbsolute(MakePoint3D(1, 0, 0)), 1), 1, 0, 3);
}

TEST(TolVisualObject, AbsoluteMatrixFollowsTheParentLazily) {
  TOwned<TolVisualObject> Parent(Visual());
  TolVisualObject* Child = Visual(Parent.get());
  Parent->Position()->SetX(5);
  Child->Position()->SetPoint(MakePoint3D(1, 2, 3));
  // Parent X 5 plus the child's (1,2,3) gives (6,2,3).
  ExpectPoint(Child->GetAbsolutePosition(), 6, 2, 3, 0);
  // The next read sees the parent's move without any call on the child, so the child's cached
  // matrix is rebuilt when needed: Y becomes 2 - 1 = 1.
  Parent->Position()->SetY(-1);
  ExpectPoint(Child->GetAbsolutePosition(), 6, 1, 3, 0);

  // (7,4,5) minus the child's absolute position (6,1,3) is the local point (1,3,2); the next line
  // maps it back.
  const TolPoint Local = Child->AbsoluteToLocal(MakePoint3D(7, 4, 5));
  ExpectPoint(PointToVector3D(Local, 1), 1, 3, 2);
  ExpectPoint(PointToVector3D(Child->LocalToAbsolute(Local), 1), 7, 4, 5);
  // A direction (W 0) does not move with the position.
  ExpectPoint(Child->LocalToAbsoluteVector(MakeVector3D(0, 1, 0, 0)), 0, 1, 0, 0);

  // Taken out of the tree it stands where its own matrix puts it.
  Child->SetParent(nullptr);
  // With no parent, the absolute position is just the child's own (1,2,3).
  ExpectPoint(Child->GetAbsolutePosition(), 1, 2, 3, 0);
  // Once taken out of Parent, the child is no longer under the owned root, so it is freed here.
  Free(Child);
}

TEST(TolVisualObject, ConversionsOfAZeroScaledObjectLeaveValuesAsTheyAre) {
  TOwned<TolVisualObject> O(Visual());
  O->Position()->SetX(4);
  // A zero X scale leaves the matrix with no inverse; the expected result is the input point
  // unchanged, without the offset of 4 taken off.
  O->Scale()->SetX(0);
  const TolPoint P = O->AbsoluteToLocal(MakePoint3D(1, 2, 3));
  EXPECT_EQ(P, MakePoint3D(1, 2, 3));
}

TEST(TolVisualObject, OpacityIsClampedAndMultipliesDownTheTree) {
  TOwned<TolVisualObject> Root(Visual());
  TolVisualObject* Child = Visual(Root.get());
  TolVisualObject* Grandchild = Visual(Child);
  struct TCase {
    float Set, Stored;
  } Cases[] = {{1.5f, 1}, {-1, 0}, {std::nanf(""), 0}, {0.25f, 0.25f}};
  for (const TCase& C : Cases) {
    Child->SetOpacity(C.Set);
    EXPECT_EQ(Child->Opacity(), C.Stored) << C.Set;
  }
  Root->SetOpacity(0.5f);
  Grandchild->SetOpacity(0.5f);
  // 0.5 for Root times 0.25 for Child, left over from the last case, times 0.5 for Grandchild
  // gives 0.0625.
  EXPECT_EQ(Grandchild->GetAbsoluteOpacity(), 0.0625f);
  Root->SetOpacity(1);
  // 1 × 0.25 × 0.5 = 0.125.
  EXPECT_EQ(Grandchild->GetAbsoluteOpacity(), 0.125f);
  // Under a new parent the product is that of the new chain.
  Grandchild->SetParent(Root.get());
  // Directly under Root, Child's 0.25 leaves the chain: 1 × 0.5 = 0.5.
  EXPECT_EQ(Grandchild->GetAbsoluteOpacity(), 0.5f);
}

TEST(TolVisualObject, NegativeSizeMirrorsOnlyAtDesignTime) {
  for (bool Designing : {true, false}) {
    SCOPED_TRACE(Designing);
    TFakeScene3D Scene;
    Scene.Designing = Designing;
    TolVisualObject* O = Scene.Add(Visual());
    O->SetWidth(-3);
    O->SetDepth(-2);
    // At design time a negative width or depth is stored as positive, with a scale of -1 on that
    // axis; at run time the negative size stays and the scale stays 1.
    EXPECT_EQ(O->Width(), Designing ? 3 : -3);
    EXPECT_EQ(O->Scale()->X(), Designing ? -1 : 1);
    EXPECT_EQ(O->Depth(), Designing ? 2 : -2);
    EXPECT_EQ(O->Scale()->Z(), Designing ? -1 : 1);
    // m00 holds only the X scale, not the width, so it is -1 or 1 rather than ±3.
    EXPECT_EQ(O->LocalMatrix().m00, Designing ? -1 : 1) << "the mirror reaches the matrix";
  }
}

TEST(TolVisualObject, ProjectionGoesDownTheTreeAndToNewChildren) {
  TOwned<TolVisualObject> Root(Visual());
  TolVisualObject* Child = Visual(Root.get());
  Root->SetProjection(olProjectionScreen);
  EXPECT_EQ(Child->Projection(), olProjectionScreen);
  TolVisualObject* Late = Visual();
  TolVisualObject* LateChild = Visual(Late);
  // The projection is handed on when the subtree is attached, and reaches LateChild two levels
  // down.
  Late->SetParent(Child);
  EXPECT_EQ(LateChild->Projection(), olProjectionScreen);
}

// ---------------------------------------------------------------------------------------------
// Layout

struct TAligned {
  // Align and starting size of one child, its padding, and the position and size the pass must
  // give it.
  TolAlign Align;
  TolPoint Size;
  TolRect Padding;
  TolPoint ExpectPos, ExpectSize;
};

TEST(TolVisualObject, RealignLaysOutTheAlignedChildrenInOnePass) {
  struct TCase {
    const char* Name;
    std::vector<TAligned> Children;
  } Cases[] = {
      // Placed from the size before the change; centred from the next pass on.
      {"client", {{olClient, {1, 1, 1}, {}, {-4.5f, -4.5f, -4.5f}, {10, 10, 10}}}},
      // The top child takes its height off the top of the box; the client fills what is left.
      {"top, client",
       {{olTop, {1, 2, 1}, {}, {-4.5f, -4, -4.5f}, {10, 2, 10}},
        {olClient, {1, 1, 1}, {}, {-4.5f, -2.5f, -4.5f}, {10, 8, 10}}}},
      {"bottom", {{olBottom, {1, 2, 1}, {}, {-4.5f, 4, -4.5f}, {10, 2, 10}}}},
      {"left", {{olLeft, {2, 1, 1}, {}, {-4, -4.5f, -4.5f}, {2, 10, 10}}}},
      // Equal right edges: the later child is laid out first, outermost.
      {"right, right",
       {{olRight, {2, 1, 1}, {}, {2, -4.5f, -4.5f}, {2, 10, 10}},
        {olRight, {2, 1, 1}, {}, {4, -4.5f, -4.5f}, {2, 10, 10}}}},
      {"contents with padding", {{olContents, {1, 1, 1}, {1, 2, 3, 4}, {-1, -1, 0}, {6, 4, 10}}}},
      {"center", {{olCenter, {2, 4, 2}, {}, {0, 0, 0}, {2, 4, 2}}}},
      // Never laid out.
      {"vertical centre", {{olVertCenter, {2, 2, 2}, {}, {0, 0, 0}, {2, 2, 2}}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOwned<TolVisualObject> Parent(Visual());
    // Collapsed, the parent lays nothing out while the children are put in.
    Parent->SetWidth(0.1f);
    Parent->SetHeight(10);
    Parent->SetDepth(10);
    std::vector<TolVisualObject*> Kids;
    for (const TAligned& A : C.Children) {
      TolVisualObject* K = Visual(Parent.get());
      K->SetWidth(A.Size.X);
      K->SetHeight(A.Size.Y);
      K->SetDepth(A.Size.Z);
      K->Padding()->SetRect(A.Padding);
      K->SetAlign(A.Align);
      Kids.push_back(K);
    }
    for (TolVisualObject* K : Kids) EXPECT_EQ(K->Position()->GetPoint(), MakePoint3D(0, 0, 0));
    // Widening to 10 runs one pass over all the children at once.
    Parent->SetWidth(10);
    for (size_t I = 0; I < Kids.size(); ++I) {
      const TAligned& A = C.Children[I];
      SCOPED_TRACE(I);
      // Traces: client X is the edge -5 plus the old half width 0.5, so -4.5. In "top, client" the
      // top child sits at -5 + 2/2 = -4 and the client fills -3 to 5, height 8, at -3 + 0.5 =
      // -2.5. With padding (1,2,3,4) the width is 10 - 1 - 3 = 6, centred at (1 - 3) / 2 = -1.
      EXPECT_EQ(Kids[I]->Position()->GetPoint(), A.ExpectPos);
      EXPECT_EQ(MakePoint3D(Kids[I]->Width(), Kids[I]->Height(), Kids[I]->Depth()), A.ExpectSize);
      // The local matrix follows the new place and size.
      EXPECT_EQ(Kids[I]->LocalMatrix().m30, A.ExpectPos.X);
    }
    // LastWidth records the width of the last pass that ran.
    EXPECT_EQ(Parent->LastWidth(), 10);
  }
}

TEST(TolVisualObject, ScaledAndCornerChildrenFollowAResizeOfTheirHolder) {
  TOwned<TolVisualObject> Holder(Visual());
  TolVisualObject* Scaled = Visual();
  Scaled->SetAlign(olScale);
  Scaled->SetParent(Holder.get());
  TolVisualObject* Corner = Visual();
  Corner->SetAlign(olTopLeft);
  Corner->SetParent(Holder.get());
  Scaled->Position()->SetPoint(MakePoint3D(0.25f, 0.25f, 0.25f));
  Corner->Position()->SetPoint(MakePoint3D(-0.25f, -0.25f, 0));

  // Width 1 to 3: the scaled child's X 0.25 × 3 = 0.75 and its width 1 × 3 = 3; the corner child
  // moves by (3 - 1) / 2, so -0.25 - 1 = -1.25.
  Holder->SetWidth(3);
  EXPECT_EQ(Scaled->Position()->GetPoint(), MakePoint3D(0.75f, 0.25f, 0.25f));
  EXPECT_EQ(MakePoint3D(Scaled->Width(), Scaled->Height(), Scaled->Depth()), MakePoint3D(3, 1, 1));
  EXPECT_EQ(Scaled->LocalMatrix().m30, 0.75f);
  EXPECT_EQ(Corner->Position()->GetPoint(), MakePoint3D(-1.25f, -0.25f, 0)) << "moved by half the growth";
  EXPECT_EQ(Holder->LastWidth(), 3);

  // Height 1 to 0.5: the scaled child's Y 0.25 × 0.5 = 0.125; the corner child moves by (1 - 0.5)
  // / 2, so -0.25 + 0.25 = 0.
  Holder->SetHeight(0.5f);
  EXPECT_EQ(Scaled->Position()->GetPoint(), MakePoint3D(0.75f, 0.125f, 0.25f));
  EXPECT_EQ(Scaled->Height(), 0.5f);
  EXPECT_EQ(Corner->Position()->GetPoint(), MakePoint3D(-1.25f, 0, 0));
  EXPECT_EQ(Holder->LastHeight(), 0.5f);
}

// Counted, not timed: a child put in, sized or aligned while the layout is disabled asks for no layout of
// its own.
TEST(TolVisualObject, ADisabledLayoutRunsOnceWhenEnabledAgain) {
  TOwned<TCounted3D> Holder(Create<TCounted3D>(nullptr));
  // Sized while empty: what is put in afterwards is made for this size, and no layout scales it.
  Holder->SetWidth(2);
  EXPECT_EQ(Holder->LastWidth(), 2);
  Holder->DisableAlign();
  for (int I = 0; I < 50; ++I) {
    TolVisualObject* C = Visual(Holder.get());
    C->SetAlign(olScale);
    C->SetWidth(0.5f);
    C->Position()->SetX(0.25f);
  }
  // Disable calls nest: the second needs its own EnableAlign before layout is allowed again.
  Holder->DisableAlign();
  Holder->EnableAlign();
  EXPECT_EQ(Holder->Layouts, 0) << "the outer DisableAlign still holds the layout back";
  Holder->EnableAlign();
  // Fifty children added while disabled give one pass, not fifty. It leaves them as set, since the
  // width still equals the last laid-out width of 2.
  EXPECT_EQ(Holder->Layouts, 1);
  for (int I = 0; I < 50; ++I) {
    auto* C = static_cast<TolVisualObject*>(Holder->GetChild(I));
    EXPECT_EQ(C->Width(), 0.5f);
    EXPECT_EQ(C->Position()->X(), 0.25f);
  }
  // A resize scales them as ever; nothing asked for while disabled, no layout when enabled.
  Holder->SetWidth(4);
  // 4 / 2 = 2 times the width 0.5 gives 1.
  EXPECT_EQ(static_cast<TolVisualObject*>(Holder->GetChild(0))->Width(), 1);
  EXPECT_EQ(Holder->Layouts, 2);
  Holder->DisableAlign();
  Holder->EnableAlign();
  EXPECT_EQ(Holder->Layouts, 2);
}

// Each round resets every counter, then checks that putting in a new child marks only that child,
// never its siblings.
TEST(TolVisualObject, AChildPutInMarksOnlyItsOwnMatrixStale) {
  TOwned<TolVisualObject> Parent(Visual());
  std::vector<TCounted3D*> Children;
  for (int I = 0; I < 20; ++I) {
    for (TCounted3D* C : Children) C->Marks = 0;
    auto* C = Create<TCounted3D>(nullptr);
    C->Marks = 0;
    C->SetParent(Parent.get());
    Children.push_back(C);
    EXPECT_EQ(C->Marks, 1);
    for (size_t K = 0; K + 1 < Children.size(); ++K) EXPECT_EQ(Children[K]->Marks, 0) << K;
  }
  // A subtree moved under another child is marked down to its leaves, as it leaves and as it joins.
  TCounted3D* Leaf = Create<TCounted3D>(nullptr);
  Leaf->SetParent(Children[0]);
  Leaf->Marks = 0;
  // Leaf is marked once as Children[0] leaves Parent and once as it joins Children[1], hence 2.
  Children[0]->SetParent(Children[1]);
  EXPECT_EQ(Leaf->Marks, 2);
}

TEST(TolVisualObject, RealignChangesNothingWithoutAlignedChildren) {
  TOwned<TolVisualObject> Parent(Visual());
  Parent->SetWidth(0.1f);
  Parent->SetHeight(10);
  TolVisualObject* Plain = Visual(Parent.get());
  Plain->Position()->SetX(3);
  // Plain has no align, so widening to 8 neither moves it nor runs a pass.
  Parent->SetWidth(8);
  EXPECT_EQ(Plain->Position()->X(), 3);
  EXPECT_EQ(Parent->LastWidth(), 0.1f) << "taken while it had no children; no layout pass ran since";
}

// A parent lays out while an aligned child is there, and not once the last has gone: its count of them
// follows the children that come, go, move to another parent and change their align. A layout that ran
// shows as the parent's last laid-out width.
TEST(TolVisualObject, ALayoutRunsWhileAnAlignedChildIsThere) {
  TOwned<TolVisualObject> A(Visual()), B(Visual());
  for (TolVisualObject* P : {A.get(), B.get()}) {
    P->SetWidth(10);
    P->SetHeight(10);
  }
  Visual(A.get());  // unaligned ones: never laid out
  Visual(B.get());
  TolVisualObject* Client = Visual(A.get());
  Client->SetAlign(olClient);
  // Switching to client lays the child out at once, at the holder's width 10.
  EXPECT_EQ(Client->Width(), 10);
  Client->SetAlign(olNone);
  A->SetWidth(12);
  EXPECT_EQ(A->LastWidth(), 10) << "no aligned child: no layout";
  Client->SetAlign(olClient);
  // Aligned again, it is laid out at once to A's current width 12.
  EXPECT_EQ(Client->Width(), 12);
  // Moved to B: B lays it out, A has none left.
  Client->SetParent(B.get());
  B->SetWidth(6);
  EXPECT_EQ(Client->Width(), 6);
  A->SetWidth(8);
  // A keeps 12 from the pass that sized Client; with no aligned child left, widening to 8 runs
  // none.
  EXPECT_EQ(A->LastWidth(), 12);
  // Freed, and freed with its parent's other children.
  Free(Client);
  B->SetWidth(7);
  // Freeing Client takes B's aligned count to zero: 7 runs no pass and 6 stays.
  EXPECT_EQ(B->LastWidth(), 6);
  TolVisualObject* Again = Visual(A.get());
  Again->SetAlign(olClient);
  EXPECT_EQ(Again->Width(), 8);
  // Again goes with the other children, so A's aligned count is zero and the unaligned newcomer
  // lets 9 run no pass.
  A->DeleteChildren();
  Visual(A.get());
  A->SetWidth(9);
  EXPECT_EQ(A->LastWidth(), 8);
}

// ---------------------------------------------------------------------------------------------
// "Quanternion"

TEST(TolVisualObject, QuaternionIsStoredAndReadBackExactly) {
  TOwned<TolDummy> Plain(Create<TolDummy>(nullptr));
  // The identity quaternion is written as x, y, z, then w, under the property spelling the stream
  // uses.
  EXPECT_NE(SaveText(Plain.get()).find("Quanternion = '(0,0,0,1)'"), std::string::npos) << SaveText(Plain.get());

  TOwned<TolObject> Read(LoadText(
      "object TolDummy\n"
      "  RotateAngle.Point = '(0,0,60)'\n"
      "  Quanternion = '(0,0,0.5,0.8660254)'\n"
      "end\n"));
  auto* D = As<TolDummy>(Read.get());
  ASSERT_NE(D, nullptr);
  // The text order is x, y, z, w, so the fourth number becomes the scalar part; 0.5 and 0.8660254
  // are sin 30° and cos 30°, a 60 degree turn about Z, matching the stored angle.
  EXPECT_EQ(D->Quaternion(), (TolQuaternion{{0, 0, 0.5f, 0}, 0.8660254f}));
  EXPECT_EQ(D->RotateAngle()->Z(), 60);
  // The loaded matrix is built from the stored rotation.
  const TolMatrix R = QuaternionToMatrix3D(D->Quaternion());
  EXPECT_EQ(VectorToPoint3D(D->LocalMatrix().Row(1)), VectorToPoint3D(VectorTransform3D({0, 1, 0, 1}, R)));
  EXPECT_EQ(VectorToPoint3D(D->LocalMatrix().Row(2)), VectorToPoint3D(VectorTransform3D({0, 0, 1, 1}, R)));
}

TEST(TolVisualObject, AMalformedQuaternionKeepsThePartsReadSoFar) {
  TOwned<TolObject> Read(LoadText(
      "object TolDummy\n"
      "  RotateAngle.Point = '(1,0,0)'\n"
      "  Quanternion = '(0.25,x,7,7)'\n"
      "end\n"));
  auto* D = As<TolDummy>(Read.get());
  ASSERT_NE(D, nullptr);
  // Reading stops at the x: 0.25 is kept in X, the other vector parts stay 0 and W stays 1 from
  // the identity.
  EXPECT_EQ(D->Quaternion(), (TolQuaternion{{0.25f, 0, 0, 0}, 1}));
}

// ---------------------------------------------------------------------------------------------
// Painting and repaint requests

TEST(TolVisualObject, RenderStatesReachTheCanvasOncePerChange) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  TolVisualObject* Root = Scene.Add(Visual());
  Visual(Root);
  TolVisualObject* Odd = Visual(Root);
  Odd->SetZWrite(false);
  Odd->SetTwoSide(true);
  TolVisualObject* Screen = Visual(Root);
  Screen->SetProjection(olProjectionScreen);
  Visual(Root);
  Scene.Render();

  std::vector<std::string> Log = Canvas->TakeLog();
  // Everything up to the clear is frame setup; only what is drawn after it is compared.
  auto From = std::find(Log.begin(), Log.end(), "Clear #FF303030");
  ASSERT_NE(From, Log.end());
  // A state is sent only when it differs from the one in effect. Odd turns depth writes and
  // culling off, and Screen turns both back and switches projection. The last plain child switches
  // back to the camera projection, and each object then sets its own matrix.
  const std::vector<std::string> Expected = {
      "SetMatrix",  // the root
      "SetMatrix",  // a plain child: every state is in effect already
      "SetProjection olStateZWriteOff", "SetProjection olStateCullNone", "SetMatrix",
      "SetProjection olStateZWriteOn", "SetProjection olStateScreenProjection", "SetProjection olStateCullCCW",
      "SetMatrix",
      "SetProjection olStateCameraProjection", "SetMatrix",
      "EndScene"};
  EXPECT_EQ(std::vector<std::string>(From + 1, Log.end()), Expected);
}

TEST(TolVisualObject, TheDrawingWalkSkipsHiddenAndCollapsedObjects) {
  struct TCase {
    const char* Name;
    bool Designing;
    std::function<void(TolVisualObject*)> Change;
    bool Drawn;
  } Cases[] = {
      {"plain", false, [](TolVisualObject*) {}, true},
      {"invisible", false, [](TolVisualObject* O) { O->SetVisible(false); }, false},
      {"invisible at design time", true, [](TolVisualObject* O) { O->SetVisible(false); }, true},
      {"invisible and locked at design time", true,
       [](TolVisualObject* O) {
         O->SetVisible(false);
         O->SetLocked(true);
       },
       false},
      {"hidden at design time", true, [](TolVisualObject* O) { O->SetDesignHide(true); }, false},
      {"hidden for design only", false, [](TolVisualObject* O) { O->SetDesignHide(true); }, true},
      {"flat in X", false, [](TolVisualObject* O) { O->Scale()->SetX(0.005f); }, false},
      {"flat in Y", false, [](TolVisualObject* O) { O->Scale()->SetY(-0.005f); }, false},
      {"flat in Z", false, [](TolVisualObject* O) { O->Scale()->SetZ(0); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Canvas = RecordingCanvas();
    TFakeScene3D Scene(Canvas.get());
    Scene.Designing = C.Designing;
    TolVisualObject* Root = Scene.Add(Visual());
    TolVisualObject* Child = Visual(Root);
    TolVisualObject* Grandchild = Visual(Child);
    std::vector<TObject*> Painted;
    for (TolVisualObject* O : {Child, Grandchild})
      O->OnPaint = [&Painted](TObject* Sender, TolCanvas* Cv) {
        Painted.push_back(Sender);
        EXPECT_EQ(Cv->WorldMatrix(), static_cast<TolVisualObject*>(Sender)->GetAbsoluteMatrix());
      };
    // Only Child is changed; Grandchild follows its parent's fate, so both are painted or neither.
    C.Change(Child);
    Scene.Render();
    const std::vector<TObject*> Expected = C.Drawn ? std::vector<TObject*>{Child, Grandchild} : std::vector<TObject*>{};
    EXPECT_EQ(Painted, Expected);
  }
}

TEST(TolVisualObject, ChildrenLearnTheirSceneWhenDrawnAndTheCanvasCanBeSetForATree) {
  auto Canvas = RecordingCanvas();
  auto Other = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  TolVisualObject* Root = Scene.Add(Visual());
  TolVisualObject* Child = Visual(Root);
  // With its scene cleared the child has no canvas; the next render gives the scene back to it.
  Child->SetScene(nullptr);
  EXPECT_EQ(Child->GetCanvas(), nullptr);
  Scene.Render();
  EXPECT_EQ(Child->Scene(), &Scene);
  EXPECT_EQ(Child->GetCanvas(), Canvas.get());

  // A canvas set on the root reaches the whole tree; clearing it falls back to the scene's canvas.
  Root->SetCanvas(Other.get());
  EXPECT_EQ(Child->GetCanvas(), Other.get());
  Root->SetCanvas(nullptr);
  EXPECT_EQ(Child->GetCanvas(), Canvas.get());
}

TEST(TolVisualObject, DragHighlightFillsTheBoxAfterTheSubtree) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  TolVisualObject* Root = Scene.Add(Visual());
  auto* Probe = Create<TProbe3D>(nullptr);
  Probe->SetParent(Root);
  Probe->SetWidth(2);
  Probe->SetDragOver(true);
  Scene.Render();
  // The highlight is the only draw recorded, and it comes after the subtree.
  ASSERT_EQ(Canvas->Draws.size(), 1u);
  const auto& D = Canvas->Draws[0];
  EXPECT_EQ(D.Kind, "FillCube");
  EXPECT_EQ(D.Diffuse, 0xB2005ACCu);
  EXPECT_EQ(D.Opacity, 0.4f);
  // The box is the object's size 2 x 1 x 1 plus 0.01 on each axis.
  EXPECT_EQ(D.B, MakeVector3D(2.01f, 1.01f, 1.01f, 1));
  EXPECT_TRUE(Canvas->GetState(olStateLightingOff));
  EXPECT_TRUE(Canvas->GetState(olStateTexDisable));

  Canvas->Draws.clear();
  Probe->SetDragDisableHighlight(true);
  Scene.Render();
  EXPECT_TRUE(Canvas->Draws.empty());
}

TEST(TolVisualObject, RepaintRequestsReachTheSceneOnlyWhenAFrameCouldShowThem) {
  TFakeScene3D Scene;
  TolVisualObject* Root = Scene.Add(Visual());
  TolVisualObject* Child = Visual(Root);
  // Returns how many repaint requests one step sent to the scene.
  auto Requests = [&](const std::function<void()>& Step) {
    const int Before = Scene.RepaintRequests;
    Step();
    return Scene.RepaintRequests - Before;
  };
  EXPECT_GT(Requests([&] { Child->Position()->SetX(1); }), 0);
  EXPECT_EQ(Requests([&] { Child->Position()->SetX(1); }), 0) << "no change";
  EXPECT_GT(Requests([&] { Child->SetWidth(3); }), 0);
  EXPECT_GT(Requests([&] { Child->BringToFront(); }), 0);
  EXPECT_GT(Requests([&] { Child->SetVisible(false); }), 0) << "the hidden object must leave the picture";
  // Changes to a hidden object ask for nothing, since no frame would show them.
  EXPECT_EQ(Requests([&] { Child->SetOpacity(0.5f); }), 0) << "hidden";
  EXPECT_GT(Requests([&] { Child->SetVisible(true); }), 0);

  Scene.RealTimeMode = true;
  // A real-time scene draws every frame anyway, so no request is sent.
  EXPECT_EQ(Requests([&] { Child->Position()->SetX(2); }), 0) << "a real-time scene draws anyway";
  Scene.Designing = true;
  // At design time requests go through even in real-time mode.
  EXPECT_GT(Requests([&] { Child->Position()->SetX(3); }), 0);

  Scene.RealTimeMode = false;
  EXPECT_GT(Requests([&] { Free(Child); }), 0) << "the parent repaints without it";
}

TEST(TolVisualObject, ChangesDrawnInAFrameStartNoFurtherFrame) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  TolVisualObject* Root = Scene.Add(Visual());
  TolVisualObject* Child = Visual(Root);
  // Stale matrices are computed while the frame is drawn; that would otherwise ask for a repaint.
  Root->Position()->SetX(4);
  // A repaint asked for from inside the frame's own painting must not count.
  Child->OnPaint = [](TObject* Sender, TolCanvas*) { static_cast<TolVisualObject*>(Sender)->Repaint(); };
  const int Before = Scene.RepaintRequests;
  Scene.Render();
  EXPECT_EQ(Scene.RepaintRequests, Before);
  // The stale root matrix was worked out during the frame, so the canvas ends with X 4 and one
  // frame was drawn.
  EXPECT_EQ(Canvas->WorldMatrix().m30, 4);
  EXPECT_EQ(Scene.Frames, 1);
  Root->Position()->SetX(5);
  EXPECT_GT(Scene.RepaintRequests, Before) << "outside a frame requests go through";
}

TEST(TolVisualObject, FreedRootsLeaveTheScene) {
  TFakeScene3D Scene;
  TolVisualObject* A = Scene.Add(Visual());
  TolVisualObject* B = Scene.Add(Visual());
  Free(A);
  // Freeing a root takes it off the scene's list of roots.
  EXPECT_EQ(Scene.Roots, std::vector<TolObject*>{B});
  TolVisualObject* Holder = Visual();
  B->SetParent(Holder);
  EXPECT_TRUE(Scene.Roots.empty()) << "a root that gets a parent is a root no more";
  EXPECT_EQ(B->Scene(), nullptr);
  Free(Holder);
}

}  // namespace
