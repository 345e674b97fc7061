// What a long modal run keeps of what is freed inside it. The style designer runs modally, opened from a
// delivery of the program's loop as a form designer's property grid opens it ("Edit..." on a style's
// Resource), and while it is open a user adds and frees N objects, one a turn of the designer's loop (each
// turn frees the object the turn before added, then adds one): 2D objects in the designer's design scene,
// 3D objects in a 3D scene of the designed form. What those frees leave waits until the run, and the
// delivery that opened it, have returned.
//
// Counters, from the C library's bytes in use (mallinfo2, arena and mapped blocks): held_bytes, what the
// run holds when it ends over what stays once the delivery returned, less what a run that adds nothing
// holds (the designer itself); held_per_object, that for each freed object. The time is the whole run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <functional>

#include "controls2d/buttons.h"
#include "designers/designers_module.h"
#include "designers/style_designer.h"
#include "engine2d/resources.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "scene3d/scene3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"
#include "tests/recording_designer.h"

void RegisterProgramResources();  // generated with the program's resources

namespace {

THeadlessEventLoop* Loop = nullptr;

size_t BytesInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

void Settle() {
  while (Loop->PostedCount() > 0) Loop->ProcessMessages();
}

// The form in the form designer: a 3D scene over its client area, and the style the designer edits.
struct TDesignedForm {
  TForm* Form = nullptr;
  TolScene* Scene3D = DesignedScene<TolScene>(Form, TRect{0, 0, 400, 300});
  TpxResources* Style = Create<TpxResources>(Form);
  ~TDesignedForm() {
    Free(Form);
    Settle();
  }
};

// One object of a kind the user adds, in the place it goes.
using TAddOne = TComponent* (*)(TDesignedForm& W, TpxStyleDesigner& D);

template <class T>
TComponent* Add2D(TDesignedForm&, TpxStyleDesigner& D) {
  auto* O = Create<T>(nullptr);
  O->SetBounds(10, 10, 80, 30);
  O->SetParent(D.StyleRoot());
  return O;
}

template <class T>
TComponent* Add3D(TDesignedForm& W, TpxStyleDesigner&) {
  auto* O = Create<T>(nullptr);
  W.Scene3D->AddObject(O);
  return O;
}

// One modal run in which N objects are added and freed; the bytes the run holds when it ends over those
// that stay once the delivery that opened it has returned.
size_t HeldByRun(TDesignedForm& W, int N, TAddOne AddOne) {
  size_t AtEnd = 0;
  int Added = 0;
  TComponent* Last = nullptr;
  std::function<void()> UserTurn = [&] {
    TpxStyleDesigner* D = OpenStyleDesigner();
    Free(Last);
    Last = nullptr;
    if (Added == N) {
      D->SetModalResult(mrCancel);
      return;
    }
    Last = AddOne(W, *D);
    ++Added;
    Loop->Post(UserTurn);
  };
  // The property grid's "Edit...": a delivery of the program's loop that runs the designer.
  Loop->Post([&] {
    Loop->Post(UserTurn);
    EditStyleResources(W.Style);
    AtEnd = BytesInUse();
  });
  Settle();
  const size_t After = BytesInUse();
  return AtEnd > After ? AtEnd - After : 0;
}

void ModalRunHolds(benchmark::State& State, TAddOne AddOne) {
  const int N = static_cast<int>(State.range(0));
  TDesignedForm W;
  // The first run makes what the designer keeps for good (its form text, the default style read).
  HeldByRun(W, 1, AddOne);
  const double Designer = static_cast<double>(HeldByRun(W, 0, AddOne));
  double Held = 0;
  for (auto _ : State) Held = static_cast<double>(HeldByRun(W, N, AddOne)) - Designer;
  State.counters["held_bytes"] = Held;
  State.counters["held_per_object"] = Held / N;
  State.counters["designer_bytes"] = Designer;
}

void ModalRunArgs(benchmark::internal::Benchmark* B) {
  B->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(ModalRunHolds, Rectangle2D, &Add2D<TpxRectangle>)->Apply(ModalRunArgs);
BENCHMARK_CAPTURE(ModalRunHolds, Button2D, &Add2D<TpxButton>)->Apply(ModalRunArgs);
BENCHMARK_CAPTURE(ModalRunHolds, Cube3D, &Add3D<TolCube>)->Apply(ModalRunArgs);
BENCHMARK_CAPTURE(ModalRunHolds, Sphere3D, &Add3D<TolSphere>)->Apply(ModalRunArgs);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  THeadlessEventLoop L;
  TEventLoopScope Scope(&L);
  Loop = &L;
  RegisterProgramResources();
  StartModule(ResourcesModule);
  StartModule(DesignersModule);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopModules();
  return 0;
}
