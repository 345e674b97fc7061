// The string list box and the HUD list variants on the default style.
#include "controls2d/string_lists.h"

#include <functional>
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
  // Any other change rebuilds, which does not carry the selection over: removing the items walks it down
  // to -1.
  L->SetItemIndex(1);
  Rebuilt = 0;
  L->Items()->Insert(0, u"zero");
  EXPECT_EQ(Second.Get(), nullptr);
  EXPECT_EQ(L->GetCount(), 5);
  EXPECT_EQ(TextOf(L->GetItem(0)), u"zero");
  EXPECT_EQ(L->ItemIndex(), -1);
  EXPECT_EQ(Rebuilt, 2);
}

// Only a line added at the end of the lines the items show keeps the items there; every other way ends
// with the items made anew, in the lines' order.
TEST_F(StringListTest, ALineAddedAtTheEndIsOneMoreItem) {
  struct TCase {
    const char* Name;
    std::function<void(TpxStringListBox*)> Change;
    bool Kept;
    std::vector<std::u16string> Texts;
  };
  const TCase Cases[] = {
      {"add", [](TpxStringListBox* L) { L->Items()->Add(u"a"); }, true, {u"b", u"c", u"a"}},
      {"insert at the end", [](TpxStringListBox* L) { L->Items()->Insert(2, u"a"); }, false, {u"b", u"c", u"a"}},
      {"add inside the lines' update",
       [](TpxStringListBox* L) {
         L->Items()->BeginUpdate();
         L->Items()->Add(u"a");
         L->Items()->EndUpdate();
       },
       false,
       {u"b", u"c", u"a"}},
      {"add to sorted lines",
       [](TpxStringListBox* L) {
         L->Items()->SetSorted(true);
         L->Items()->Add(u"a");
       },
       false,
       {u"a", u"b", u"c"}},
      // An item put in by hand: the items no longer follow the lines.
      {"add after an item of its own",
       [](TpxStringListBox* L) {
         Create<TpxListBoxItem>(nullptr)->SetParent(L);
         L->Items()->Add(u"a");
       },
       false,
       {u"b", u"c", u"a"}},
  };
  for (const TCase& C : Cases) {
    auto* L = Make<TpxStringListBox>();
    L->Items()->SetTextStr(u"b\r\nc");
    TWeak<TpxListBoxItem> First = L->GetItem(0);
    C.Change(L);
    EXPECT_EQ(First.Get() != nullptr, C.Kept) << C.Name;
    ASSERT_EQ(L->GetCount(), static_cast<int>(C.Texts.size())) << C.Name;
    for (int I = 0; I < L->GetCount(); ++I) {
      EXPECT_EQ(TextOf(L->GetItem(I)), C.Texts[static_cast<size_t>(I)]) << C.Name << " " << I;
      EXPECT_FLOAT_EQ(L->GetItem(I)->Position()->Y(), 19.f * static_cast<float>(I)) << C.Name << " " << I;
    }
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
