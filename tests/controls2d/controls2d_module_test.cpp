// The 2D library's start-up: every registered class can be named in component text, and the categories
// list their classes newest first in the order of the start-up list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/registry.h"
#include "host/streams.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class ModuleTest : public StyledTest {};

TEST_F(ModuleTest, EveryRegisteredClassReadsBackFromComponentText) {
  ASSERT_FALSE(CategoryClasses().empty());
  for (const TpxCategoryClass& C : CategoryClasses()) {
    const std::string Text = "object " + C.Class->Name + "\nend\n";
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TpxObject* O = LoadObjectFromText(nullptr, S);
    ASSERT_NE(O, nullptr) << C.Class->Name;
    EXPECT_EQ(O->ClassName(), C.Class->Name);
    Free(O);
  }
}

TEST_F(ModuleTest, CategoriesListTheirClassesNewestFirst) {
  auto InCategory = [](const std::string& Category) {
    std::vector<std::string> Names;
    for (const TpxCategoryClass& C : CategoryClasses())
      if (C.Category == Category) Names.push_back(C.Class->Name);
    return Names;
  };
  // "Layout" gathers three steps of the list: the frame and the control base first, the panel, the layouts.
  EXPECT_EQ(InCategory("Layout"), (std::vector<std::string>{"TpxGrid", "TpxScrollBox", "TpxScaledLayout", "TpxLayout",
                                                            "TpxPanel", "TpxControl", "TpxFrame"}));
  EXPECT_EQ(InCategory("Items"), (std::vector<std::string>{"TpxImageListBoxItem", "TpxHudTabItem", "TpxTabItem",
                                                           "TpxTreeViewItem", "TpxListBoxItem"}));
  EXPECT_EQ(InCategory("Compound"),
            (std::vector<std::string>{"TpxCompoundPopupBox", "TpxCompoundNumberBox", "TpxCompoundTextBox",
                                      "TpxCompoundAngleBar", "TpxCompoundTrackBar"}));
  EXPECT_EQ(InCategory("Popup"), (std::vector<std::string>{"TpxMessagePopup", "TpxPopup"}));
  const std::vector<std::string> Hud = InCategory("HUD");
  EXPECT_EQ(Hud.front(), "TpxHudHorzImageListBox");
  EXPECT_EQ(Hud.back(), "TpxHudWindow");
}

}  // namespace
