/*
 * Tests how a visual object places itself and its children. The first group covers the mapping
 * between local and scene points through position, scale and rotation. The next covers the align
 * modes, one per case in a table, plus how aligned groups share the parent's rectangle. Further
 * tests pin down exactly when a parent's layout pass runs. The last checks streaming, where a read
 * tree gets its first layout at Loaded. The fixture builds a 100 x 100 counting root in a fake
 * scene, and Add creates counting children under it or under a given parent. IsBox compares a
 * child's position and size exactly and prints both on failure.
 */
#include "engine2d/visual_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine2d/registry.h"
#include "fake_scene.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "tests/scope_guards.h"

namespace {

// Counts its layout passes.
class TCountingObject : public TpxVisualObject {
  DECLARE_CLASS(TCountingObject, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  // Counts the layout passes of this object as a parent.
  int Realigns = 0;
  void Realign() override {
    ++Realigns;
    TpxVisualObject::Realign();
  }
};

struct TBox {
  float X, Y, W, H;
};

::testing::AssertionResult IsBox(TpxVisualObject* O, TBox B) {
  // Position and size as the object holds them, not its scene rectangle.
  TBox A{O->Position()->X(), O->Position()->Y(), O->Width(), O->Height()};
  if (A.X == B.X && A.Y == B.Y && A.W == B.W && A.H == B.H) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.W << " x " << A.H << ") instead of ("
                                       << B.X << ", " << B.Y << ", " << B.W << " x " << B.H << ")";
}

class VisualObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = Create<TCountingObject>(nullptr);
    Root->SetWidth(100);
    Root->SetHeight(100);
    Scene.AddObject(Root);
  }
  void TearDown() override { Free(Root); }

  // Children are created as counting objects too; with no parent given they go under Root.
  TpxVisualObject* Add(TBox B, TpxObject* Parent = nullptr) {
    auto* C = Create<TCountingObject>(nullptr);
    C->SetBounds(B.X, B.Y, B.W, B.H);
    C->SetParent(Parent ? Parent : Root);
    return C;
  }

  TFakeScene Scene;
  TCountingObject* Root = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Matrices and coordinates.

TEST_F(VisualObjectTest, PositionScaleAndRotationMapLocalPoints) {
  TpxVisualObject* O = Add({10, 20, 100, 100});
  O->Scale()->SetPoint({2, 2});
  TpxPoint P = O->LocalToAbsolute({1, 1});
  // Scale 2 applies around the position: (10 + 2 × 1, 20 + 2 × 1) is (12, 22).
  EXPECT_EQ(P, (TpxPoint{12, 22}));
  EXPECT_EQ(O->AbsoluteToLocal(P), (TpxPoint{1, 1}));

  O->Scale()->SetPoint({1, 1});
  O->SetRotateAngle(90);
  // (100, 50) is (50, 0) from the centre, turns to (0, 50), and so lands at (50, 100) plus the
  // position (10, 20).
  P = O->LocalToAbsolute({100, 50});  // turned about the centre (50, 50)
  EXPECT_NEAR(P.X, 10 + 50, 1e-4);
  EXPECT_NEAR(P.Y, 20 + 100, 1e-4);
  // The axis-aligned bounds of the turned square are the square itself.
  TpxRect R = O->GetAbsoluteRect();
  EXPECT_NEAR(R.Left, 10, 1e-4);
  EXPECT_NEAR(R.Bottom, 120, 1e-4);
}

TEST_F(VisualObjectTest, DescendantsFollowAMovedAncestor) {
  TpxVisualObject* Mid = Add({10, 10, 80, 80});
  TpxVisualObject* Leaf = Add({5, 5, 10, 10}, Mid);
  EXPECT_EQ(Leaf->LocalToAbsolute({0, 0}), (TpxPoint{15, 15}));
  Root->Position()->SetX(100);
  Mid->Scale()->SetY(2);
  // x is 100 + 10 + 5 = 115; y is 10 + 2 × 5 = 20, since Mid's Y scale of 2 now applies to Leaf's
  // offset.
  EXPECT_EQ(Leaf->LocalToAbsolute({0, 0}), (TpxPoint{115, 20}));
  EXPECT_EQ(Leaf->GetAbsoluteScale(), (TpxPoint{1, 2}));
  // A singular matrix maps back with the identity instead of failing.
  Mid->Scale()->SetX(0);
  // Mid's zero X scale leaves no inverse, so the point comes back unchanged.
  EXPECT_EQ(Leaf->AbsoluteToLocal({3, 4}), (TpxPoint{3, 4}));
}

TEST_F(VisualObjectTest, RotateAngleIsNormalized) {
  TpxVisualObject* O = Add({0, 0, 10, 10});
  // Whole turns are removed: -190 becomes 170, 370 becomes 10 and 720 becomes 0, while -180 stays.
  const std::pair<float, float> Cases[] = {{-190, 170}, {370, 10}, {90, 90}, {-180, -180}, {720, 0}};
  for (auto [In, Out] : Cases) {
    O->SetRotateAngle(In);
    EXPECT_FLOAT_EQ(O->RotateAngle(), Out) << In;
  }
}

TEST_F(VisualObjectTest, NegativeSizeMirrorsOnlyAtDesignTime) {
  TpxVisualObject* O = Add({0, 0, 10, 10});
  O->SetWidth(-30);
  // Outside design time a negative width is kept as given, and the scale is left alone.
  EXPECT_EQ(O->Width(), -30);
  EXPECT_EQ(O->Scale()->X(), 1);
  Scene.DesignTime = true;
  O->SetHeight(-20);
  // At design time the size turns positive and the sign moves into the scale.
  EXPECT_EQ(O->Height(), 20);
  EXPECT_EQ(O->Scale()->Y(), -1);
}

TEST_F(VisualObjectTest, SetBoundsRectTakesLocalCoordinates) {
  TpxVisualObject* O = Add({10, 10, 50, 50});
  O->Scale()->SetPoint({2, 2});
  // The rect is in local units: its corner (5, 5) at scale 2 lands at (10, 10) + (10, 10) = (20,
  // 20), and its size stays 20 x 40.
  O->SetBoundsRect({5, 5, 25, 45});
  EXPECT_TRUE(IsBox(O, {20, 20, 20, 40}));
  EXPECT_EQ(O->LocalToAbsolute({0, 0}), (TpxPoint{20, 20}));
  // An edge dragged over its opposite mirrors the object.
  O->SetBoundsRect({10, 0, 0, 40});
  EXPECT_EQ(O->Width(), 10);
  // Left 10 over right 0 gives width 10, and the X scale turns from 2 to -2.
  EXPECT_EQ(O->Scale()->X(), -2);
}

// ---------------------------------------------------------------------------------------------
// The align table, each mode alone in a 100 x 100 parent.

struct TAlignCase {
  const char* Name;
  TpxAlign Mode;
  TBox Child;
  TpxRect Padding;
  // Set on the parent, which shrinks the area the child is laid out in.
  float Margin;   // on all four sides of the parent
  // A non-zero value is applied with SetBounds, which lays the parent out again at that size.
  TpxPoint Grow;  // the parent's size after the first layout; (0, 0) keeps it
  TBox Expected;
};

// Worked cases: TopRight keeps its 10 to the right edge, so at width 150 x becomes 150 - 40 = 110.
// TopPadded takes margin 5 plus padding 2, 3 and 4, giving (7, 8) and width 100 - 10 - 6 = 84.
// ClientInMargins gives 10 + 1 = 11 and 100 - 20 - 2 = 78. CenterTruncates cuts (101 - 30) / 2 =
// 35.5 to 35. Fit keeps the aspect ratio, so 200 x 100 becomes 100 x 50, centred at y 25. Scale
// doubles x and width as the parent doubles its width.
const TAlignCase AlignCases[] = {
    {"TopLeft", vaTopLeft, {10, 20, 30, 40}, {}, 0, {150, 150}, {10, 20, 30, 40}},
    {"TopRight", vaTopRight, {60, 10, 30, 30}, {}, 0, {150, 120}, {110, 10, 30, 30}},
    {"BottomLeft", vaBottomLeft, {10, 60, 30, 30}, {}, 0, {120, 150}, {10, 110, 30, 30}},
    {"BottomRight", vaBottomRight, {60, 60, 30, 30}, {}, 0, {150, 130}, {110, 90, 30, 30}},
    {"Top", vaTop, {7, 50, 30, 20}, {}, 0, {}, {0, 0, 100, 20}},
    {"TopPadded", vaTop, {7, 50, 30, 20}, {2, 3, 4, 5}, 5, {}, {7, 8, 84, 20}},
    {"Left", vaLeft, {50, 7, 20, 30}, {}, 0, {}, {0, 0, 20, 100}},
    {"Right", vaRight, {10, 7, 20, 30}, {}, 0, {}, {80, 0, 20, 100}},
    {"Bottom", vaBottom, {7, 10, 30, 20}, {}, 0, {}, {0, 80, 100, 20}},
    {"MostLeft", vaMostLeft, {50, 7, 20, 30}, {}, 0, {}, {0, 0, 20, 100}},
    {"MostRight", vaMostRight, {10, 7, 20, 30}, {}, 0, {}, {80, 0, 20, 100}},
    {"Client", vaClient, {10, 10, 5, 5}, {}, 0, {}, {0, 0, 100, 100}},
    {"ClientInMargins", vaClient, {10, 10, 5, 5}, {1, 1, 1, 1}, 10, {}, {11, 11, 78, 78}},
    {"ContentsIgnoresMargins", vaContents, {10, 10, 5, 5}, {5, 5, 5, 5}, 10, {}, {5, 5, 90, 90}},
    {"Center", vaCenter, {0, 0, 30, 30}, {}, 0, {}, {35, 35, 30, 30}},
    {"CenterTruncates", vaCenter, {0, 0, 30, 30}, {}, 0, {101, 101}, {35, 35, 30, 30}},
    // (100 - 30.0000019) / 2 is 35 in single precision and 34.999999 in double.
    {"CenterInSingles", vaCenter, {0, 0, 30.000002f, 30}, {}, 0, {}, {35, 35, 30.000002f, 30}},
    // -0.5 truncates toward zero.
    {"CenterOfALargerChild", vaCenter, {0, 0, 101, 101}, {}, 0, {}, {0, 0, 101, 101}},
    {"HorzCenter", vaHorzCenter, {0, 9, 30, 30}, {}, 0, {}, {35, 0, 30, 100}},
    {"VertCenter", vaVertCenter, {9, 0, 30, 30}, {}, 0, {}, {0, 35, 100, 30}},
    {"Horizontal", vaHorizontal, {7, 40, 30, 20}, {}, 0, {}, {0, 40, 100, 20}},
    {"Vertical", vaVertical, {40, 7, 20, 30}, {}, 0, {}, {40, 0, 20, 100}},
    {"Scale", vaScale, {10, 10, 20, 20}, {}, 0, {200, 100}, {20, 10, 40, 20}},
    {"FitShrinks", vaFit, {0, 0, 200, 100}, {}, 0, {}, {0, 25, 100, 50}},
    {"FitEnlarges", vaFit, {0, 0, 50, 25}, {}, 0, {}, {0, 25, 100, 50}},
    {"FitOfNothing", vaFit, {10, 10, 0, 0}, {}, 0, {}, {50, 50, 0, 0}},
};

TEST_F(VisualObjectTest, AlignTable) {
  for (const TAlignCase& Case : AlignCases) {
    SCOPED_TRACE(Case.Name);
    // Resets the size remembered from the last layout too, so the scaling and anchored cases start
    // from 100 x 100.
    Root->SetSizeWithoutRealign(100, 100);  // the size at the last layout, too
    Root->Margins()->SetRect({Case.Margin, Case.Margin, Case.Margin, Case.Margin});
    TpxVisualObject* C = Add(Case.Child);
    C->Padding()->SetRect(Case.Padding);
    // Setting the align lays out the parent at once, so the box is checked without calling
    // Realign.
    C->SetAlign(Case.Mode);  // realigns the parent at once
    if (Case.Grow.X != 0) Root->SetBounds(0, 0, Case.Grow.X, Case.Grow.Y);
    EXPECT_TRUE(IsBox(C, Case.Expected));
    // Freed so that each case has the parent to itself.
    Free(C);
  }
}

TEST_F(VisualObjectTest, GroupsShareTheRectangleInTheirFixedOrder) {
  Root->Margins()->SetRect({5, 5, 5, 5});
  // Listed second but higher up: placed first.
  TpxVisualObject* Lower = Add({0, 50, 10, 30});
  TpxVisualObject* Upper = Add({0, 40, 10, 20});
  TpxVisualObject* Client = Add({0, 0, 10, 10});
  // Alignment is switched off while the three modes are set, so one Realign places them together.
  Root->SetDisableAlign(true);
  Lower->SetAlign(vaTop);
  Upper->SetAlign(vaTop);
  Client->SetAlign(vaClient);
  Root->SetDisableAlign(false);
  Root->Realign();
  // Within the margin of 5, Upper takes 20 from the top, Lower the next 30 and Client the
  // remaining 40.
  EXPECT_TRUE(IsBox(Upper, {5, 5, 90, 20}));
  EXPECT_TRUE(IsBox(Lower, {5, 25, 90, 30}));
  EXPECT_TRUE(IsBox(Client, {5, 55, 90, 40}));

  // A most-left child takes its strip before the top ones; a left one after them.
  TpxVisualObject* Most = Add({0, 0, 10, 10});
  TpxVisualObject* Left = Add({0, 0, 10, 10});
  Most->SetAlign(vaMostLeft);
  Left->SetAlign(vaLeft);
  // The most-left strip spans the full inner height and pushes the top strips right by 10. The
  // left one gets only the band left under them, and Client shrinks to the 70 beside it.
  EXPECT_TRUE(IsBox(Most, {5, 5, 10, 90}));
  EXPECT_TRUE(IsBox(Upper, {15, 5, 80, 20}));
  EXPECT_TRUE(IsBox(Left, {15, 55, 10, 40}));
  EXPECT_TRUE(IsBox(Client, {25, 55, 70, 40}));
}

TEST_F(VisualObjectTest, EqualBottomEdgesPutTheLaterChildLowest) {
  TpxVisualObject* A = Add({0, 70, 10, 10});
  TpxVisualObject* B = Add({0, 60, 10, 20});
  Root->SetDisableAlign(true);
  A->SetAlign(vaBottom);
  B->SetAlign(vaBottom);
  Root->SetDisableAlign(false);
  Root->Realign();
  // Both bottoms are at 80; the later child ends nearest the parent's bottom and the earlier one
  // sits above it.
  EXPECT_TRUE(IsBox(B, {0, 80, 100, 20}));
  EXPECT_TRUE(IsBox(A, {0, 70, 100, 10}));
}

TEST_F(VisualObjectTest, HiddenChildrenAndSmallParentsAreNotLaidOut) {
  TpxVisualObject* Hidden = Add({3, 3, 10, 10});
  Hidden->SetVisible(false);
  Hidden->SetAlign(vaTop);
  TpxVisualObject* Shown = Add({0, 50, 10, 10});
  Shown->SetAlign(vaTop);
  // A hidden child keeps its box and takes no strip, so Shown gets the top.
  EXPECT_TRUE(IsBox(Hidden, {3, 3, 10, 10}));
  EXPECT_TRUE(IsBox(Shown, {0, 0, 100, 10}));

  TpxVisualObject* Narrow = Add({0, 0, 1.5f, 100});
  TpxVisualObject* Inner = Add({3, 3, 10, 10}, Narrow);
  Inner->SetAlign(vaClient);
  // The parent is only 1.5 wide, and its client child is left as it is.
  EXPECT_TRUE(IsBox(Inner, {3, 3, 10, 10}));
}

TEST_F(VisualObjectTest, PaddingAndMarginChangesRealignAndLayoutDoesNotNest) {
  TpxVisualObject* C = Add({0, 0, 10, 10});
  TpxVisualObject* Grand = Add({0, 0, 10, 10}, C);
  Grand->SetAlign(vaClient);
  C->SetAlign(vaClient);
  EXPECT_TRUE(IsBox(Grand, {0, 0, 100, 100}));
  const int Before = Root->Realigns;
  C->Padding()->SetLeft(10);
  // A padding change makes the parent lay out once.
  EXPECT_EQ(Root->Realigns, Before + 1);
  EXPECT_TRUE(IsBox(C, {10, 0, 90, 100}));
  // Grand fills C's own 90 x 100 area, so its position is (0, 0) inside C.
  EXPECT_TRUE(IsBox(Grand, {0, 0, 90, 100}));
  C->Margins()->SetTop(20);
  EXPECT_TRUE(IsBox(Grand, {0, 20, 90, 80}));
  // A margin change lays out only C itself, and Root's count stays the same.
  EXPECT_EQ(Root->Realigns, Before + 1);
}

// Whether a parent lays out depends only on its own children, not on what was laid out before.
TEST_F(VisualObjectTest, APassWithoutAlignedChildrenEndsEarlyWhateverRanBefore) {
  auto Probe = [&] {
    TpxVisualObject* P = Add({0, 0, 60, 60});
    Add({1, 1, 5, 5}, P);
    // Without an aligned child the size remembered from the last pass is still 60 after this.
    P->SetWidth(80);  // no aligned child: the size at the last pass stays 60
    Scene.UpdateRects.clear();
    // A pass with no aligned child asks for no repaint.
    P->Realign();
    EXPECT_TRUE(Scene.UpdateRects.empty());
    TpxVisualObject* S = Add({10, 10, 10, 10}, P);
    S->SetAlign(vaScale);
    // A scaled child grows only if a pass ran after the width went from 60 to 80.
    const bool Scaled = S->Width() != 10;
    Free(P);
    return Scaled;
  };
  const bool First = Probe();
  TpxVisualObject* Other = Add({0, 0, 10, 10});
  Other->SetAlign(vaClient);
  // The result must not depend on whether another aligned child was laid out meanwhile.
  EXPECT_EQ(Probe(), First);
}

// A parent's layout passes run while an aligned child is among its children and end early without one,
// however the child came, went or changed: a pass that runs asks for a repaint, and lays a client child
// over the whole parent.
TEST_F(VisualObjectTest, ALayoutRunsExactlyWhileAnAlignedChildIsThere) {
  const struct {
    const char* How;
    std::function<void(TpxVisualObject* P, TpxVisualObject*& C)> Do;
  } Losses[] = {
      {"its align set to none", [](TpxVisualObject*, TpxVisualObject*& C) { C->SetAlign(vaNone); }},
      {"moved to another parent", [this](TpxVisualObject*, TpxVisualObject*& C) { C->SetParent(Root); }},
      {"taken out", [](TpxVisualObject* P, TpxVisualObject*& C) { P->RemoveObject(C); }},
      {"freed",
       [](TpxVisualObject*, TpxVisualObject*& C) {
         Free(C);
         DestroyDeferred();
         C = nullptr;
       }},
      {"sent to the back, then its align set to none",
       [](TpxVisualObject*, TpxVisualObject*& C) {
         C->SendToBack();
         C->SetAlign(vaNone);
       }},
      {"freed with every child, an unaligned one coming after",
       [this](TpxVisualObject* P, TpxVisualObject*& C) {
         P->DeleteChildren();
         DestroyDeferred();
         C = nullptr;
         Add({1, 1, 5, 5}, P);
       }},
  };
  for (const auto& L : Losses) {
    TpxVisualObject* P = Add({0, 0, 60, 60});
    Add({1, 1, 5, 5}, P);
    TpxVisualObject* C = Add({0, 0, 10, 10}, P);
    C->SetAlign(vaClient);
    // Each way of losing the aligned child must leave P with no layout to run.
    L.Do(P, C);
    Scene.UpdateRects.clear();
    P->Realign();
    EXPECT_TRUE(Scene.UpdateRects.empty()) << L.How;
    // A child moved to Root is freed with Root in TearDown; the others go here, and a freed one
    // has been set to null.
    if (C && C->Parent() != Root) Free(C);
    Free(P);
  }
  const struct {
    const char* How;
    std::function<TpxVisualObject*(TpxVisualObject* P)> Make;
  } Gains[] = {
      {"aligned after it joined",
       [this](TpxVisualObject* P) {
         TpxVisualObject* C = Add({0, 0, 10, 10}, P);
         C->SetAlign(vaClient);
         return C;
       }},
      {"aligned before it joined",
       [](TpxVisualObject* P) {
         auto* C = Create<TpxVisualObject>(nullptr);
         C->SetAlign(vaClient);
         C->SetParent(P);
         return C;
       }},
      {"moved in, aligned, from another parent",
       [this](TpxVisualObject* P) {
         TpxVisualObject* Other = Add({0, 0, 10, 10});
         TpxVisualObject* C = Add({0, 0, 10, 10}, Other);
         C->SetAlign(vaClient);
         C->SetParent(P);
         Free(Other);
         return C;
       }},
      {"aligned, then sent to the back",
       [this](TpxVisualObject* P) {
         TpxVisualObject* C = Add({0, 0, 10, 10}, P);
         C->SetAlign(vaClient);
         C->SendToBack();
         return C;
       }},
  };
  for (const auto& G : Gains) {
    TpxVisualObject* P = Add({0, 0, 60, 60});
    Add({1, 1, 5, 5}, P);
    TpxVisualObject* C = G.Make(P);
    // The width change lays out P, and the client child filling 70 x 60 shows that a pass ran.
    P->SetWidth(70);
    EXPECT_TRUE(IsBox(C, {0, 0, 70, 60})) << G.How;
    Free(P);
  }
}

TEST_F(VisualObjectTest, BringToFrontRepaintsAndSendToBackRealigns) {
  TpxVisualObject* A = Add({10, 10, 20, 20});
  TpxVisualObject* B = Add({0, 0, 10, 10});
  B->SetAlign(vaClient);
  Scene.UpdateRects.clear();
  A->BringToFront();
  // Index 1 is the last of Root's two children.
  EXPECT_EQ(Root->GetChild(1), A);
  // Bringing to front repaints only A's own rect, left 10, top 10, right 30, bottom 30, without a
  // layout pass.
  EXPECT_EQ(Scene.UpdateRects, (std::vector<TpxRect>{{10, 10, 30, 30}}));
  // B's size is held by the client alignment, so 5 x 5 lasts only until the next pass.
  B->SetSizeWithoutRealign(5, 5);  // stays until the next layout pass
  const int Before = Root->Realigns;
  A->SendToBack();
  // Sending to the back lays out the parent once, and B fills it again.
  EXPECT_EQ(Root->Realigns, Before + 1);
  EXPECT_TRUE(IsBox(B, {0, 0, 100, 100}));
}

// ---------------------------------------------------------------------------------------------
// Streaming: defaults are not written, and a read tree gets its first layout at Loaded.

TEST(TpxVisualObjectStreaming, ReadTreeIsLaidOutWhenLoaded) {
  RegisterClasses<TpxVisualObject>();
  // The class is unregistered when the test leaves its scope, whatever the outcome.
  const TAtScopeEnd Unregister([] { UnRegisterClasses<TpxVisualObject>(); });
  {
    const TOwned<TpxVisualObject> Plain(Create<TpxVisualObject>(nullptr));
    TMemoryStream Out;
    SaveObjectToText(Plain.get(), Out);
    // A fresh object writes only its 50 x 50 size; all its other properties are at their defaults.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size())),
              "object TpxVisualObject\n  Width = 50\n  Height = 50\nend\n");
  }

  const std::string Text =
      "object TpxVisualObject\n"
      "  Width = 100\n"
      "  Height = 80\n"
      "  Margins.Rect = '(5,5,5,5)'\n"
      "  Opacity = 0.5\n"
      "  object TpxVisualObject\n"
      "    Align = vaClient\n"
      "    Visible = False\n"
      "  end\n"
      "  object TpxVisualObject\n"
      "    Align = vaBottom\n"
      "    Height = 10\n"
      "  end\n"
      "end\n";
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  const TOwned<TpxObject> O(LoadObjectFromText(nullptr, In));
  ASSERT_NE(O, nullptr);
  auto* Root = O->AsVisualObject();
  EXPECT_FLOAT_EQ(Root->Opacity(), 0.5f);
  auto* Hidden = O->GetChild(0)->AsVisualObject();
  auto* Bottom = O->GetChild(1)->AsVisualObject();
  EXPECT_FALSE(Hidden->Visible());
  // Within the parent's margins of 5, the bottom child is 90 wide at y = 80 - 5 - 10 = 65.
  EXPECT_TRUE(IsBox(Bottom, {5, 65, 90, 10}));
  // The hidden client child is left at the default position and 50 x 50 size.
  EXPECT_TRUE(IsBox(Hidden, {0, 0, 50, 50}));
}

}  // namespace
