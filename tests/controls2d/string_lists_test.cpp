// The string list box and the HUD list variants on the default style.
#include "controls2d/string_lists.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "controls2d/text_control.h"
#include "host/weak.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class StringListTest : public StyledTest {
 protected:
  static std::u16string TextOf(TpxListBoxItem* It) {
    auto* T = As<TpxTextControl>(It->GetChild(It->GetChildrenCount() - 1));
    return T ? T->GetText() : u"?";
  }
};

TEST_F(StringListTest, ItemsFollowTheLines) {
  auto* L = Make<TpxStringListBox>();
  int Rebuilt = 0;
  L->Items()->SetTextStr(u"one\r\ntwo\r\nthree");
  ASSERT_EQ(L->GetCount(), 3);
  const char16_t* Expected[] = {u"one", u"two", u"three"};
  for (int I = 0; I < 3; ++I) {
    TpxListBoxItem* It = L->GetItem(I);
    EXPECT_FLOAT_EQ(It->Height(), 19);
    EXPECT_FLOAT_EQ(It->Position()->Y(), 19.f * static_cast<float>(I));
    EXPECT_EQ(TextOf(It), Expected[I]);
    EXPECT_FALSE(It->Stored());
  }
  // The initial index 0 had no item to lose, so it now selects the first line.
  EXPECT_EQ(L->ItemIndex(), 0);
  L->SetItemIndex(2);
  L->OnChange = [&](TObject*) { ++Rebuilt; };
  // A line added at the end adds its item and the items there stay; the selection ends as a rebuild leaves
  // it, walked down from 2 to -1 a step at a time.
  TWeak<TpxListBoxItem> Second = L->GetItem(1);
  L->Items()->Add(u"four");
  EXPECT_EQ(L->GetCount(), 4);
  EXPECT_EQ(L->GetItem(1), Second.Get());
  EXPECT_EQ(TextOf(L->GetItem(3)), u"four");
  EXPECT_FLOAT_EQ(L->GetItem(3)->Position()->Y(), 57);
  EXPECT_EQ(L->ItemIndex(), -1);
  EXPECT_EQ(Rebuilt, 3);
  // A line changed in place rebuilds, which does not carry the selection over: removing the items walks it
  // down to -1.
  L->SetItemIndex(1);
  Rebuilt = 0;
  L->Items()->Put(0, u"zero");
  EXPECT_EQ(Second.Get(), nullptr);
  EXPECT_EQ(L->GetCount(), 4);
  EXPECT_EQ(TextOf(L->GetItem(0)), u"zero");
  EXPECT_EQ(L->ItemIndex(), -1);
  EXPECT_EQ(Rebuilt, 2);
}

// Only a line put in or taken out of the lines the items show keeps the other items; every other way ends
// with the items made anew, in the lines' order.
TEST_F(StringListTest, ALinePutInOrTakenOutIsOneItemMoreOrLess) {
  struct TCase {
    const char* Name;
    std::function<void(TpxStringListBox*)> Change;
    bool Kept;
    std::vector<std::u16string> Texts;
  };
  const TCase Cases[] = {
      {"add", [](TpxStringListBox* L) { L->Items()->Add(u"a"); }, true, {u"b", u"c", u"d", u"a"}},
      {"insert at the end", [](TpxStringListBox* L) { L->Items()->Insert(3, u"a"); }, true, {u"b", u"c", u"d", u"a"}},
      {"insert at the front", [](TpxStringListBox* L) { L->Items()->Insert(0, u"a"); }, true,
       {u"a", u"b", u"c", u"d"}},
      {"insert in the middle", [](TpxStringListBox* L) { L->Items()->Insert(2, u"a"); }, true,
       {u"b", u"c", u"a", u"d"}},
      {"delete the last", [](TpxStringListBox* L) { L->Items()->Delete(2); }, true, {u"b", u"c"}},
      {"delete the middle", [](TpxStringListBox* L) { L->Items()->Delete(1); }, true, {u"b", u"d"}},
      {"delete past the end", [](TpxStringListBox* L) { L->Items()->Delete(3); }, true, {u"b", u"c", u"d"}},
      {"a line changed", [](TpxStringListBox* L) { L->Items()->Put(1, u"a"); }, false, {u"b", u"a", u"d"}},
      {"two lines exchanged", [](TpxStringListBox* L) { L->Items()->Exchange(1, 2); }, false, {u"b", u"d", u"c"}},
      {"add inside the lines' update",
       [](TpxStringListBox* L) {
         L->Items()->BeginUpdate();
         L->Items()->Add(u"a");
         L->Items()->EndUpdate();
       },
       false,
       {u"b", u"c", u"d", u"a"}},
      {"add to sorted lines",
       [](TpxStringListBox* L) {
         L->Items()->SetSorted(true);
         L->Items()->Add(u"a");
       },
       false,
       {u"a", u"b", u"c", u"d"}},
      // An item put in by hand: the items no longer follow the lines.
      {"add after an item of its own",
       [](TpxStringListBox* L) {
         Create<TpxListBoxItem>(nullptr)->SetParent(L);
         L->Items()->Add(u"a");
       },
       false,
       {u"b", u"c", u"d", u"a"}},
  };
  for (const TCase& C : Cases) {
    auto* L = Make<TpxStringListBox>();
    L->Items()->SetTextStr(u"b\r\nc\r\nd");
    std::vector<TWeak<TpxListBoxItem>> Before;
    for (int I = 0; I < 3; ++I) Before.emplace_back(L->GetItem(I));
    C.Change(L);
    // Kept: every item there was stays, but for a line taken out.
    size_t Alive = 0;
    for (const auto& It : Before) Alive += It.Get() != nullptr;
    EXPECT_EQ(Alive, C.Kept ? std::min<size_t>(3, C.Texts.size()) : 0) << C.Name;
    ASSERT_EQ(L->GetCount(), static_cast<int>(C.Texts.size())) << C.Name;
    for (int I = 0; I < L->GetCount(); ++I) {
      EXPECT_EQ(TextOf(L->GetItem(I)), C.Texts[static_cast<size_t>(I)]) << C.Name << " " << I;
      EXPECT_FLOAT_EQ(L->GetItem(I)->Position()->Y(), 19.f * static_cast<float>(I)) << C.Name << " " << I;
    }
  }
}

// A line put in or taken out ends as a rebuild of the items ends, however the list stood: the items'
// texts and places, the selection, the bar and the highlight, and each OnChange (the index then and the
// sender's text), against a list that rebuilds for the same steps (each made inside an update of the
// lines, whose end rebuilds).
TEST_F(StringListTest, ALinePutInOrTakenOutEndsAsARebuildEnds) {
  using TStep = std::function<void(TpxWideStrings*)>;
  const TStep DeleteFirst = [](TpxWideStrings* S) { S->Delete(0); };
  const TStep DeleteLast = [](TpxWideStrings* S) { S->Delete(S->Count() - 1); };
  const TStep InsertFront = [](TpxWideStrings* S) { S->Insert(0, u"new"); };
  struct TCase {
    const char* Name;
    int Lines;
    int Selected;
    float Scroll;
    std::vector<TStep> Steps;
    int SelectInHandler = -1;  // selected by the handler at the first event
  };
  const TCase Cases[] = {
      {"first deleted, none selected", 20, -1, 0, {DeleteFirst}},
      {"first deleted, 5 selected", 20, 5, 0, {DeleteFirst}},
      {"first deleted three times, 8 selected", 20, 8, 0, {DeleteFirst, DeleteFirst, DeleteFirst}},
      {"last deleted, the last selected", 20, 19, 0, {DeleteLast}},
      {"last deleted three times, scrolled to the end", 20, -1, 284, {DeleteLast, DeleteLast, DeleteLast}},
      {"middle deleted, 10 selected, scrolled", 20, 10, 100, {[](TpxWideStrings* S) { S->Delete(9); }}},
      {"the only line deleted, selected", 1, 0, 0, {DeleteFirst}},
      {"first deleted, selected past the end", 20, 30, 0, {DeleteFirst}},
      {"inserted at the front, 3 selected", 20, 3, 0, {InsertFront}},
      {"inserted at the front twice, scrolled", 20, -1, 50, {InsertFront, InsertFront}},
      {"inserted in the middle", 20, -1, 0, {[](TpxWideStrings* S) { S->Insert(7, u"new"); }}},
      {"added, selected past the end", 20, 30, 0, {[](TpxWideStrings* S) { S->Add(u"new"); }}},
      {"added, the bar not yet shown", 5, 2, 0, {[](TpxWideStrings* S) { S->Add(u"new"); }}},
      {"first deleted, the handler selects 4", 20, 10, 0, {DeleteFirst}, 4},
      {"deleted and inserted by turns", 20, 6, 0, {DeleteLast, InsertFront, DeleteFirst, InsertFront}},
  };
  struct TShown {
    std::vector<std::u16string> Texts;
    std::vector<std::vector<float>> Places;  // x, y, width, height, number
    int Index = 0;
    std::vector<float> Bar;        // shown, max, value
    std::vector<float> Highlight;  // shown, x, y, width, height
    std::vector<std::pair<int, std::u16string>> Events;
    bool operator==(const TShown&) const = default;
  };
  for (const TCase& C : Cases) {
    TShown Shown[2];
    for (bool Rebuilt : {false, true}) {
      TShown& R = Shown[Rebuilt];
      auto* L = Make<TpxStringListBox>(100, 100);
      std::u16string Text;
      for (int I = 0; I < C.Lines; ++I) Text += u"line " + std::u16string(1, char16_t(u'a' + I)) + u"\r\n";
      L->Items()->SetTextStr(Text);
      L->SetItemIndex(C.Selected);
      L->GetVScrollBar()->SetValue(C.Scroll);
      bool Handled = false;
      L->OnChange = [&](TObject* S) {
        auto* It = As<TpxListBoxItem>(S);
        R.Events.emplace_back(L->ItemIndex(), It ? TextOf(It) : u"nil");
        if (C.SelectInHandler >= 0 && !std::exchange(Handled, true)) L->SetItemIndex(C.SelectInHandler);
      };
      for (const TStep& Step : C.Steps) {
        if (Rebuilt) L->Items()->BeginUpdate();
        Step(L->Items());
        if (Rebuilt) L->Items()->EndUpdate();
      }
      for (int I = 0; I < L->GetCount(); ++I) {
        TpxListBoxItem* It = L->GetItem(I);
        ASSERT_NE(It, nullptr) << C.Name << " " << Rebuilt << " " << I;
        R.Texts.push_back(TextOf(It));
        R.Places.push_back({It->Position()->X(), It->Position()->Y(), It->Width(), It->Height(),
                            static_cast<float>(It->Index())});
      }
      R.Index = L->ItemIndex();
      TpxScrollBar* Bar = L->GetVScrollBar();
      R.Bar = {static_cast<float>(Bar->Visible()), Bar->Max(), Bar->Value()};
      TpxListBoxSelection* H = L->GetSelectionPart();
      R.Highlight = {static_cast<float>(H->Visible()), H->Position()->X(), H->Position()->Y(), H->Width(),
                     H->Height()};
    }
    EXPECT_EQ(Shown[0].Texts, Shown[1].Texts) << C.Name;
    EXPECT_EQ(Shown[0].Places, Shown[1].Places) << C.Name;
    EXPECT_EQ(Shown[0].Index, Shown[1].Index) << C.Name;
    EXPECT_EQ(Shown[0].Bar, Shown[1].Bar) << C.Name;
    EXPECT_EQ(Shown[0].Highlight, Shown[1].Highlight) << C.Name;
    EXPECT_EQ(Shown[0].Events, Shown[1].Events) << C.Name;
  }
}

TEST_F(StringListTest, UpdatesBatchTheRebuildAndAnEqualAlignmentKeepsTheItems) {
  auto* L = Make<TpxStringListBox>();
  L->Items()->Add(u"a");
  TpxListBoxItem* First = L->GetItem(0);
  L->SetTextAlign(pnTextAlignCenter);
  EXPECT_EQ(L->GetItem(0), First);
  L->BeginUpdate();
  for (const char16_t* S : {u"b", u"c", u"d"}) L->Items()->Add(S);
  EXPECT_EQ(L->GetCount(), 1);
  L->EndUpdate();
  EXPECT_EQ(L->GetCount(), 4);
  L->SetTextAlign(pnTextAlignNear);
  EXPECT_EQ(As<TpxTextControl>(L->GetItem(3)->GetChild(L->GetItem(3)->GetChildrenCount() - 1))->TextAlign(),
            pnTextAlignNear);
}

TEST_F(StringListTest, HudListsFindTheHudTemplate) {
  TpxListBox* Lists[] = {Make<TpxHudListBox>(), Make<TpxHudHorzListBox>(), Make<TpxHudStringListBox>()};
  for (TpxListBox* L : Lists) {
    ASSERT_NE(L->StyleObject(), nullptr) << L->ClassName();
    EXPECT_TRUE(L->GetVScrollBar()->Is<TpxHudScrollBar>()) << L->ClassName();
  }
}

}  // namespace
