// Windows left alone: a 2D form with a button, a borderless 2D form whose scene is transparent, a 3D
// window, a borderless 3D window whose scene is transparent and each design-time editor, opened as a user
// of the libraries opens them, shown, painted and then left ten seconds in the program's blocking loop
// with no input. Per window: the frames drawn (the window layer's paints), the most of them one
// animation tick brought, the process's CPU time (every thread), its voluntary context switches and the
// loop's wake-ups, over the ten seconds and per second. The material designer animates two objects by
// its form text; every other window has nothing to draw. Needs a display (run under Xvfb).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "designers/designers_module.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "tests/left_alone.h"

namespace {

constexpr int SpanMs = 10000;

struct THost {
  std::unique_ptr<TGtkHost> Gtk;
  THost() {
    if (!GtkDisplayAvailable()) return;
    Gtk.reset(new TGtkHost());
    StartModule(ResourcesModule);
    StartModule(DesignersModule);
  }
  ~THost() {
    if (Gtk) StopModules();
  }
};

void LeftAlone(benchmark::State& State, const left_alone::TWindow& Window) {
  static THost Host;
  if (!Host.Gtk) {
    State.SkipWithError("no display");
    return;
  }
  left_alone::TFigures F;
  for (auto _ : State) Window.Open([&](TCustomForm* Form) { F = left_alone::ShowAndLeaveAlone(Form, SpanMs); });
  const double Seconds = SpanMs / 1000.0;
  State.counters["frames"] = double(F.Frames);
  State.counters["frames_per_s"] = double(F.Frames) / Seconds;
  State.counters["most_frames_in_a_tick"] = F.MostFramesInATick;
  State.counters["ticks"] = F.Ticks;
  State.counters["cpu_s"] = F.CpuSeconds;
  State.counters["cpu_s_per_s"] = F.CpuSeconds / Seconds;
  State.counters["switches"] = double(F.Switches);
  State.counters["wake_ups"] = F.WakeUps;
}

// One benchmark a window, named after it.
[[maybe_unused]] const bool Registered = [] {
  for (const left_alone::TWindow& W : left_alone::Windows)
    benchmark::RegisterBenchmark((std::string("LeftAlone/") + W.Name).c_str(), &LeftAlone, W)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  return true;
}();

}  // namespace
