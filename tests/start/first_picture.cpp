// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/start/first_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>

extern char** environ;

namespace {

std::vector<uint32_t> Picture(Display* D, Window W, int Width, int Height) {
  std::vector<uint32_t> P(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
  XImage* I = XGetImage(D, W, 0, 0, unsigned(Width), unsigned(Height), AllPlanes, ZPixmap);
  if (!I) return {};
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) P[size_t(Y) * size_t(Width) + size_t(X)] = uint32_t(XGetPixel(I, X, Y) & 0xFFFFFF);
  XDestroyImage(I);
  return P;
}

}  // namespace

TWindowPictures FirstAndSettledPictures(const char* Program, int SettleMs) {
  TWindowPictures R;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return R;
  int DamageEvent = 0, DamageError = 0;
  if (!XDamageQueryExtension(D, &DamageEvent, &DamageError)) {
    XCloseDisplay(D);
    return R;
  }
  // Windows of other programs may go before their damage object is made.
  XErrorHandler Before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window Root = DefaultRootWindow(D);
  // No hover look comes between the two pictures.
  XWarpPointer(D, None, Root, 0, 0, 0, 0, 0, 0);
  XSelectInput(D, Root, SubstructureNotifyMask);
  XSync(D, False);
  std::vector<char> Name(Program, Program + std::char_traits<char>::length(Program) + 1);
  char* Argv[] = {Name.data(), nullptr};
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Program, nullptr, nullptr, Argv, environ) == 0) {
    Window Main = 0;
    std::vector<Damage> Damages;
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (R.First.empty() && std::chrono::steady_clock::now() < End) {
      while (R.First.empty() && XPending(D)) {
        XEvent E;
        XNextEvent(D, &E);
        if (E.type == CreateNotify && E.xcreatewindow.parent == Root && !E.xcreatewindow.override_redirect) {
          Damages.push_back(XDamageCreate(D, E.xcreatewindow.window, XDamageReportRawRectangles));
        } else if (E.type == MapNotify && !Main) {
          XWindowAttributes A;
          if (XGetWindowAttributes(D, E.xmap.window, &A) && A.width >= 200 && A.height >= 200) {
            Main = E.xmap.window;
            R.Width = A.width;
            R.Height = A.height;
          }
        } else if (E.type == DamageEvent + XDamageNotify && Main &&
                   reinterpret_cast<const XDamageNotifyEvent&>(E).drawable == Main) {
          // A paint reaches the window as two drawings over all of it, the first leaving it black, and a
          // busy display may answer the read between them. Black all over is none of the program's
          // pictures yet: its background is light.
          std::vector<uint32_t> Shown = Picture(D, Main, R.Width, R.Height);
          if (std::any_of(Shown.begin(), Shown.end(), [](uint32_t V) { return V != 0; })) R.First = std::move(Shown);
        }
      }
      pollfd P{ConnectionNumber(D), POLLIN, 0};
      if (R.First.empty()) poll(&P, 1, 20);
    }
    if (!R.First.empty()) {
      const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettleMs);
      while (std::chrono::steady_clock::now() < Until) poll(nullptr, 0, 20);
      R.Settled = Picture(D, Main, R.Width, R.Height);
    }
    kill(Pid, SIGKILL);
    int Ended = 0;
    waitpid(Pid, &Ended, 0);
    for (Damage Dm : Damages) XDamageDestroy(D, Dm);
  }
  XSync(D, False);
  XSetErrorHandler(Before);
  XCloseDisplay(D);
  return R;
}
