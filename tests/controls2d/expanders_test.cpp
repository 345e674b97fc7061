// The expander on the default style: children go into its content, collapsing and expanding set the
// heights the two constants give, and the content height streams as "ContentSize".
#include "controls2d/expanders.h"

#include <string>

#include "engine2d/registry.h"
#include "host/streams.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class ExpanderTest : public StyledTest {};

TEST_F(ExpanderTest, ChildrenLiveInTheContentWhichCollapsingHides) {
  auto* E = Make<TpxExpander>(150, 100);
  auto* B = Create<TpxButton>(nullptr);
  B->SetParent(E);
  EXPECT_EQ(B->Parent(), E->Content());
  // The look and the header button stay the expander's own.
  EXPECT_EQ(E->Button()->Parent(), E);
  ASSERT_NE(E->StyleObject(), nullptr);
  EXPECT_EQ(E->StyleObject()->Parent(), E);
  EXPECT_FALSE(E->Button()->CanFocused());

  int Clicks = 0;
  E->OnClick = [&](TObject*) { ++Clicks; };
  E->Button()->Click();
  EXPECT_FALSE(E->IsExpanded());
  EXPECT_FALSE(E->Content()->Visible());
  EXPECT_FLOAT_EQ(E->Height(), 24);
  EXPECT_FALSE(B->IsParentedVisible());
  E->Button()->Click();
  EXPECT_TRUE(E->IsExpanded());
  EXPECT_TRUE(B->IsParentedVisible());
  EXPECT_EQ(Clicks, 0);  // the header's click is the button's, not the expander's
}

TEST_F(ExpanderTest, ADoubleToggleLosesOneFromTheTwoConstants) {
  auto* E = Make<TpxExpander>(150, 100);
  // The content sits under the 25 of top padding: 100 - 25.
  EXPECT_FLOAT_EQ(E->Content()->Position()->Y(), 25);
  EXPECT_FLOAT_EQ(E->Content()->Height(), 75);
  E->SetIsExpanded(false);
  EXPECT_FLOAT_EQ(E->Height(), 24);
  E->SetIsExpanded(true);
  // Expanding adds the content's 75 to the button's 24; the layout then gives the content 99 - 25.
  EXPECT_FLOAT_EQ(E->Height(), 99);
  EXPECT_FLOAT_EQ(E->Content()->Height(), 74);
  E->SetIsExpanded(true);  // unchanged: nothing moves
  EXPECT_FLOAT_EQ(E->Height(), 99);
}

TEST_F(ExpanderTest, StoredExpanderRestoresItsContentHeightAndState) {
  auto* E = Make<TpxExpander>(150, 100);
  E->Content()->SetHeight(60);
  E->SetIsExpanded(false);
  E->SetText(u"Details");
  TMemoryStream M;
  SaveObjectToText(E, M);
  const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
  EXPECT_NE(Saved.find("ContentSize = '60'"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("IsExpanded = False"), std::string::npos) << Saved;
  // The content and the button are not stored: they come with the expander.
  EXPECT_EQ(Saved.find("TpxExpanderButton"), std::string::npos) << Saved;

  TReadOnlyMemoryStream In(Saved.data(), static_cast<int64_t>(Saved.size()));
  auto* Back = As<TpxExpander>(LoadObjectFromText(nullptr, In));
  ASSERT_NE(Back, nullptr);
  Roots.push_back(Back);
  EXPECT_FLOAT_EQ(Back->Content()->Height(), 60);
  EXPECT_FALSE(Back->IsExpanded());
  EXPECT_EQ(Back->GetText(), u"Details");
  EXPECT_EQ(Back->Content()->GetChildrenCount(), 0);
}

}  // namespace

