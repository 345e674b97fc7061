// The pointer's aims at the program's windows (tests/gtk/pointer.h) on a real display: an aim at a point
// that another window covers fails at once, naming the window there, and presses nothing; the window on
// top takes its click; a place on none of the program's windows is told apart from one on them.
#include <algorithm>
#include <string>

#include "tests/engine2d/probe_object.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

bool Pressed(const TProbe* P) {
  return std::any_of(P->Log.begin(), P->Log.end(), [](const std::string& L) { return L.starts_with("down"); });
}

TEST(Pointer, AnAimAtAPointAnotherWindowCoversFailsNamingItAndPressesNothing) {
  REQUIRE_DISPLAY();
  TSceneForm Under("under", TRect{60, 60, 60 + 300, 60 + 200});
  auto* A = Under.Add<TProbe>(0, 0, 300, 200, "#FFE04040");
  Under.ShowAndWait();
  // Shown later, on top, over the lower right of the first.
  TSceneForm Over("over", TRect{200, 140, 200 + 200, 140 + 150});
  auto* B = Over.Add<TProbe>(0, 0, 200, 150, "#FF40E040");
  Over.ShowAndWait();
  const TPoint Covered = Over.Scene->ClientToScreen(TPoint{40, 30});
  ASSERT_LT(Covered.X, Under.Scene->ClientToScreen(TPoint{300, 0}).X);
  ASSERT_LT(Covered.Y, Under.Scene->ClientToScreen(TPoint{0, 200}).Y);

  const ::testing::AssertionResult Missed = ClickAt({GTK_WIDGET(Under.Toplevel()), Covered});
  EXPECT_FALSE(Missed);
  EXPECT_NE(std::string(Missed.message()).find("it is at (" + std::to_string(Covered.X) + ", " +
                                                std::to_string(Covered.Y) + ") of the window \"over\""),
            std::string::npos)
      << Missed.message();
  EXPECT_FALSE(Pressed(A) || Pressed(B)) << "a click that cannot land is not given";

  ASSERT_TRUE(ClickAt({GTK_WIDGET(Over.Toplevel()), Covered}));
  EXPECT_TRUE(B->Saw("down 40,30"));
  EXPECT_FALSE(Pressed(A));

  EXPECT_FALSE(PointerTo({nullptr, Covered}));
  const TPoint Bare = Over.Scene->ClientToScreen(TPoint{230, 170});
  EXPECT_TRUE(PointerTo({nullptr, Bare}));
}

}  // namespace
