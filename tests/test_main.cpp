// The main of every test program. Between two tests only the test runner is on the stack: what a test's
// handlers freed outside the loop is destroyed there (host/delivery.h), so no test hands its frees to the
// next one or to the end of the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/delivery.h"

namespace {

class TDestroyDeferredAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { DestroyDeferred(); }
};

// The world a test program runs in, whoever starts it and from wherever: the same for the test command,
// ctest and a program run by hand. GTK and the tools the tests start (xdotool reads its arguments in the
// caller's locale) get a UTF-8 locale and GTK's own texts untranslated; GTK's records (recently used
// files, settings) and every cache go into a home of the program's own, removed at its end, so the
// account's stay as they were. Input goes through GTK's own input method, not the desktop's. Windows
// draw at scale 1, so that a point of a window is a pixel of the screen that the tests read and point at;
// the text scale is 1 unless PICTAVO_TEST_TEXT_SCALE asks for another (a run of the test command tries
// the program's windows at a larger text).
class TTestWorld {
 public:
  TTestWorld() {
    // A test program that a test starts (a death test's child) lives in its starter's world.
    if (const char* Made = std::getenv("PICTAVO_TEST_HOME"); Made && *Made) return;
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    setenv("GDK_SCALE", "1", 1);
    const char* TextScale = std::getenv("PICTAVO_TEST_TEXT_SCALE");
    setenv("GDK_DPI_SCALE", TextScale && *TextScale ? TextScale : "1", 1);
    const char* Tmp = std::getenv("TMPDIR");
    std::string Home = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/pictavo-test-home-XXXXXX";
    if (!mkdtemp(Home.data())) {
      std::perror("test home");
      std::exit(2);
    }
    FHome = Home;
    setenv("PICTAVO_TEST_HOME", Home.c_str(), 1);
    setenv("HOME", Home.c_str(), 1);
    for (const auto& [Name, Sub] : {std::pair{"XDG_CONFIG_HOME", "/.config"}, std::pair{"XDG_DATA_HOME", "/.local/share"},
                                    std::pair{"XDG_STATE_HOME", "/.local/state"}, std::pair{"XDG_CACHE_HOME", "/.cache"}})
      setenv(Name, (Home + Sub).c_str(), 1);
  }
  ~TTestWorld() {
    if (FHome.empty()) return;
    std::error_code Ignored;
    std::filesystem::remove_all(FHome, Ignored);
  }
  TTestWorld(const TTestWorld&) = delete;
  TTestWorld& operator=(const TTestWorld&) = delete;

 private:
  std::string FHome;
};

}  // namespace

int main(int argc, char** argv) {
  const TTestWorld World;
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TDestroyDeferredAfterEachTest);
  return RUN_ALL_TESTS();
}
