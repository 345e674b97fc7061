// List boxes on the default style: layout in rows and columns, selection by mouse and keys, scrolling
// into view, the wheel, removal of items, and the horizontal list.
#include "controls2d/list_box.h"

#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "controls2d/toggles.h"
#include "engine2d/canvas.h"
#include "tests/controls2d/style_fixture.h"

namespace {

// An item that counts the heights it is given: the list's layout gives every item its row's height.
class TCountedItem : public TpxListBoxItem {
  DECLARE_CLASS(TCountedItem, TpxListBoxItem)
 public:
  using TpxListBoxItem::TpxListBoxItem;
  void SetHeight(float Value) override {
    ++Heights;
    inherited::SetHeight(Value);
  }
  static inline int Heights = 0;
};

class ListBoxTest : public StyledTest {
 protected:
  template <class L = TpxListBox>
  L* MakeList(std::vector<float> Heights, float W = 100, float H = 100) {
    auto* List = Make<L>(W, H);
    List->BeginUpdate();
    for (float Ht : Heights) {
      auto* It = Create<TpxListBoxItem>(nullptr);
      It->SetHeight(Ht);
      It->SetParent(List);
    }
    List->EndUpdate();
    return List;
  }
  void Listen(TpxListBox* L) {
    L->OnChange = [this](TObject* S) {
      auto* It = As<TpxListBoxItem>(S);
      Senders.push_back(It ? It->Index() : -1);
    };
  }
  static uint16_t Key(TpxListBox* L, uint16_t K, TShiftState Shift = {}) {
    char16_t Ch = 0;
    L->KeyDown(K, Ch, Shift);
    return K;
  }
  std::vector<int> Senders;
};

TEST_F(ListBoxTest, AnEmptyListSelectsNothingAndLeavesKeysToItsHandler) {
  auto* L = Make<TpxListBox>();
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(L->ItemIndex(), 0);
  EXPECT_EQ(L->GetSelected(), nullptr);
  TpxListBoxSelection* Sel = L->GetSelectionPart();
  ASSERT_NE(Sel, nullptr);
  EXPECT_FALSE(Sel->Visible());
  EXPECT_FLOAT_EQ(Sel->Height(), 1);
  int Seen = 0;
  L->OnKeyDown = [&](uint16_t&, char16_t&, TShiftState) { ++Seen; };
  EXPECT_EQ(Key(L, 40), 40);
  EXPECT_EQ(Seen, 1);
}

TEST_F(ListBoxTest, RowsTakeTheirTallestItemAndColumnsShareTheWidth) {
  auto* L = MakeList({19, 30, 19, 19, 19});
  L->SetColumns(2);
  // Rows (0,1), (2,3), (4); the list's content starts 2 in from each edge, 96 wide.
  const float Expected[][4] = {{0, 0, 48, 30}, {48, 0, 48, 30}, {0, 30, 48, 19}, {48, 30, 48, 19}, {0, 49, 48, 19}};
  for (int I = 0; I < 5; ++I) {
    TpxListBoxItem* It = L->GetItem(I);
    ASSERT_NE(It, nullptr);
    EXPECT_FLOAT_EQ(It->Position()->X(), Expected[I][0]) << I;
    EXPECT_FLOAT_EQ(It->Position()->Y(), Expected[I][1]) << I;
    EXPECT_FLOAT_EQ(It->Width(), Expected[I][2]) << I;
    EXPECT_FLOAT_EQ(It->Height(), Expected[I][3]) << I;
  }
  EXPECT_FALSE(L->GetVScrollBar()->Visible());  // 30 + 19 + 19 fits in 96
  for (int Bad : {0, -3}) {
    L->SetColumns(Bad);
    EXPECT_EQ(L->Columns(), 1);
  }
  // A fixed cell width decides the columns: 130 / 50 truncated.
  auto* W = MakeList({19, 19, 19}, 134, 100);
  W->SetItemWidth(50);
  EXPECT_EQ(W->Columns(), 2);
  EXPECT_FLOAT_EQ(W->GetItem(1)->Position()->X(), 50);
}

TEST_F(ListBoxTest, SelectingScrollsTheItemIntoViewAndMovesTheHighlight) {
  auto* L = MakeList(std::vector<float>(20, 19));
  Listen(L);
  TpxScrollBar* Bar = L->GetVScrollBar();
  ASSERT_TRUE(Bar->Visible());
  EXPECT_FLOAT_EQ(Bar->Max(), 380);
  EXPECT_FLOAT_EQ(Bar->ViewportSize(), 96);
  L->SetItemIndex(7);
  // Item 7's bottom (8 * 19 = 152) meets the content's bottom (96).
  EXPECT_FLOAT_EQ(Bar->Value(), 56);
  EXPECT_FLOAT_EQ(L->GetItem(7)->Position()->Y() + 19, 96);
  EXPECT_EQ(Senders, std::vector<int>{7});
  // The highlight lies over the item in the list's coordinates, shown only while the list has the focus.
  TpxListBoxSelection* Sel = L->GetSelectionPart();
  EXPECT_FLOAT_EQ(Sel->Position()->Y(), 2 + 77);
  EXPECT_FALSE(Sel->Visible());
  L->SetFocus();
  EXPECT_TRUE(Sel->Visible());
  L->SetItemIndex(0);
  EXPECT_FLOAT_EQ(Bar->Value(), 0);
  L->SetItemIndex(-1);
  EXPECT_FALSE(Sel->Visible());
  EXPECT_EQ(Senders, (std::vector<int>{7, 0, -1}));
}

TEST_F(ListBoxTest, MouseAndKeysMoveTheSelection) {
  auto* L = MakeList(std::vector<float>(7, 19));
  L->SetColumns(2);
  L->MouseDown(mbLeft, {ssLeft}, 60, 25);  // row 1, column 1: item 3
  EXPECT_EQ(L->ItemIndex(), 3);
  EXPECT_EQ(Scene.Focused, L);
  L->MouseMove({ssLeft}, 10, 45, 0, 0);  // dragging selects along: item 4
  EXPECT_EQ(L->ItemIndex(), 4);
  L->MouseUp(mbLeft, {}, 10, 45);
  L->MouseMove({}, 10, 5, 0, 0);
  EXPECT_EQ(L->ItemIndex(), 4);
  // Up and Down move by a row, Left and Right by one; End goes to Count - Columns.
  const std::pair<uint16_t, int> Keys[] = {{38, 2}, {38, 0}, {38, 0}, {39, 1}, {40, 3}, {40, 5},
                                           {40, 6}, {37, 5}, {36, 0}, {35, 5}};
  for (const auto& [K, Index] : Keys) {
    EXPECT_EQ(Key(L, K), 0);
    EXPECT_EQ(L->ItemIndex(), Index) << K;
  }
  EXPECT_EQ(Key(L, 65), 65);
}

TEST_F(ListBoxTest, TheWheelScrollsByAFifthOfItsDeltaOnlyWhenTheBarShows) {
  auto* Short = MakeList({19, 19});
  bool Handled = false;
  Short->MouseWheel({}, -120, Handled);
  EXPECT_FALSE(Handled);
  auto* L = MakeList(std::vector<float>(20, 19));
  L->MouseWheel({}, -120, Handled);
  EXPECT_TRUE(Handled);
  EXPECT_FLOAT_EQ(L->GetVScrollBar()->Value(), 24);
  EXPECT_FLOAT_EQ(L->GetItem(0)->Position()->Y(), -24);
  L->SetDisableMouseWheel(true);
  Handled = false;
  L->MouseWheel({}, -120, Handled);
  EXPECT_FALSE(Handled);
  EXPECT_FLOAT_EQ(L->GetVScrollBar()->Value(), 24);
}

TEST_F(ListBoxTest, ClearingWalksTheSelectionDownAndDestroyedItemsLeaveTheList) {
  auto* L = MakeList({19, 19, 19, 19, 19});
  L->SetItemIndex(2);
  Listen(L);
  L->Clear();
  EXPECT_EQ(Senders, (std::vector<int>{1, 0, -1}));
  EXPECT_EQ(L->GetCount(), 0);
  auto* M = MakeList({19, 19, 19});
  M->SetItemIndex(2);
  Free(M->GetItem(1));
  EXPECT_EQ(M->GetCount(), 2);
  EXPECT_EQ(M->ItemIndex(), 1);
  EXPECT_FLOAT_EQ(M->GetItem(1)->Position()->Y(), 19);
  // Items that move to another list are counted there; a selection in the content is no item.
  M->GetItem(0)->SetParent(L);
  Create<TpxListBoxSelection>(nullptr)->SetParent(L);
  EXPECT_EQ(M->GetCount(), 1);
  EXPECT_EQ(L->GetCount(), 1);
  EXPECT_EQ(L->Content()->GetChildrenCount(), 2);
}

TEST_F(ListBoxTest, HorizontalListStacksColumnsAndScrollsSideways) {
  auto* L = MakeList<TpxHorzListBox>(std::vector<float>(9, 19), 100, 100);
  for (int I = 0; I < 9; ++I) L->GetItem(I)->SetWidth(40);
  L->SetItemHeight(30);
  // (96 - 16 for the bar) / 30 = 2 items per column... once the bar shows; 3 before.
  EXPECT_GE(L->Columns(), 2);
  TpxScrollBar* Bar = L->GetVScrollBar();
  EXPECT_EQ(Bar->Orientation(), pnHorizontal);
  EXPECT_TRUE(Bar->Visible());
  TpxListBoxSelection* Sel = L->GetSelectionPart();
  L->SetItemIndex(1);
  EXPECT_TRUE(Sel->Visible());  // regardless of the focus
  L->SetFocus();
  Scene.SetFocused(nullptr);
  L->Realign();
  EXPECT_FALSE(Sel->Visible());
  L->SetFocus();
  L->Realign();
  EXPECT_TRUE(Sel->Visible());
  // Right moves by a column; a letter reaches the handler once and is consumed.
  const int Cols = L->Columns();
  EXPECT_EQ(Key(L, 39), 0);
  EXPECT_EQ(L->ItemIndex(), 1 + Cols);
  EXPECT_EQ(Key(L, 40), 0);
  EXPECT_EQ(L->ItemIndex(), 2 + Cols);
  int Seen = 0;
  L->OnKeyDown = [&](uint16_t&, char16_t&, TShiftState) { ++Seen; };
  EXPECT_EQ(Key(L, 65), 0);
  EXPECT_EQ(Seen, 1);
  // Selecting the last item scrolls it into view along X.
  L->SetItemIndex(8);
  TpxListBoxItem* Last = L->GetItem(8);
  EXPECT_LE(Last->Position()->X() + Last->Width(), L->Content()->Width() + 0.001f);
  EXPECT_GT(Bar->Value(), 0);
}

// Counted, not timed: an item added outside an update lays out every row (1 + 2 + ... + N heights for N
// items), inside one the rows are laid out once, at its end (N heights).
TEST_F(ListBoxTest, AListFilledInsideOneUpdateLaysItsRowsOutOnce) {
  for (int N : {10, 400}) {
    auto* L = Make<TpxListBox>();
    L->BeginUpdate();
    for (int I = 0; I < N; ++I) Create<TCountedItem>(nullptr)->SetParent(L);
    TCountedItem::Heights = 0;
    L->EndUpdate();
    EXPECT_EQ(TCountedItem::Heights, N) << N;
    EXPECT_EQ(L->GetItem(N - 1)->Index(), N - 1);
  }
  auto* L = Make<TpxListBox>();
  TCountedItem::Heights = 0;
  for (int I = 0; I < 10; ++I) Create<TCountedItem>(nullptr)->SetParent(L);
  EXPECT_EQ(TCountedItem::Heights, 55);
}

TEST_F(ListBoxTest, APaintStylesOnlyTheItemsItShows) {
  auto* L = MakeList(std::vector<float>(200, 19));
  TpxBitmap* Bitmap = Create<TpxBitmap>(100, 100);
  Scene.Canvas = Bitmap->GetCanvas();
  auto Paint = [&] {
    Scene.UpdateRects = {TpxRect{0, 0, 100, 100}};
    L->BeforePaint();
    L->PaintChildren();
  };
  auto Styled = [&](int Index) { return L->GetItem(Index)->StyleObject() != nullptr; };
  Paint();
  EXPECT_TRUE(Styled(0));
  EXPECT_TRUE(Styled(4));
  EXPECT_FALSE(Styled(6));
  EXPECT_FALSE(Styled(150));
  L->SetItemIndex(150);
  Paint();
  EXPECT_TRUE(Styled(150));
  EXPECT_FALSE(Styled(100));
  // A resource set on an item or on a control of it waits for the paint too; one outside any list is
  // looked up at once.
  auto* Box = Create<TpxCheckBox>(nullptr);
  Box->SetParent(L->GetItem(102));  // shown once 101, scrolled to from below, is the top row
  Box->SetResource("checkboxstyle");
  L->GetItem(101)->SetResource("listboxitemstyle");
  EXPECT_EQ(Box->StyleObject(), nullptr);
  EXPECT_FALSE(Styled(101));
  L->SetItemIndex(101);
  Paint();
  EXPECT_NE(Box->StyleObject(), nullptr);
  EXPECT_TRUE(Styled(101));
  auto* Alone = Make<TpxCheckBox>();
  Alone->SetResource("checkboxstyle");
  EXPECT_NE(Alone->StyleObject(), nullptr);
  Scene.Canvas = nullptr;
  Free(Bitmap);
}

}  // namespace
