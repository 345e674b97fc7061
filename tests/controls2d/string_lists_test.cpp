// The string list box and the HUD list variants on the default style.
#include "controls2d/string_lists.h"

#include <vector>

#include "controls2d/text_control.h"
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
  L->Items()->Add(u"four");
  // A rebuild does not carry the selection over: removing the items walks it down to -1.
  EXPECT_EQ(L->GetCount(), 4);
  EXPECT_EQ(L->ItemIndex(), -1);
  EXPECT_EQ(Rebuilt, 3);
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
