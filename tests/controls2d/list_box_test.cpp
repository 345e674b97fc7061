// List boxes on the default style: layout in rows and columns, selection by mouse and keys, scrolling
// into view, the wheel, removal of items, the horizontal list, and the layout that changes made inside an
// update or item by item wait for.
#include "controls2d/list_box.h"

#include <functional>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "controls2d/toggles.h"
#include "engine2d/canvas.h"
#include "engine2d/shapes.h"
#include "host/headless/headless_loop.h"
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

// A list that counts the placements of its rows that the bar's moves ask for.
class TPlacedList : public TpxListBox {
  DECLARE_CLASS(TPlacedList, TpxListBox)
 public:
  explicit TPlacedList(TComponent* AOwner) : TpxListBox(AOwner) {
    RenewStyle();
    FResource = "listboxstyle";
  }
  void PositionItems() override {
    ++Placements;
    inherited::PositionItems();
  }
  int Placements = 0;
};

// Where a list's items, highlight and bar stand: two lists laid out alike give equal layouts.
struct TLayout {
  std::vector<std::vector<float>> Items;  // x, y, width, height and number, in content order
  std::vector<float> Bar;                 // shown, max, value
  std::vector<float> Selection;           // shown, x, y, width, height
  bool operator==(const TLayout&) const = default;
};

TLayout LayoutOf(TpxListBox* L) {
  TLayout R;
  for (TpxListBoxItem* It : L->Content()->ChildrenOf<TpxListBoxItem>())
    R.Items.push_back({It->Position()->X(), It->Position()->Y(), It->Width(), It->Height(),
                       static_cast<float>(It->Index())});
  TpxScrollBar* Bar = L->GetVScrollBar();
  R.Bar = {static_cast<float>(Bar->Visible()), Bar->Max(), Bar->Value()};
  TpxListBoxSelection* S = L->GetSelectionPart();
  R.Selection = {static_cast<float>(S->Visible()), S->Position()->X(), S->Position()->Y(), S->Width(), S->Height()};
  return R;
}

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

// A list scrolled to its end and then shortened shows its new last rows, however its items went; one that
// fits shows its top, and a cleared list starts at the top, also when it is filled again in the same update.
TEST_F(ListBoxTest, AShortenedListShowsItsNewEndAndAClearedOneStartsAtTheTop) {
  auto Add = [](TpxListBox* L, int N) {
    for (int I = 0; I < N; ++I) {
      auto* It = Create<TpxListBoxItem>(nullptr);
      It->SetHeight(19);
      It->SetParent(L);
    }
  };
  // Items freed one by one outside an update, the item at that end read after each.
  auto FreeOneByOne = [](TpxListBox* L, int N, bool FromFront) {
    for (int I = 0; I < N; ++I) {
      Free(L->GetItem(FromFront ? 0 : L->GetCount() - 1));
      ASSERT_NE(L->GetItem(FromFront ? 0 : L->GetCount() - 1), nullptr);
    }
  };
  struct TCase {
    const char* Name;
    std::function<void(TpxListBox*)> Shorten;
    int Left;
    float Value;  // the bar's: the rows of 19 end there plus the content's 96
  } Cases[] = {
      {"ten freed inside an update",
       [](TpxListBox* L) {
         L->BeginUpdate();
         for (int I = 0; I < 10; ++I) Free(L->Content()->GetChild(L->Content()->GetChildrenCount() - 1));
         L->EndUpdate();
       },
       10, 10 * 19 - 96},
      {"ten freed from the end", [&](TpxListBox* L) { FreeOneByOne(L, 10, false); }, 10, 10 * 19 - 96},
      {"ten freed from the front", [&](TpxListBox* L) { FreeOneByOne(L, 10, true); }, 10, 10 * 19 - 96},
      {"all but four freed: they fit", [&](TpxListBox* L) { FreeOneByOne(L, 16, false); }, 4, 0},
      {"cleared", [](TpxListBox* L) { L->Clear(); }, 0, 0},
      {"cleared and filled again in one update",
       [&](TpxListBox* L) {
         L->BeginUpdate();
         L->Clear();
         Add(L, 20);
         L->EndUpdate();
       },
       20, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* L = Make<TpxListBox>();
    Add(L, 20);
    TpxScrollBar* Bar = L->GetVScrollBar();
    Bar->SetValue(1000);
    ASSERT_FLOAT_EQ(Bar->Value(), 20 * 19 - 96);
    C.Shorten(L);
    ASSERT_EQ(L->GetCount(), C.Left);
    EXPECT_FLOAT_EQ(Bar->Value(), C.Value);
    for (int I = 0; I < C.Left; ++I) EXPECT_FLOAT_EQ(L->GetItem(I)->Position()->Y(), 19.0f * I - C.Value) << I;
  }
}

// Items are found by the numbers the last layout gave them, also after one moved or went, until the next
// layout numbers them anew.
TEST_F(ListBoxTest, ItemsAreFoundByTheirNumbersAfterMovesAndRemovals) {
  auto* L = MakeList(std::vector<float>(5, 19));
  TpxListBoxItem* Last = L->GetItem(4);
  Last->SetPlace(0);
  EXPECT_EQ(L->GetItem(4), Last);
  EXPECT_EQ(L->GetItem(0), L->Content()->GetChild(1));
  L->BeginUpdate();
  Free(L->Content()->GetChild(4));  // numbered 3: number 4 lies past the count now, and Last still has it
  EXPECT_EQ(L->GetItem(4), Last);
  EXPECT_EQ(L->GetItem(5), nullptr);
  L->EndUpdate();
  EXPECT_EQ(L->GetItem(0), Last);
  EXPECT_EQ(L->GetItem(4), nullptr);
}

// The list's parts come from its look, never from its items: a list without a look, whose item holds
// parts of the same names, has none of them.
TEST_F(ListBoxTest, AnItemsPartsAreNotTheLists) {
  auto* L = Create<TpxListBox>(nullptr);
  auto* It = Create<TpxListBoxItem>(nullptr);
  It->SetParent(L);
  auto* Bg = Create<TpxRectangle>(nullptr);
  Bg->Margins()->SetRect(TpxRect{5, 5, 5, 5});
  TpxObject* Parts[] = {Bg, Create<TpxScrollBar>(nullptr), Create<TpxListBoxSelection>(nullptr)};
  const char* Names[] = {"background", "vscrollbar", "selection"};
  for (int I = 0; I < 3; ++I) {
    Parts[I]->SetResourceName(Names[I]);
    Parts[I]->SetParent(It);
  }
  ASSERT_EQ(L->FindResource("background"), Bg);
  EXPECT_EQ(L->GetVScrollBar(), nullptr);
  EXPECT_EQ(L->GetSelectionPart(), nullptr);
  const TpxRect R = L->GetContentRect();
  EXPECT_FLOAT_EQ(R.Left, 0);
  EXPECT_FLOAT_EQ(R.Right, 100);
  Free(L);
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

// Counted, not timed: inside an update the rows are laid out once, at its end (N heights for N items);
// items added outside one wait for one layout too, made when the list is first asked for an item.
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
  EXPECT_EQ(TCountedItem::Heights, 0);
  EXPECT_FLOAT_EQ(L->GetItem(9)->Position()->Y(), 171);
  EXPECT_EQ(TCountedItem::Heights, 10);
}

// Items added one by one outside an update end laid out as a list filled inside one, by whichever reader
// comes first; until then nothing of them is placed.
TEST_F(ListBoxTest, ItemsAddedOutsideAnUpdateAreLaidOutForTheirFirstReader) {
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope(&Loop);
  const std::vector<float> Heights = {19, 30, 19, 25, 19, 19, 19, 40, 19, 19};
  // Each item sent to the back as it comes fills the list in the reverse order.
  auto Fill = [&](TpxListBox* L, bool InUpdate, bool ToBack = false) {
    if (InUpdate) L->BeginUpdate();
    for (size_t I = 0; I < Heights.size(); ++I) {
      auto* It = Create<TpxListBoxItem>(nullptr);
      It->SetBounds(0, 0, 30, Heights[ToBack ? Heights.size() - 1 - I : I]);  // the horizontal list keeps the widths
      It->SetParent(L);
      if (ToBack) It->SendToBack();
    }
    if (InUpdate) L->EndUpdate();
  };
  TpxBitmap* Bitmap = Create<TpxBitmap>(100, 100);
  Scene.Canvas = Bitmap->GetCanvas();
  const std::pair<const char*, std::function<void(TpxListBox*)>> Readers[] = {
      {"paint", [](TpxListBox* L) { L->BeforePaint(); }},
      {"item", [](TpxListBox* L) { L->GetItem(3); }},
      {"point", [](TpxListBox* L) { L->ItemAt(10, 10); }},
      {"bar", [](TpxListBox* L) { L->GetVScrollBar(); }},
      {"loop", [&](TpxListBox*) { Loop.ProcessMessages(); }},
  };
  for (bool Horizontal : {false, true}) {
    auto MakeOne = [&]() -> TpxListBox* {
      TpxListBox* L = Horizontal ? Make<TpxHorzListBox>(100, 100) : Make<TpxListBox>(100, 100);
      L->SetColumns(2);
      return L;
    };
    TpxListBox* Ref = MakeOne();
    Fill(Ref, true);
    const TLayout Expected = LayoutOf(Ref);
    EXPECT_EQ(Expected.Bar[0], 1) << Horizontal;  // the rows outgrow the list
    for (const auto& [Name, Read] : Readers)
      for (bool ToBack : {false, true}) {
        TpxListBox* L = MakeOne();
        Fill(L, false, ToBack);
        auto* Last = As<TpxListBoxItem>(L->Content()->GetChild(9));
        EXPECT_EQ(Last->Index(), 0) << Name << " " << ToBack;  // not numbered yet
        Read(L);
        EXPECT_EQ(Last->Index(), 9) << Name << " " << ToBack;
        EXPECT_TRUE(LayoutOf(L) == Expected) << Name << " " << Horizontal << " " << ToBack;
      }
  }
  // A list freed before the loop comes round leaves nothing queued for it.
  auto* Gone = Create<TpxListBox>(nullptr);
  Fill(Gone, false);
  Free(Gone);
  EXPECT_EQ(Loop.PostedCount(), 0);
  Scene.Canvas = nullptr;
  Free(Bitmap);
}

// Counted, not timed: clearing frees the items last to first, and a selection on the last item walks up
// with them, scrolling as it goes; inside the clear's update that scrolling places no rows, and the list
// ends scrolled no further than its rows reach.
TEST_F(ListBoxTest, ASelectionWalkingUpInsideAnUpdatePlacesNoRowsAndEndsWhereItWould) {
  auto* L = MakeList<TPlacedList>(std::vector<float>(20, 19));
  Listen(L);
  TpxScrollBar* Bar = L->GetVScrollBar();
  L->SetItemIndex(19);
  EXPECT_FLOAT_EQ(Bar->Value(), 284);  // 20 x 19 - 96
  // Ten items go: item 14 is the first to leave the view above (266 - 284), and each step after scrolls by
  // a row, to item 9 at the top (9 x 19).
  L->Placements = 0;
  L->BeginUpdate();
  for (int I = 19; I >= 10; --I) Free(L->GetItem(I));
  EXPECT_EQ(L->Placements, 0);
  EXPECT_FLOAT_EQ(Bar->Value(), 171);
  // The walk left the view past the ten rows' end: the layout moves it back to that end (190 - 96), item 9
  // at the bottom.
  L->EndUpdate();
  EXPECT_EQ(L->ItemIndex(), 9);
  EXPECT_FLOAT_EQ(Bar->Value(), 94);
  EXPECT_FLOAT_EQ(L->GetItem(9)->Position()->Y(), 171 - 94);
  EXPECT_FLOAT_EQ(L->GetItem(0)->Position()->Y(), -94);
  EXPECT_FLOAT_EQ(L->GetSelectionPart()->Position()->Y(), 2 + 171 - 94);
  L->Placements = 0;
  L->Clear();
  EXPECT_EQ(L->Placements, 0);
  std::vector<int> Walk;
  for (int I = 19; I >= -1; --I) Walk.push_back(I);
  EXPECT_EQ(Senders, Walk);
  EXPECT_FLOAT_EQ(Bar->Value(), 0);
  EXPECT_FALSE(L->GetSelectionPart()->Visible());
  // Filled again, the list shows its first rows.
  L->BeginUpdate();
  for (int I = 0; I < 20; ++I) Create<TpxListBoxItem>(nullptr)->SetParent(L);
  L->EndUpdate();
  EXPECT_FLOAT_EQ(L->GetItem(0)->Position()->Y(), 0);
}

// Items freed one by one from the first or from the last outside an update: after each step the item at
// that end is numbered and placed as a full layout places it, the selection walks down as the removal rule
// says, and halfway a full reader finds the whole layout of a list laid out after every step.
TEST_F(ListBoxTest, ItemsFreedFromEitherEndAreReadAsAFullLayoutPlacesThem) {
  struct TCase {
    const char* Name;
    int Items;
    bool FromFirst;
    int Selected;
    float ItemHeight;
    float Scroll;  // the bar's value to start from; below 0: as the selection left it
  } Cases[] = {
      {"first, bar shown", 20, true, 0, 0, 0},        {"first, scrolled", 20, true, 0, 0, 30},
      {"first, fixed height", 20, true, 0, 25, 0},    {"first, no bar", 4, true, -1, 0, 0},
      {"last, bar shown", 20, false, 0, 0, 0},        {"last, selection on the last", 20, false, 19, 0, -1},
      {"last, scrolled to the end", 20, false, 0, 0, 284},   {"first, scrolled to the end", 20, true, 0, 0, 360},
  };
  using TGeometry = std::vector<float>;
  auto Geometry = [](TpxListBoxItem* It) {
    return TGeometry{It->Position()->X(), It->Position()->Y(), It->Width(), It->Height(),
                     static_cast<float>(It->Index())};
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<float> Heights;
    for (int I = 0; I < C.Items; ++I) Heights.push_back(19.0f + static_cast<float>(I % 3 * 4));
    TpxListBox* L = MakeList(Heights);
    TpxListBox* Ref = MakeList(Heights);
    for (TpxListBox* X : {L, Ref}) {
      if (C.ItemHeight != 0) X->SetItemHeight(C.ItemHeight);
      X->SetItemIndex(C.Selected);
      if (C.Scroll >= 0) X->GetVScrollBar()->SetValue(C.Scroll);
    }
    Listen(L);
    auto End = [&](TpxListBox* X) { return X->GetItem(C.FromFirst ? 0 : X->GetCount() - 1); };
    while (Ref->GetCount() > 0) {
      Free(End(L));
      Free(End(Ref));
      Ref->Realign();
      if (Ref->GetCount() == 0) break;
      TpxListBoxItem* It = End(L);
      ASSERT_NE(It, nullptr) << Ref->GetCount();
      EXPECT_EQ(Geometry(It), Geometry(End(Ref))) << Ref->GetCount();
      if (Ref->GetCount() == C.Items / 2) {
        L->GetVScrollBar();  // a full reader
        EXPECT_TRUE(LayoutOf(L) == LayoutOf(Ref));
      }
    }
    EXPECT_EQ(L->GetCount(), 0);
    // The selection walks down one step per removal once it lies past the end, to -1.
    std::vector<int> Walk;
    for (int I = C.Selected < 0 ? -2 : C.FromFirst ? -1 : C.Selected - 1; I >= -1; --I) Walk.push_back(I);
    EXPECT_EQ(Senders, Walk);
    Senders.clear();
  }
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
