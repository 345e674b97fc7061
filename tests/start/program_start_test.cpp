// The program itself, started as a user starts it, on the tests' display. A sanitizer's report in what it
// says fails the test that started it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/gtk/on_screen.h"
#include "tests/start/first_picture.h"
#include "tests/start/startup_id.h"
#include "tests/start/window_destroyed.h"

extern char** environ;

namespace {

// Whether a sanitizer reported a fault in what the program said.
bool SanitizerReported(const std::string& Said) {
  for (const char* Report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer", "runtime error:"})
    if (Said.find(Report) != std::string::npos) return true;
  return false;
}

struct TRun {
  std::string Said;  // the error output read
  int Status = -1;   // the exit status when the program ended by itself, else -1
};

// Starts the program with Extra added to the environment (ahead of the test's own, so it wins) and the
// variables named in Unset left out, and gathers its error output until Done holds for it (asked at least
// every half second), or until the program ends, or a minute passes; then ends it.
TRun RunProgram(const std::vector<std::string>& Extra, const std::function<bool(const std::string&)>& Done,
                const std::vector<std::string>& Unset = {}) {
  TRun Run;
  int Pipe[2];
  if (::pipe(Pipe) != 0) return Run;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<std::string> Env = Extra;
  for (char** E = environ; *E; ++E) {
    const std::string Var = *E;
    if (std::ranges::none_of(Unset, [&](const std::string& N) { return Var.starts_with(N + "="); })) Env.push_back(Var);
  }
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  char Program[] = PICTAVO_PROGRAM;
  char* Argv[] = {Program, nullptr};
  pid_t Pid = 0;
  const int Err = ::posix_spawn(&Pid, Program, &Actions, nullptr, Argv, Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  bool Ended = false;
  const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Err == 0 && !Done(Run.Said) && std::chrono::steady_clock::now() < End) {
    pollfd P{Pipe[0], POLLIN, 0};
    if (::poll(&P, 1, 500) <= 0) continue;
    char Buf[4096];
    const ssize_t N = ::read(Pipe[0], Buf, sizeof Buf);
    if (N <= 0) {
      Ended = true;
      break;
    }
    Run.Said.append(Buf, size_t(N));
  }
  ::close(Pipe[0]);
  if (Err == 0) {
    int Status = 0;
    if (Ended) {
      ::waitpid(Pid, &Status, 0);
      if (WIFEXITED(Status)) Run.Status = WEXITSTATUS(Status);
    } else {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
    }
  }
  return Run;
}

// What the program says when it cannot show its window. Without a display it ends at once with 1. With
// no 3D driver to be had (the driver list names none) the window could show nothing: the program says
// why instead of showing an empty window.
TEST(ProgramStart, WhereTheWindowCannotShowTheProgramSaysWhy) {
  struct TCase {
    std::vector<std::string> Env;
    std::string Message;
    bool Ends;
  };
  const TCase Cases[] = {
      // A display number no server listens on; only the X back end is tried.
      {{"GDK_BACKEND=x11", "DISPLAY=:65000"}, "pictavo: no display to show the window on", true},
      {{"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"}, "No 3D device could be opened (OpenGL through EGL)",
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Env.back());
    const TRun Run = RunProgram(C.Env, [&](const std::string& Said) {
      return !C.Ends && Said.find(C.Message) != std::string::npos;
    });
    EXPECT_NE(Run.Said.find(C.Message), std::string::npos) << Run.Said;
    EXPECT_FALSE(SanitizerReported(Run.Said)) << Run.Said;
    if (C.Ends) {
      EXPECT_EQ(Run.Status, 1);
    }
  }
}

// A launcher's startup notification id reaches the display, which marks the program's windows with it
// (on their group's leader) for the launcher to tell that the program has started.
TEST(ProgramStart, TheLaunchersStartupIdMarksTheWindow) {
  const std::string Id = "pictavo-start-test_TIME0";
  bool Marked = false;
  const TRun Run = RunProgram({"DESKTOP_STARTUP_ID=" + Id}, [&](const std::string&) {
    Marked = WindowWithStartupIdShown(Id);
    return Marked;
  });
  EXPECT_TRUE(Marked) << Run.Said;
  EXPECT_FALSE(SanitizerReported(Run.Said)) << Run.Said;
}

// The window's first picture, read at the first drawing the display reports on it, shows the tool bar
// and the left panel as the window shows them once it has settled: the first paint takes the panels'
// pixels to the display by another way than later paints, and the 3D device, which draws them once it
// is there, blends their soft edges a level or two apart. That first picture is the window's own.
TEST(ProgramStart, TheFirstPictureShowsThePanelsAsTheSettledWindowDoes) {
  const TWindowPictures P = FirstAndSettledPictures(PICTAVO_PROGRAM, 3000);
  ASSERT_FALSE(P.First.empty()) << "the window showed nothing within a minute";
  ASSERT_EQ(P.Settled.size(), P.First.size());
  // The tool bar across the window, and the left panel below it.
  constexpr int ToolBarHeight = 62, PanelWidth = 256;
  int Differ = 0, Checked = 0;
  for (int Y = 0; Y < P.Height; ++Y)
    for (int X = 0; X < (Y < ToolBarHeight ? P.Width : PanelWidth); ++X, ++Checked) {
      const uint32_t A = P.First[size_t(Y) * P.Width + X], B = P.Settled[size_t(Y) * P.Width + X];
      for (int S : {0, 8, 16})
        if (std::abs(int((A >> S) & 0xFF) - int((B >> S) & 0xFF)) > 2) {
          ++Differ;
          break;
        }
    }
  EXPECT_EQ(Differ, 0) << "of " << Checked << " pixels of the tool bar and the left panel";
  // The tool bar's dark grey right of the middle, where an empty window would be light.
  const uint32_t Bar = P.First[size_t(ToolBarHeight / 2) * P.Width + P.Width / 2 + 200];
  EXPECT_LT(Bar & 0xFF, 0x80u) << std::hex << Bar;
}

// Another program destroys the window: at its map (the 3D device is still opening then), once it has
// shown a while, or after destroying GDK's hidden group leader first (which bears the program's name, so
// that xdotool's search by name finds it first; the window stays meanwhile). The program ends by itself,
// with status 0, having said nothing: no GLib or GTK warning, no X error, no sanitizer report.
TEST(ProgramStart, TheProgramEndsQuietlyWhenAnotherProgramDestroysItsWindow) {
  struct TCase {
    const char* Name;
    int DelayMs;
    bool LeaderFirst;
  } Cases[] = {{"at its map", 0, false}, {"a while after its map", 1500, false}, {"after its group leader", 300, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDestroyedWindowRun Run = DestroyMainWindowOf(PICTAVO_PROGRAM, C.DelayMs, C.LeaderFirst, 30000);
    ASSERT_TRUE(Run.Destroyed) << Run.Said;
    EXPECT_TRUE(Run.Ended) << Run.Said;
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Said;
    for (const char* Said : {"WARNING **", "CRITICAL **", "X Window System error"})
      EXPECT_EQ(Run.Said.find(Said), std::string::npos) << Run.Said;
    EXPECT_FALSE(SanitizerReported(Run.Said)) << Run.Said;
  }
}

// Where only a Wayland compositor runs (no X display named), the program starts, shows its window there
// and says nothing: no GDK or GTK warning. The Wayland lane of the test command runs this against the
// compositor it starts, which draws on the test display, so the test reads the window off that display.
TEST(ProgramOnWayland, ShowsItsWindowWhereOnlyAWaylandCompositorRuns) {
  if (!std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no Wayland compositor: the test command's Wayland lane has one";
  const TScreenPicture Before = GrabScreen();
  ASSERT_FALSE(Before.Px.empty()) << "the compositor's display cannot be read";
  // The area that changed from the empty desktop: the window, with the title bar and shadow GTK draws.
  TRect Changed;
  auto Shown = [&] {
    const TScreenPicture Now = GrabScreen();
    if (Now.W != Before.W || Now.H != Before.H) return false;
    Changed = TRect{Now.W, Now.H, 0, 0};
    for (int Y = 0; Y < Now.H; ++Y)
      for (int X = 0; X < Now.W; ++X)
        if (Now.At(X, Y) != Before.At(X, Y)) Changed = TRect{std::min(Changed.Left, X), std::min(Changed.Top, Y),
                                                             std::max(Changed.Right, X + 1), std::max(Changed.Bottom, Y + 1)};
    return Changed.Width() >= 1082 && Changed.Height() >= 695;
  };
  bool Seen = false;
  const TRun Run = RunProgram(
      {},
      [&](const std::string&) {
        // Half a second more for its first frames once it shows.
        if (Seen) KeepScreen(GrabScreen(), "program_on_wayland");
        if (Seen) return true;
        Seen = Shown();
        return false;
      },
      {"DISPLAY"});
  EXPECT_TRUE(Seen) << "no window showed within a minute: " << Run.Said;
  EXPECT_EQ(Run.Status, -1) << "the program ended by itself: " << Run.Said;
  for (const char* Said : {"WARNING **", "CRITICAL **"}) EXPECT_EQ(Run.Said.find(Said), std::string::npos) << Run.Said;
  EXPECT_FALSE(SanitizerReported(Run.Said)) << Run.Said;
}

}  // namespace
