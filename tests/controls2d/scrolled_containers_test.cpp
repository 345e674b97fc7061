// The containers that scroll their content with a scroll bar keep the bar's value within the content
// whenever the content changes: scrolled to the end of a long content that then shortens, each shows the
// end of the shorter one; a content that fits, or none, shows from its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/range_controls.h"
#include "controls2d/tree_view.h"
#include "engine2d/shapes.h"
#include "tests/controls2d/edit_fixture.h"

namespace {

class ScrolledTest : public EditTest {
 public:
  template <class T>
  T* Container(float W, float H) {
    return Make<T>(W, H);
  }
};

// A container whose content is N units long: Units puts N in, Bar is the bar it scrolls by, and End
// reads where the content ends in the visible area, in the bar's measure. The content measures
// N x Unit + Pad, of which Room shows.
struct TScrolled {
  const char* Name;
  std::function<TpxControl*(ScrolledTest&)> Make;
  std::function<void(TpxControl*, int)> Units;
  std::function<TpxScrollBar*(TpxControl*)> Bar;
  std::function<float(TpxControl*)> End;
  float Unit, Pad, Room;
  // Clears the content and puts N units in, in one update; nil where there is no clearing.
  std::function<void(TpxControl*, int)> Refill = nullptr;
};

// Items 19 high (and wide) in a box 100 square whose content lies 2 in from each edge: put in or freed at
// the end, or all cleared first, inside one update.
template <class Box, class Item>
TScrolled ItemsOf(const char* Name, bool Horizontal, std::function<TpxScrollBar*(TpxControl*)> Bar) {
  auto Fill = [](TpxControl* C, int N, bool Cleared) {
    auto* B = static_cast<Box*>(C);
    B->BeginUpdate();
    if (Cleared) B->Clear();
    for (int I = B->GetCount(); I > N; --I) Free(B->GetItem(I - 1));
    for (int I = B->GetCount(); I < N; ++I) Create<Item>(nullptr)->SetParent(B);
    B->EndUpdate();
  };
  return {Name,
          [](ScrolledTest& T) -> TpxControl* { return T.Container<Box>(100, 100); },
          [Fill](TpxControl* C, int N) { Fill(C, N, false); },
          std::move(Bar),
          [Horizontal](TpxControl* C) {
            auto* B = static_cast<Box*>(C);
            TpxVisualObject* Last = B->GetItem(B->GetCount() - 1);
            return Horizontal ? Last->Position()->X() + Last->Width() : Last->Position()->Y() + Last->Height();
          },
          19, 0, 96,
          [Fill](TpxControl* C, int N) { Fill(C, N, true); }};
}

// Lines of four characters; the memo's content shows ten of them.
std::u16string Lines(int N) {
  std::u16string S;
  for (int I = 0; I < N; ++I) S += I == 0 ? u"line" : u"\r\nline";
  return S;
}

const TScrolled Containers[] = {
    ItemsOf<TpxListBox, TpxListBoxItem>("list box", false,
                                        [](TpxControl* C) { return static_cast<TpxListBox*>(C)->GetVScrollBar(); }),
    ItemsOf<TpxHorzListBox, TpxListBoxItem>("horizontal list box", true,
                                            [](TpxControl* C) { return static_cast<TpxListBox*>(C)->GetVScrollBar(); }),
    ItemsOf<TpxTreeView, TpxTreeViewItem>("tree view", false,
                                          [](TpxControl* C) { return static_cast<TpxTreeView*>(C)->VScrollBar(); }),
    // Children 50 square stacked from the top: narrower than the box, so only the vertical bar scrolls. The
    // box measures its content as a child comes, and otherwise when it is laid out.
    {"scroll box", [](ScrolledTest& T) -> TpxControl* { return T.Container<TpxScrollBox>(200, 200); },
     [](TpxControl* C, int N) {
       auto* Box = static_cast<TpxScrollBox*>(C);
       for (int I = Box->Content()->GetChildrenCount(); I > N; --I) Free(Box->Content()->GetChild(I - 1));
       Box->Realign();
       for (int I = Box->Content()->GetChildrenCount(); I < N; ++I) {
         auto* R = Create<TpxRectangle>(nullptr);
         R->SetBounds(0, 50.0f * I, 50, 50);
         R->SetParent(Box);
       }
     },
     [](TpxControl* C) { return static_cast<TpxScrollBox*>(C)->VScrollBar(); },
     [](TpxControl* C) {
       auto* Box = static_cast<TpxScrollBox*>(C);
       auto* Last = Box->Content()->GetChild(Box->Content()->GetChildrenCount() - 1)->AsVisualObject();
       return Box->Content()->Position()->Y() + Last->Position()->Y() + Last->Height();
     },
     50, 0, 200},
    // Its content 140 high holds ten lines of 14; the bar counts lines.
    {"memo", [](ScrolledTest& T) -> TpxControl* { return T.Container<TpxMemo>(200, 144); },
     [](TpxControl* C, int N) { static_cast<TpxMemo*>(C)->SetText(Lines(N)); },
     [](TpxControl* C) { return static_cast<TpxMemo*>(C)->GetVScrollBar(); },
     [](TpxControl* C) {
       auto* M = static_cast<TpxMemo*>(C);
       return static_cast<float>(M->LinesCount()) - M->FirstVisibleLine();
     },
     1, 0, 10},
    // One line of N x 7 characters 7 wide in a content 194 wide; the bar's range ends 5 past the line.
    {"memo, sideways", [](ScrolledTest& T) -> TpxControl* { return T.Container<TpxMemo>(200, 100); },
     [](TpxControl* C, int N) { static_cast<TpxMemo*>(C)->SetText(std::u16string(static_cast<size_t>(7 * N), u'a')); },
     [](TpxControl* C) { return static_cast<TpxMemo*>(C)->GetHScrollBar(); },
     [](TpxControl* C) {
       auto* M = static_cast<TpxMemo*>(C);
       const TpxTextPos End{0, static_cast<int32_t>(M->GetText().size())};
       return M->PosToPoint(End).X - M->GetContentRect().Left + 5;
     },
     49, 5, 194},
};

TEST_F(ScrolledTest, ContentThatShortensUnderTheEndOfTheViewShowsItsNewEnd) {
  for (const TScrolled& S : Containers)
    for (int Short : {15, 3, 0}) {
      SCOPED_TRACE(testing::Message() << S.Name << ", 30 units down to " << Short);
      auto Extent = [&S](int N) { return static_cast<float>(N) * S.Unit + S.Pad; };
      TpxControl* C = S.Make(*this);
      S.Units(C, 30);
      TpxScrollBar* Bar = S.Bar(C);
      ASSERT_NE(Bar, nullptr);
      Bar->SetValue(1e6f);
      ASSERT_FLOAT_EQ(Bar->Value(), Extent(30) - S.Room);
      S.Units(C, Short);
      // 15 units outgrow the room and end at its end; 3 fit, and show from the start as none do.
      EXPECT_FLOAT_EQ(Bar->Value(), std::max(Extent(Short) - S.Room, 0.0f));
      if (Short > 0) {
        EXPECT_FLOAT_EQ(S.End(C), std::min(Extent(Short), S.Room));
      }
    }
}

// A cleared list filled again in the same update shows its first unit at the top, not the place the
// old content was scrolled to.
TEST_F(ScrolledTest, AClearedListStartsAtTheTop) {
  for (const TScrolled& S : Containers) {
    if (!S.Refill) continue;
    SCOPED_TRACE(S.Name);
    TpxControl* C = S.Make(*this);
    S.Units(C, 30);
    TpxScrollBar* Bar = S.Bar(C);
    Bar->SetValue(1e6f);
    ASSERT_GT(Bar->Value(), 0);
    S.Refill(C, 30);
    EXPECT_FLOAT_EQ(Bar->Value(), 0);
    EXPECT_FLOAT_EQ(S.End(C), 30 * S.Unit);
  }
}

}  // namespace
