// The leak check that the window tests, the soak and the sanitized program run at exit: what GTK, GDK and
// GLib keep for themselves is exempt, a leak of our own code is not, though every handler of a window runs
// under GTK's main loop with GTK's and GLib's frames beneath it on the stack.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "controls2d/buttons.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

// Out of line, so that the report names it.
[[gnu::noinline]] void LeakAnObjectAndAString() {
  TObject* Object = new TObject;
  auto* Text = new std::string(64, 'x');
  // Made for certain, then forgotten.
  asm volatile("" : : "r"(Object), "r"(Text) : "memory");
}

// A button of a real window whose click handler leaks, clicked with the X pointer in a process of its own,
// which then exits: its leak check must name the handler's leak. An exemption that reaches what runs
// under GTK's loop fails here, not after the next leak of ours went unseen.
TEST(LeakCheck, ALeakInAWindowsClickHandlerIsReported) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "no leak check in a build without the address sanitizer";
#endif
  REQUIRE_DISPLAY();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit status 3: the click never arrived.
  auto Leaked = [](int Status) {
    return !(WIFEXITED(Status) && (WEXITSTATUS(Status) == 0 || WEXITSTATUS(Status) == 3));
  };
  EXPECT_EXIT(
      {
        TSceneForm F("leaking click", TRect{120, 120, 120 + 200, 120 + 100});
        auto* Button = Create<TpxButton>(F.Form);
        Button->SetBounds(20, 20, 160, 40);
        Button->SetText(u"Leak");
        bool Clicked = false;
        Button->OnClick = [&](TObject*) {
          LeakAnObjectAndAString();
          Clicked = true;
        };
        F.Root->AddObject(Button);
        F.ShowAndWait();
        const TPoint At = F.Scene->ClientToScreen(TPoint{100, 40});
        std::exit(ClickAt({GTK_WIDGET(F.Toplevel()), At}) && PumpUntil([&] { return Clicked; }) ? 0 : 3);
      },
      Leaked, "LeakSanitizer: detected memory leaks.*LeakAnObjectAndAString");
}

}  // namespace
