// The tree view on the default style: stacking and indenting, expanding and collapsing, selection by
// mouse with its scrolling and highlight, the wheel, and a deep, large tree.
#include "controls2d/tree_view.h"

#include <functional>
#include <string>
#include <vector>

#include "engine2d/shapes.h"
#include "host/headless/headless_loop.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class TreeViewTest : public StyledTest {
 protected:
  // A new item under a tree view or an item.
  static TpxTreeViewItem* Add(TpxObject* Parent, const char16_t* Text = u"item") {
    auto* It = Create<TpxTreeViewItem>(nullptr);
    It->SetText(Text);
    It->SetParent(Parent);
    return It;
  }
  void Listen(TpxTreeView* T) {
    T->OnChange = [this, T](TObject* S) {
      EXPECT_EQ(S, T);
      Changes.push_back(T->Selected());
    };
  }
  // The item's top in the tree view's coordinates.
  static float TopIn(TpxTreeView* T, TpxVisualObject* O) { return T->AbsoluteToLocal(O->LocalToAbsolute({0, 0})).Y; }
  std::vector<TpxTreeViewItem*> Changes;
};

TEST_F(TreeViewTest, LeavesStackAtTheItemHeightWithoutButtons) {
  auto* T = Make<TpxTreeView>();
  TpxTreeViewItem* Items[] = {Add(T), Add(T), Add(T)};
  EXPECT_EQ(T->GetCount(), 3);
  EXPECT_EQ(T->GetItem(3), nullptr);
  EXPECT_EQ(T->GetItem(-1), nullptr);
  // The "background" part's margins of 2 place the content.
  EXPECT_FLOAT_EQ(T->Content()->Position()->X(), 2);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(T->GetItem(I), Items[I]);
    EXPECT_FLOAT_EQ(Items[I]->Height(), 19) << I;
    EXPECT_FLOAT_EQ(Items[I]->Position()->Y(), 19.f * static_cast<float>(I)) << I;
    EXPECT_FLOAT_EQ(Items[I]->Width(), 96) << I;
    EXPECT_FALSE(Items[I]->Button()->Visible()) << I;
  }
  EXPECT_FALSE(T->VScrollBar()->Visible());
  EXPECT_FALSE(T->Selection()->Visible());
}

TEST_F(TreeViewTest, ChildrenAreIndentedUnderTheHeaderAndCollapsingFoldsThem) {
  auto* T = Make<TpxTreeView>(150, 100);
  TpxTreeViewItem* A = Add(T);
  TpxTreeViewItem* A1 = Add(A);
  TpxTreeViewItem* A2 = Add(A);
  TpxTreeViewItem* B = Add(T);
  EXPECT_EQ(T->GetItem(1), B);  // the first reader lays the tree out
  // A: header 19 (the content below the header after the first layout) + two children of 19.
  EXPECT_FLOAT_EQ(A->Height(), 19 + 38);
  EXPECT_TRUE(A->Button()->Visible());
  EXPECT_FLOAT_EQ(A1->Position()->X(), 12);
  EXPECT_FLOAT_EQ(A2->Position()->Y(), 19);
  EXPECT_FLOAT_EQ(A1->Width(), 146 - 12);
  EXPECT_FLOAT_EQ(B->Position()->Y(), 57);
  EXPECT_FLOAT_EQ(TopIn(T, A2), 2 + 19 + 19);

  A->Button()->Click();
  EXPECT_FALSE(A->IsExpanded());
  EXPECT_FLOAT_EQ(A->Height(), 19);
  EXPECT_FLOAT_EQ(B->Position()->Y(), 19);
  EXPECT_FALSE(A1->IsParentedVisible());
  A->Button()->Click();
  EXPECT_FLOAT_EQ(A->Height(), 57);
  EXPECT_FLOAT_EQ(B->Position()->Y(), 57);
}

TEST_F(TreeViewTest, CollapseAllFoldsTheTopLevelOnlyAndTheBarGoesWhenAllFits) {
  auto* T = Make<TpxTreeView>(100, 60);
  TpxTreeViewItem* A = Add(T);
  TpxTreeViewItem* A1 = Add(A);
  for (int I = 0; I < 3; ++I) Add(A1);
  Add(T);
  // 19 + 19 + 3 x 19 + 19 = 114 in a content 56 high.
  ASSERT_TRUE(T->VScrollBar()->Visible());
  EXPECT_FLOAT_EQ(T->VScrollBar()->Max(), 114);
  EXPECT_FLOAT_EQ(T->GetItem(0)->Width(), 96 - 16);
  T->VScrollBar()->SetValue(30);
  EXPECT_FLOAT_EQ(A->Position()->Y(), -30);
  T->SetVScrollBarWidth(20);
  EXPECT_FLOAT_EQ(T->GetItem(0)->Width(), 96 - 20);

  T->CollapseAll();
  EXPECT_FALSE(A->IsExpanded());
  EXPECT_TRUE(A1->IsExpanded());
  EXPECT_FALSE(A1->IsParentedVisible());
  EXPECT_FALSE(T->VScrollBar()->Visible());
  EXPECT_FLOAT_EQ(T->VScrollBar()->Value(), 0);
  EXPECT_FLOAT_EQ(A->Position()->Y(), 0);
}

TEST_F(TreeViewTest, SelectingOpensTheAncestorsScrollsIntoViewAndFiresOnce) {
  auto* T = Make<TpxTreeView>(100, 60);
  Listen(T);
  TpxTreeViewItem* A = Add(T);
  TpxTreeViewItem* Deep = nullptr;
  for (int I = 0; I < 5; ++I) Deep = Add(A);
  A->SetIsExpanded(false);
  for (int I = 0; I < 3; ++I) Add(T);
  T->SetSelected(Deep);
  EXPECT_TRUE(A->IsExpanded());
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0], Deep);
  // The item's top is taken in the tree's coordinates and its bottom held against the content's height:
  // it ends at 56, 2 above the content's edge at 2 + 56.
  EXPECT_FLOAT_EQ(TopIn(T, Deep) + 19, 56);
  // The highlight covers the header, in the content's coordinates.
  TpxTreeViewSelection* S = T->Selection();
  EXPECT_FLOAT_EQ(S->Position()->Y() + T->Content()->Position()->Y(), TopIn(T, Deep));
  EXPECT_FLOAT_EQ(S->Height(), 19);
  EXPECT_FALSE(S->Visible());  // hidden while unfocused
  T->SetFocus();
  EXPECT_TRUE(S->Visible());
  T->SetSelected(Deep);
  EXPECT_EQ(Changes.size(), 1u);
}

TEST_F(TreeViewTest, MouseSelectsTheDeepestItemAndEmptySpaceDeselects) {
  auto* T = Make<TpxTreeView>(150, 150);
  Listen(T);
  TpxTreeViewItem* A = Add(T);
  TpxTreeViewItem* A1 = Add(A);
  TpxTreeViewItem* A1a = Add(A1);
  Add(T);
  // Rows: A at 0, A1 at 19, A1a at 38, the second top-level item at 57 (all below the margin of 2).
  const struct {
    float Y;
    TpxTreeViewItem* Expected;
  } Cases[] = {{2 + 5, A}, {2 + 19 + 5, A1}, {2 + 38 + 5, A1a}, {2 + 100, nullptr}};
  for (const auto& C : Cases) {
    T->MouseDown(mbLeft, {ssLeft}, 40, C.Y);
    T->MouseUp(mbLeft, {}, 40, C.Y);
    EXPECT_EQ(T->Selected(), C.Expected) << C.Y;
  }
  ASSERT_EQ(Changes.size(), 4u);
  EXPECT_EQ(Changes.back(), nullptr);
  // A drag with the button held moves the selection; without it, nothing.
  T->MouseDown(mbLeft, {ssLeft}, 40, 7);
  T->MouseMove({ssLeft}, 40, 45, 0, 38);
  EXPECT_EQ(T->Selected(), A1a);
  T->MouseUp(mbLeft, {}, 40, 45);
  T->MouseMove({}, 40, 7, 0, -38);
  EXPECT_EQ(T->Selected(), A1a);
  // The right button selects nothing.
  T->MouseDown(mbRight, {ssRight}, 40, 7);
  EXPECT_EQ(T->Selected(), A1a);
}

TEST_F(TreeViewTest, TheWheelScrollsByAFifthOfItsDeltaOnlyWhileTheBarShows) {
  auto* T = Make<TpxTreeView>(100, 60);
  Add(T);
  bool Handled = false;
  T->MouseWheel({}, -120, Handled);
  EXPECT_FALSE(Handled);
  for (int I = 0; I < 9; ++I) Add(T);
  T->MouseWheel({}, -120, Handled);
  EXPECT_TRUE(Handled);
  EXPECT_FLOAT_EQ(T->VScrollBar()->Value(), 24);
  EXPECT_FLOAT_EQ(T->GetItem(0)->Position()->Y(), -24);
}

TEST_F(TreeViewTest, ADestroyedSelectionReadsNilWithoutAnEvent) {
  auto* T = Make<TpxTreeView>();
  Listen(T);
  TpxTreeViewItem* A = Add(T);
  TpxTreeViewItem* A1 = Add(A);
  T->SetSelected(A1);
  Changes.clear();
  Free(A);  // takes its child along
  EXPECT_EQ(T->Selected(), nullptr);
  EXPECT_TRUE(Changes.empty());
  T->Realign();
  EXPECT_FALSE(T->Selection()->Visible());
  T->Clear();
  EXPECT_EQ(T->GetCount(), 0);
}

TEST_F(TreeViewTest, ATreeTwentyLevelsDeepWithTenThousandNodesExpandsAndScrolls) {
  auto* T = Make<TpxTreeView>(300, 400);
  Listen(T);
  // 500 chains of 20 levels.
  constexpr int Chains = 500, Depth = 20;
  TpxTreeViewItem* Last = nullptr;
  T->BeginUpdate();
  for (int C = 0; C < Chains; ++C) {
    TpxObject* P = T;
    for (int D = 0; D < Depth; ++D) P = Last = Add(P);
  }
  T->EndUpdate();
  EXPECT_EQ(T->GetCount(), Chains);
  // Every item starts expanded: a chain is 20 rows.
  EXPECT_FLOAT_EQ(T->GetItem(0)->Height(), 19.f * Depth);
  EXPECT_FLOAT_EQ(T->VScrollBar()->Max(), 19.f * Depth * Chains);
  // Each level is indented by 12 more.
  EXPECT_FLOAT_EQ(T->AbsoluteToLocal(Last->LocalToAbsolute({0, 0})).X, 2 + 12.f * (Depth - 1));

  T->CollapseAll();
  EXPECT_FLOAT_EQ(T->VScrollBar()->Max(), 19.f * Chains);
  T->SetSelected(Last);
  EXPECT_EQ(T->Selected(), Last);
  for (TpxTreeViewItem* A = Last->GetParentItem(); A; A = A->GetParentItem()) EXPECT_TRUE(A->IsExpanded());
  // The last row: the bar stops at its end, with the item on the content's bottom edge.
  EXPECT_FLOAT_EQ(TopIn(T, Last) + 19, 398);
  // The deepest item starts 12 x 19 further right; to its left lie its ancestors.
  EXPECT_EQ(T->ItemAt(260, 390), Last);
  EXPECT_EQ(T->ItemAt(10, 390), T->GetItem(Chains - 1));
  T->VScrollBar()->SetValue(0);
  EXPECT_FLOAT_EQ(T->GetItem(0)->Position()->Y(), 0);
}

// Top-level items added one by one outside an update are laid out once, for whichever reader comes first
// (an item, the bar, the highlight, a point, the paint, the event loop), as a tree filled inside one
// update is.
TEST_F(TreeViewTest, ItemsAddedOutsideAnUpdateAreLaidOutForTheirFirstReader) {
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope(&Loop);
  // Items sent to the back as they come make the same tree: the first, fourth, seventh and tenth have a
  // child either way.
  // The item that ends last is returned.
  auto Fill = [](TpxTreeView* T, bool InUpdate, bool ToBack = false) {
    if (InUpdate) T->BeginUpdate();
    TpxTreeViewItem* Last = nullptr;
    for (int I = 0; I < 10; ++I) {
      TpxTreeViewItem* It = Add(T);
      if (I % 3 == 0) Add(It);
      if (ToBack) It->SendToBack();
      if (!ToBack || !Last) Last = It;
    }
    if (InUpdate) T->EndUpdate();
    return Last;
  };
  // The items first, then the bar: reading the bar is a reader itself.
  auto Places = [](TpxTreeView* T) {
    std::vector<float> P;
    for (TpxTreeViewItem* It : T->Content()->ChildrenOf<TpxTreeViewItem>())
      for (float V : {It->Position()->X(), It->Position()->Y(), It->Width(), It->Height()}) P.push_back(V);
    P.push_back(T->VScrollBar()->Visible());
    P.push_back(T->VScrollBar()->Max());
    return P;
  };
  auto* Ref = Make<TpxTreeView>();
  Fill(Ref, true);
  const std::vector<float> Expected = Places(Ref);
  EXPECT_EQ(Expected.back(), 14 * 19) << "ten items, four of them with a child: the bar shows";
  const std::pair<const char*, std::function<void(TpxTreeView*)>> Readers[] = {
      {"item", [](TpxTreeView* T) { T->GetItem(3); }},
      {"bar", [](TpxTreeView* T) { T->VScrollBar(); }},
      {"highlight", [](TpxTreeView* T) { T->Selection(); }},
      {"point", [](TpxTreeView* T) { T->ItemAt(5, 5); }},
      {"paint", [](TpxTreeView* T) { T->BeforePaint(); }},
      {"loop", [&](TpxTreeView*) { Loop.ProcessMessages(); }},
  };
  for (const auto& [Name, Read] : Readers)
    for (bool ToBack : {false, true}) {
      auto* T = Make<TpxTreeView>();
      TpxTreeViewItem* Last = Fill(T, false, ToBack);
      EXPECT_FLOAT_EQ(Last->Position()->Y(), 0) << Name << " " << ToBack << ": not placed yet";
      Read(T);
      EXPECT_EQ(Places(T), Expected) << Name << " " << ToBack;
    }
  // A tree freed before the loop comes round leaves nothing queued for it.
  auto* Gone = Create<TpxTreeView>(nullptr);
  Fill(Gone, false);
  Free(Gone);
  EXPECT_EQ(Loop.PostedCount(), 0);
}

// The items are counted and found by their number among the content's children, the highlight before
// them or another child among them.
TEST_F(TreeViewTest, ItemsAreFoundByTheirNumberAmongOtherChildren) {
  auto* T = Make<TpxTreeView>();
  TpxTreeViewItem* A = Add(T);
  TpxTreeViewItem* B = Add(T);
  EXPECT_EQ(T->GetItem(0), A);
  EXPECT_EQ(T->GetItem(1), B);
  T->Content()->AddObject(Create<TpxRectangle>(nullptr));
  TpxTreeViewItem* C = Add(T);
  EXPECT_EQ(T->GetCount(), 3);
  EXPECT_EQ(T->GetItem(2), C);
  EXPECT_EQ(T->GetItem(3), nullptr);
  Free(A);
  EXPECT_EQ(T->GetCount(), 2);
  EXPECT_EQ(T->GetItem(0), B);
  EXPECT_EQ(T->GetItem(1), C);
  T->Clear();
  EXPECT_EQ(T->GetCount(), 0);
  EXPECT_EQ(T->GetItem(0), nullptr);
}

}  // namespace
