// The 2D library's start-up: every registered class can be named in component text, and the categories
// list their classes newest first in the order of the start-up list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/registry.h"
#include "host/streams.h"
#include "tests/controls2d/style_fixture.h"

namespace {

// Adds nothing to StyledTest; it only gives these tests their own suite name while they share that
// fixture's setup and teardown.
class ModuleTest : public StyledTest {};

TEST_F(ModuleTest, EveryRegisteredClassReadsBackFromComponentText) {
  // Without this guard an empty registry would skip the loop below, and the test would pass while
  // checking nothing.
  ASSERT_FALSE(CategoryClasses().empty());
  for (const TpxCategoryClass& C : CategoryClasses()) {
    // The smallest component text for a class: for TpxPanel it is "object TpxPanel\nend\n", with
    // no properties, so only the class name has to resolve.
    const std::string Text = "object " + C.Class->Name + "\nend\n";
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TpxObject* O = LoadObjectFromText(nullptr, S);
    // The class name is streamed after the assertion, so a failure shows which registered class
    // could not be read back.
    ASSERT_NE(O, nullptr) << C.Class->Name;
    // Comparing the read object's class name with the registered name fails when a name leads to a
    // different class.
    EXPECT_EQ(O->ClassName(), C.Class->Name);
    // Each object is freed before the next class is read.
    Free(O);
  }
}

// Each category's classes as the start-up list names them, step after step; the registry puts every
// registration in front, so it lists them in the reverse order. The inspector joins "Design" with the
// designers' module.
TEST_F(ModuleTest, EachCategoryHoldsTheStartUpListsClassesNewestFirst) {
  // Each category with its classes in the order the start-up list registers them; the check below
  // reverses each list before comparing.
  const std::pair<const char*, std::vector<std::string>> StartUpOrder[] = {
      {"Layout", {"TpxFrame", "TpxControl", "TpxPanel", "TpxLayout", "TpxScaledLayout", "TpxScrollBox", "TpxGrid"}},
      {"Resources", {"TpxBrushObject"}},
      {"Animations",
       {"TpxColorAnimation", "TpxGradientAnimation", "TpxFloatAnimation", "TpxRectAnimation", "TpxBitmapAnimation",
        "TpxColorKeyAnimation", "TpxFloatKeyAnimation", "TpxPathAnimation"}},
      {"Effects",
       {"TpxShadowEffect", "TpxBlurEffect", "TpxGlowEffect", "TpxInnerGlowEffect", "TpxBevelEffect",
        "TpxReflectionEffect"}},
      {"Shapes",
       {"TpxLine", "TpxRectangle", "TpxBlurRectangle", "TpxRoundRect", "TpxBlurRoundRect", "TpxEllipse", "TpxText",
        "TpxPath", "TpxImage", "TpxPaintBox"}},
      {"Design", {"TpxSelection", "TpxSelectionPoint"}},
      {"Popup", {"TpxPopup", "TpxMessagePopup"}},
      {"Windows", {"TpxBackground", "TpxWindow", "TpxLayerWindow", "TpxSizeGrip", "TpxCloseButton"}},
      {"Controls",
       {"TpxLabel",         "TpxValueLabel",    "TpxButton",        "TpxBitmapButton",   "TpxPathButton",
        "TpxSpeedButton",   "TpxCheckBox",      "TpxRadioButton",   "TpxGroupBox",       "TpxProgressBar",
        "TpxTrack",         "TpxThumb",         "TpxScrollBar",     "TpxAniIndicator",   "TpxExpanderButton",
        "TpxExpander",      "TpxTrackBar",      "TpxToolButton",    "TpxToolPathButton", "TpxAngleButton",
        "TpxPopupBox",      "TpxSplitter",      "TpxStatusBar",     "TpxToolBar",        "TpxBitmapStateButton",
        "TpxListBox",       "TpxListBoxSelection", "TpxComboBox",   "TpxStringListBox",  "TpxStringComboBox",
        "TpxHorzListBox",   "TpxTreeView",      "TpxTextBox",       "TpxNumberBox",      "TpxMemo",
        "TpxTabControl"}},
      {"HUD",
       {"TpxHudPanel",         "TpxHudWindow",         "TpxHudButton",        "TpxHudSpeedButton",
        "TpxHudAngleButton",   "TpxHudTrack",          "TpxHudTrackBar",      "TpxHudScrollBar",
        "TpxHudPopupBox",      "TpxHudLabel",          "TpxHudCheckBox",      "TpxHudRadioButton",
        "TpxHudGroupBox",      "TpxHudCloseButton",    "TpxHudStatusBar",     "TpxHudSizeGrip",
        "TpxHudListBox",       "TpxHudHorzListBox",    "TpxHudComboBox",      "TpxHudStringListBox",
        "TpxHudStringComboBox", "TpxHudTextBox",       "TpxHudNumberBox",     "TpxHudMemo",
        "TpxHudTabControl",    "TpxHudImageListBox",   "TpxHudHorzImageListBox"}},
      {"Items", {"TpxListBoxItem", "TpxTreeViewItem", "TpxTabItem", "TpxHudTabItem", "TpxImageListBoxItem"}},
      {"Colors", {"TpxColorQuad", "TpxColorPicker", "TpxGradientEdit", "TpxColorBox"}},
      {"Ext. Controls", {"TpxIPhoneButton", "TpxImageListBox", "TpxHorzImageListBox", "TpxDropTarget"}},
      {"Math", {"TpxPlotGrid"}},
      {"Compound",
       {"TpxCompoundTrackBar", "TpxCompoundAngleBar", "TpxCompoundTextBox", "TpxCompoundNumberBox",
        "TpxCompoundPopupBox"}},
  };
  // Groups the registry by category and keeps the registry's order inside each one; operator[]
  // creates an empty vector the first time a category is seen.
  std::map<std::string, std::vector<std::string>> Listed;
  for (const TpxCategoryClass& C : CategoryClasses()) Listed[C.Category].push_back(C.Class->Name);
  size_t Total = 0;
  // Each table category is looked up with operator[], so a category the registry lacks is added as
  // an empty list and fails the comparison. It does not raise the category count beyond the table.
  for (const auto& [Category, Classes] : StartUpOrder) {
    // Puts the category's name in every failure message inside this loop.
    SCOPED_TRACE(Category);
    // Reversed order: the table's Design entry is {TpxSelection, TpxSelectionPoint}, so the
    // registry must list TpxSelectionPoint first and then TpxSelection.
    EXPECT_EQ(Listed[Category], std::vector<std::string>(Classes.rbegin(), Classes.rend()));
    // Total becomes the number of registrations the table expects.
    Total += Classes.size();
  }
  // Fixed counts for the two categories that are checked by count as well as by list: the HUD list
  // holds 27 names and Items holds 5. If a name is dropped from both the table and the registry,
  // these counts still fail.
  EXPECT_EQ(Listed["HUD"].size(), 27u);
  EXPECT_EQ(Listed["Items"].size(), 5u);
  // Every table category is already a key after the loop, so any extra key can only come from a
  // registry category that the table does not name.
  EXPECT_EQ(Listed.size(), std::size(StartUpOrder)) << "no category beyond the list";
  // The registry's entry count must equal the sum of the table's list sizes.
  EXPECT_EQ(CategoryClasses().size(), Total);
}

}  // namespace
