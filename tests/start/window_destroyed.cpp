// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/start/window_destroyed.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

// Passed to posix_spawn so that the program gets the test's own environment.
extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// The window that WM_CLIENT_LEADER of W names; 0 when none.
Window LeaderOf(Display* D, Window W) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Items = 0, After = 0;
  unsigned char* Data = nullptr;
  Window Leader = 0;
  if (XGetWindowProperty(D, W, XInternAtom(D, "WM_CLIENT_LEADER", False), 0, 1, False, XA_WINDOW, &Type, &Format,
                         &Items, &After, &Data) == Success &&
      Data) {
    // Xlib hands format-32 data back as longs, so one Window read takes the whole item; any other
    // shape leaves 0.
    if (Format == 32 && Items == 1) Leader = *reinterpret_cast<Window*>(Data);
    XFree(Data);
  }
  return Leader;
}

}  // namespace

TDestroyedWindowRun DestroyMainWindowOf(const char* Program, int DelayMs, bool LeaderFirst, int EndMs) {
  TDestroyedWindowRun R;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return R;
  // The program's windows may go before this connection's requests about them.
  XErrorHandler Before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // Selected and synced before the spawn, so the program's first map cannot come before this
  // connection listens for it.
  XSelectInput(D, DefaultRootWindow(D), SubstructureNotifyMask);
  XSync(D, False);
  int Pipe[2];
  if (pipe(Pipe) != 0) {
    XCloseDisplay(D);
    return R;
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<char> Name(Program, Program + std::char_traits<char>::length(Program) + 1);
  char* Argv[] = {Name.data(), nullptr};
  pid_t Pid = 0;
  const bool Started = posix_spawn(&Pid, Program, &Actions, nullptr, Argv, environ) == 0;
  posix_spawn_file_actions_destroy(&Actions);
  // The parent must drop its write end: only then does the read return 0 once the program has
  // ended.
  close(Pipe[1]);
  Window Main = 0;
  TClock::time_point DestroyAt{}, Until = TClock::now() + std::chrono::minutes(1);
  bool Open = Started;  // the program's error output
  while (Open && TClock::now() < Until) {
    while (!Main && XPending(D)) {
      XEvent E;
      XNextEvent(D, &E);
      XWindowAttributes A;
      // The first map of 200 x 200 or more counts as the main window; with DelayMs 0, DestroyAt is
      // already due in this same pass.
      if (E.type == MapNotify && XGetWindowAttributes(D, E.xmap.window, &A) && A.width >= 200 && A.height >= 200) {
        Main = E.xmap.window;
        DestroyAt = TClock::now() + std::chrono::milliseconds(DelayMs);
      }
    }
    if (Main && !R.Destroyed && TClock::now() >= DestroyAt) {
      const Window Leader = LeaderOf(D, Main);
      if (LeaderFirst && Leader) {
        XDestroyWindow(D, Leader);
        // Synced first, so the leader is gone at the server before the main window's destroy is
        // sent.
        XSync(D, False);
      }
      XDestroyWindow(D, Main);
      XSync(D, False);
      R.Destroyed = true;
      // From here the program has EndMs to end (30000 gives it 30 s), in place of the minute.
      Until = TClock::now() + std::chrono::milliseconds(EndMs);
    }
    pollfd P[2] = {{Pipe[0], POLLIN, 0}, {ConnectionNumber(D), POLLIN, 0}};
    // The X connection is polled too, so a new event ends the 5 ms wait early; POLLHUP counts
    // because a closed pipe may report only that.
    if (poll(P, 2, 5) > 0 && (P[0].revents & (POLLIN | POLLHUP))) {
      char Buf[4096];
      const ssize_t N = read(Pipe[0], Buf, sizeof Buf);
      if (N > 0)
        R.Said.append(Buf, size_t(N));
      else
        Open = false;  // the program has ended
    }
  }
  close(Pipe[0]);
  if (Started) {
    int WaitStatus = 0;
    // A program that ends before its window is destroyed does not count as ended; in either case
    // waitpid reaps it.
    R.Ended = !Open && R.Destroyed;
    if (Open) kill(Pid, SIGKILL);
    waitpid(Pid, &WaitStatus, 0);
    if (R.Ended && WIFEXITED(WaitStatus)) R.ExitStatus = WEXITSTATUS(WaitStatus);
  }
  XSetErrorHandler(Before);
  XCloseDisplay(D);
  return R;
}
