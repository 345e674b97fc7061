// Windows left alone draw nothing: a 2D form with a button, a borderless 2D form whose scene is
// transparent, a 3D window and its transparent kin, and every design-time editor, opened as a user of
// the libraries opens them, shown, painted and then left in the program's blocking loop with the pointer
// away from them. The material designer, which turns two objects by its form text's looping animations,
// draws at most one frame for each tick of its clock. Frames are counted, not timed.
#include <algorithm>
#include <string>
#include <vector>

#include "designers/designers_module.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/scene_form.h"
#include "tests/left_alone.h"

namespace {

TEST(LeftAloneWindow, DrawsNothingOrOneFrameForEachTick) {
  REQUIRE_DISPLAY();
  StartModule(ResourcesModule);
  StartModule(DesignersModule);
  // In the screen's far corner, the pointer hovers over none of them.
  ParkPointer();
  for (const left_alone::TWindow& W : left_alone::Windows) {
    SCOPED_TRACE(W.Name);
    left_alone::TFigures F;
    std::vector<uint32_t> Shown;
    W.Open([&](TCustomForm* Form) {
      F = left_alone::ShowAndLeaveAlone(Form, 2000);
      Shown = Screenshot(Form->ClientToScreen(TPoint{0, 0}), Form->ClientWidth(), Form->ClientHeight(),
                         std::string("left_alone_") + W.Name);
    });
    // What it drew last still shows: a window that never drew would draw 0 frames too.
    ASSERT_FALSE(Shown.empty());
    EXPECT_TRUE(std::any_of(Shown.begin(), Shown.end(), [&](uint32_t C) { return C != Shown.front(); }));
    if (W.Animated) {
      EXPECT_GT(F.Frames, 0u) << "the animations are shown";
      EXPECT_LE(F.MostFramesInATick, 1);
    } else {
      EXPECT_EQ(F.Frames, 0u);
    }
  }
}

}  // namespace
