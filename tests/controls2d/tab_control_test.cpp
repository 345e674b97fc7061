// The tab control on the default style: the row of tabs, the page of the selected tab below it, choice
// by release and by index, renumbering of hidden tabs, and pages that go away.
#include "controls2d/tab_control.h"

#include <vector>

#include "controls2d/layouts.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class TabControlTest : public StyledTest {
 protected:
  // Tabs of the given widths, each with a page.
  TpxTabControl* MakeTabs(std::vector<float> Widths) {
    auto* T = Make<TpxTabControl>();
    for (float W : Widths) {
      auto* Tab = Create<TpxTabItem>(nullptr);
      Tab->SetWidth(W);
      Tab->SetParent(T);
      auto* Page = Create<TpxLayout>(nullptr);
      Page->SetParent(T);
      Tab->SetLayout(Page);
      Tabs.push_back(Tab);
    }
    ApplyStyles(T);
    T->Realign();
    return T;
  }
  std::vector<TpxTabItem*> Tabs;
};

TEST_F(TabControlTest, TabsLineUpAtTheirOwnWidthsAboveTheirPages) {
  auto* T = MakeTabs({60, 80, 60});
  EXPECT_EQ(T->ItemIndex(), -1);
  const float X[] = {0, 60, 140};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Tabs[I]->Index(), I);
    EXPECT_FLOAT_EQ(Tabs[I]->Position()->X(), X[I]) << I;
    EXPECT_FLOAT_EQ(Tabs[I]->Height(), 20) << I;
    EXPECT_FALSE(Tabs[I]->IsSelected()) << I;
    EXPECT_FALSE(Tabs[I]->Layout()->Visible()) << I;
  }
  // The page background starts under the row, the row being the tallest tab.
  auto* Style = T->StyleObject()->AsVisualObject();
  EXPECT_FLOAT_EQ(Style->Position()->Y(), 20);
  EXPECT_FLOAT_EQ(Style->Height(), 180);
  // A page fills the control under its tab.
  TpxVisualObject* Page = Tabs[1]->Layout();
  EXPECT_FLOAT_EQ(Page->Position()->Y(), 20);
  EXPECT_FLOAT_EQ(Page->Width(), 200);
  EXPECT_FLOAT_EQ(Page->Height(), 180);
}

TEST_F(TabControlTest, ReleaseOnATabChoosesItAndShowsItsPageOnTop) {
  auto* T = MakeTabs({60, 80, 60});
  std::vector<TObject*> Senders;
  T->OnChange = [&](TObject* S) { Senders.push_back(S); };
  Tabs[1]->MouseDown(mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(T->ItemIndex(), -1);  // chosen on release, not on press
  Tabs[1]->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(T->ItemIndex(), 1);
  ASSERT_EQ(Senders.size(), 1u);
  EXPECT_EQ(Senders[0], T);
  EXPECT_TRUE(Tabs[1]->IsSelected());
  EXPECT_TRUE(Tabs[1]->Layout()->Visible());
  EXPECT_FALSE(Tabs[0]->Layout()->Visible());
  EXPECT_TRUE(Tabs[0]->Layout()->DesignHide());
  EXPECT_EQ(T->GetChild(T->GetChildrenCount() - 1), Tabs[1]->Layout());
  T->SetItemIndex(1);
  Tabs[1]->MouseUp(mbRight, {}, 5, 5);
  EXPECT_EQ(Senders.size(), 1u);

  T->SetItemIndex(2);
  EXPECT_FALSE(Tabs[1]->IsSelected());
  EXPECT_TRUE(Tabs[2]->IsSelected());
  EXPECT_EQ(Senders.size(), 2u);
  // An index without a tab selects nothing and shows no page.
  T->SetItemIndex(7);
  for (TpxTabItem* Tab : Tabs) EXPECT_FALSE(Tab->Layout()->Visible());
  EXPECT_EQ(T->GetTabItem(7), nullptr);
}

TEST_F(TabControlTest, HiddenTabsAreSkippedInTheNumbering) {
  auto* T = MakeTabs({60, 80, 60});
  T->SetItemIndex(0);
  Tabs[0]->SetVisible(false);
  T->Realign();
  EXPECT_EQ(Tabs[1]->Index(), 0);
  EXPECT_EQ(Tabs[2]->Index(), 1);
  EXPECT_FLOAT_EQ(Tabs[1]->Position()->X(), 0);
  EXPECT_EQ(T->GetTabItem(0), Tabs[1]);
  EXPECT_TRUE(Tabs[1]->Layout()->Visible());
}

TEST_F(TabControlTest, ADestroyedPageLeavesItsTabWithoutOne) {
  auto* T = MakeTabs({60, 80});
  Free(Tabs[0]->Layout());
  EXPECT_EQ(Tabs[0]->Layout(), nullptr);
  T->SetItemIndex(0);
  EXPECT_TRUE(Tabs[0]->IsSelected());
  // A tab that a designer inserts gets a page of its own.
  auto* Tab = Create<TpxHudTabItem>(nullptr);
  Tab->SetParent(T);
  Tab->DesignInsert();
  ASSERT_NE(Tab->Layout(), nullptr);
  EXPECT_EQ(Tab->Layout()->Parent(), T);
  EXPECT_EQ(Make<TpxHudTabControl>()->ItemClass(), "TpxHudTabItem");
}

}  // namespace
