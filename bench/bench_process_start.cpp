// From process start to the first picture on the display: the program, an empty GTK window of the same
// size (bench/empty_window.c) as the floor that GTK and the display set, the same window without GDK's
// OpenGL probe (as the program opens the display: the fair floor), and the program with each choice of
// its start plan switched off alone (bench/start_variant.cpp), started in turn in the same run, the
// order turning from round to round. All are watched from outside, through the X server: a window's
// map, and its first drawing (the first damage the server reports on it). For the program also the
// moment its previews show the model: the first drawing after which the preview panel holds a coloured
// pixel (the default model is a pink cube on grey panels). Beside the medians, the ratios to both
// floors, each plan choice's gain (what the start takes longer without it, as a share of the program's
// time) and the load average. Needs a display of its own (run under Xvfb): every top-level window
// mapped on it is taken as the started process's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/run_times.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// The program's preview panel: the right-aligned screen layer, this wide, below the tool bar.
constexpr int PreviewPanelWidth = 279;
constexpr int ToolBarHeight = 62;

// What one start showed, in ms from the spawn; 0 when it did not happen.
struct TStart {
  double Mapped = 0, Painted = 0, Previews = 0;
  int Width = 0, Height = 0;
};

class TWatcher {
 public:
  TWatcher() {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) return;
    int Error = 0;
    if (!XDamageQueryExtension(FDisplay, &FDamageEvent, &Error)) {
      XCloseDisplay(FDisplay);
      FDisplay = nullptr;
      return;
    }
    // Windows may go before a damage object is made for them or freed: such errors are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    FRoot = DefaultRootWindow(FDisplay);
    XSelectInput(FDisplay, FRoot, SubstructureNotifyMask);
    XSync(FDisplay, False);
  }
  ~TWatcher() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  bool Ok() const { return FDisplay != nullptr; }

  // Starts Argv with Env added to the environment, waits for its window's first drawing (and, with
  // Previews, for the model in the preview panel), then ends the process. False when that did not come
  // within a minute.
  bool Run(const std::vector<std::string>& Argv, const std::vector<std::string>& Env, bool Previews, TStart& Out) {
    Out = TStart{};
    Drain();
    std::vector<char*> Args;
    for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    std::vector<std::string> Vars = Env;
    for (char** E = environ; *E; ++E) Vars.emplace_back(*E);
    std::vector<char*> Envp;
    for (std::string& V : Vars) Envp.push_back(V.data());
    Envp.push_back(nullptr);
    const TClock::time_point Start = TClock::now(), Deadline = Start + std::chrono::seconds(60);
    pid_t Pid = 0;
    if (posix_spawn(&Pid, Args[0], nullptr, nullptr, Args.data(), Envp.data()) != 0) return false;
    std::map<Window, Damage> Damages;
    Window Main = 0;
    bool Done = false;
    while (!Done && TClock::now() < Deadline) {
      while (!Done && XPending(FDisplay)) {
        XEvent E;
        XNextEvent(FDisplay, &E);
        const TClock::time_point At = TClock::now();
        if (E.type == CreateNotify && E.xcreatewindow.parent == FRoot && !E.xcreatewindow.override_redirect) {
          // Made at once, before the window can draw: a window draws only once it is mapped.
          Damages[E.xcreatewindow.window] = XDamageCreate(FDisplay, E.xcreatewindow.window, XDamageReportRawRectangles);
        } else if (E.type == MapNotify && !Main && Damages.count(E.xmap.window)) {
          XWindowAttributes A;
          if (XGetWindowAttributes(FDisplay, E.xmap.window, &A) && A.width >= 200 && A.height >= 200) {
            Main = E.xmap.window;
            Out.Mapped = MsBetween(Start, At);
            Out.Width = A.width;
            Out.Height = A.height;
          }
        } else if (E.type == FDamageEvent + XDamageNotify) {
          const auto& D = reinterpret_cast<const XDamageNotifyEvent&>(E);
          if (!Main || D.drawable != Main) continue;
          if (Out.Painted == 0) Out.Painted = MsBetween(Start, At);
          const bool InPanel = D.area.x + D.area.width > Out.Width - PreviewPanelWidth;
          if (Previews && Out.Previews == 0 && InPanel && PanelShowsModel(Main, Out.Width, Out.Height))
            Out.Previews = MsBetween(Start, TClock::now());
          Done = !Previews || Out.Previews != 0;
        }
      }
      if (Done) break;
      pollfd P{ConnectionNumber(FDisplay), POLLIN, 0};
      poll(&P, 1, 20);
    }
    kill(Pid, SIGTERM);
    int Ended = 0;
    waitpid(Pid, &Ended, 0);
    for (const auto& [W, D] : Damages) XDamageDestroy(FDisplay, D);
    Drain();
    return Done;
  }

 private:
  // Events of windows that are gone.
  void Drain() {
    XSync(FDisplay, False);
    while (XPending(FDisplay)) {
      XEvent E;
      XNextEvent(FDisplay, &E);
    }
  }

  // A pixel of the preview panel whose channels differ by more than grey ones do.
  bool PanelShowsModel(Window W, int Width, int Height) {
    const int X = std::max(0, Width - PreviewPanelWidth), Y = std::min(ToolBarHeight, Height - 1);
    XImage* I = XGetImage(FDisplay, W, X, Y, unsigned(Width - X), unsigned(Height - Y), AllPlanes, ZPixmap);
    if (!I) return false;
    bool Coloured = false;
    for (int Row = 0; Row < I->height && !Coloured; ++Row)
      for (int Col = 0; Col < I->width && !Coloured; ++Col) {
        const unsigned long P = XGetPixel(I, Col, Row);
        const int R = int((P >> 16) & 0xFF), G = int((P >> 8) & 0xFF), B = int(P & 0xFF);
        Coloured = std::max({R, G, B}) - std::min({R, G, B}) > 60;
      }
    XDestroyImage(I);
    return Coloured;
  }

  Display* FDisplay = nullptr;
  Window FRoot = 0;
  int FDamageEvent = 0;
};

// What is started: the program or an empty window, with arguments and environment of its own.
struct TStarted {
  const char* Name;
  std::vector<std::string> Argv, Env;
  bool Program;  // else an empty window, at the program's size
};

const TStarted Starts[] = {
    {"program", {PICTAVO_PROGRAM}, {}, true},
    {"empty", {PICTAVO_EMPTY_WINDOW}, {}, false},
    {"empty_nogl", {PICTAVO_EMPTY_WINDOW}, {"GDK_GL=disable"}, false},
    {"not_beside_gtk", {PICTAVO_START_VARIANT, "--not-beside-gtk"}, {}, true},
    {"panels_not_ahead", {PICTAVO_START_VARIANT, "--panels-not-ahead"}, {}, true},
    {"wait_for_device", {PICTAVO_START_VARIANT, "--wait-for-device"}, {}, true},
};

// Rounds of one start each, the order turning by one from round to round so that none always follows
// another.
void ProcessStartToFirstPaint(benchmark::State& State) {
  static TWatcher Watcher;
  if (!Watcher.Ok()) {
    State.SkipWithError("no display with the damage extension");
    return;
  }
  double Load[3] = {};
  getloadavg(Load, 3);
  constexpr size_t N = std::size(Starts);
  std::vector<double> Mapped[N], Painted[N], Previews[N];
  std::string Width = "1082", Height = "695";
  size_t Round = 0;
  for (auto _ : State) {
    for (size_t K = 0; K < N; ++K) {
      const size_t I = (K + Round) % N;
      const TStarted& W = Starts[I];
      std::vector<std::string> Argv = W.Argv;
      if (!W.Program) {
        // The empty window takes the program's size as the display gave it.
        Argv.push_back(Width);
        Argv.push_back(Height);
      }
      TStart S;
      if (!Watcher.Run(Argv, W.Env, W.Program, S)) {
        const std::string Why = std::string(W.Name) + (W.Program ? " showed no previews" : " showed nothing");
        State.SkipWithError(Why.c_str());
        return;
      }
      Mapped[I].push_back(S.Mapped);
      Painted[I].push_back(S.Painted);
      Previews[I].push_back(S.Previews);
      if (W.Program) {
        Width = std::to_string(S.Width);
        Height = std::to_string(S.Height);
      }
    }
    ++Round;
  }
  for (size_t I = 0; I < N; ++I) {
    const std::string Name = Starts[I].Name;
    State.counters[Name + "_mapped_ms"] = Median(Mapped[I]);
    State.counters[Name + "_ms"] = Median(Painted[I]);
    if (Starts[I].Program) State.counters[Name + "_previews_ms"] = Median(Previews[I]);
    // A plan choice's gain: how much longer the first paint and the map take without it.
    if (Starts[I].Program && I > 0) {
      State.counters[Name + "_gain_paint"] = Median(Painted[I]) / Median(Painted[0]) - 1;
      State.counters[Name + "_gain_mapped"] = Median(Mapped[I]) / Median(Mapped[0]) - 1;
    }
  }
  State.counters["ratio"] = Median(Painted[1]) > 0 ? Median(Painted[0]) / Median(Painted[1]) : 0;
  State.counters["ratio_nogl"] = Median(Painted[2]) > 0 ? Median(Painted[0]) / Median(Painted[2]) : 0;
  State.counters["load1"] = Load[0];
  State.SetLabel("medians of " + std::to_string(Painted[0].size()) + " rounds, window " + Width + "x" + Height);
}

}  // namespace

BENCHMARK(ProcessStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
