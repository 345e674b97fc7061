// The popup box: its items in the host's popup menu, centred on the box, and the caption that follows
// the chosen index.
#include "controls2d/expanders.h"

#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class PopupBoxTest : public StyledTest {
 protected:
  static THeadlessWidgetSet& Widgets() { return static_cast<THeadlessWidgetSet&>(WidgetSet()); }
  // Menus other suites showed stay listed in the shared widget set.
  void SetUp() override {
    StyledTest::SetUp();
    Widgets().Popups.clear();
  }
  void TearDown() override {
    Widgets().Popups.clear();
    StyledTest::TearDown();
  }
};

TEST_F(PopupBoxTest, TheFormatBoxOffersItsItemsAndReportsTheChoice) {
  auto* B = Make<TpxPopupBox>(120, 21);
  B->SetBounds(10, 50, 120, 21);
  Scene.ScreenOrigin = TPoint{200, 100};
  for (const char16_t* S : {u"Mac OS X Icon", u"Windows Icon", u"PNG Image"}) B->Items()->Add(S);
  B->SetItemIndex(0);
  int Changes = 0;
  B->OnChange = [&](TObject* S) {
    EXPECT_EQ(S, B);
    ++Changes;
  };
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  B->Click();
  EXPECT_EQ(Clicks, 1);
  ASSERT_EQ(Widgets().Popups.size(), 1u);
  TPopupMenu* M = Widgets().Popups[0].Menu;
  // Centred on the box: 21 / 2 - 3 x 20 / 2 = -19.5, truncated to -19.
  EXPECT_EQ(Widgets().Popups[0].Pos.X, 210);
  EXPECT_EQ(Widgets().Popups[0].Pos.Y, 100 + 50 - 19);
  ASSERT_EQ(M->Items()->Count(), 3);
  EXPECT_TRUE(M->Items()->Items(0)->Checked());
  EXPECT_FALSE(M->Items()->Items(2)->Checked());
  EXPECT_EQ(M->Items()->Items(2)->Caption(), "PNG Image");
  M->Items()->Items(2)->Click();
  EXPECT_EQ(B->GetText(), u"PNG Image");
  EXPECT_EQ(B->ItemIndex(), 2);
  EXPECT_EQ(Changes, 1);
  B->Click();
  Widgets().Popups.back().Menu->Items()->Items(2)->Click();
  EXPECT_EQ(Changes, 1);
  // The menu is built again at every opening.
  EXPECT_EQ(M->Items()->Count(), 3);
  EXPECT_TRUE(M->Items()->Items(2)->Checked());
}

TEST_F(PopupBoxTest, TheCaptionChangesOnlyWithTheIndex) {
  auto* B = Make<TpxPopupBox>();
  B->Items()->SetTextStr(u"a & b\nc");
  B->SetItemIndex(0);
  B->SetItemIndex(-1);
  EXPECT_EQ(B->GetText(), u"a & b");
  B->Items()->SetTextStr(u"x\ny");
  EXPECT_EQ(B->GetText(), u"a & b");
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  // An index past the items selects nothing and changes nothing.
  B->SetItemIndex(2);
  EXPECT_EQ(B->ItemIndex(), -1);
  EXPECT_EQ(Changes, 0);
  B->SetData(TVariant(std::u16string(u"y")));
  EXPECT_EQ(B->ItemIndex(), 1);
  EXPECT_EQ(B->GetData().AsWString(), u"y");
  // An ampersand of an entry is no access key in the menu.
  B->Items()->SetTextStr(u"a & b");
  B->DoPopup();
  EXPECT_EQ(B->PopupMenu()->Items()->Items(0)->Caption(), "a && b");
  EXPECT_FLOAT_EQ(B->Height(), 21);
}

}  // namespace
