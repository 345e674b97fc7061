// Physics and particles: one frame of 1,000 dynamic boxes falling onto a floor and piling up (their
// matrices read back, a 1/60 s step), and one frame of 10,000 particles (update, then the quads drawn
// through the Direct3D canvas of a 1024 x 1024 bitmap, read-back included; and the same without a
// device, the CPU work alone). Freeing trees, and a shown subtree of a scene window with the paint
// that follows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/free_tree.h"
#include "bench/scene_form3d.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/modules.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/newton_intf.h"
#include "scene3d/objects3d.h"
#include "scene3d/physics_newton.h"
#include "scene3d/scene3d_module.h"
#include "scene3d/shapes3d.h"
#include "tests/scene3d/fake_scene3d.h"
#include "tests/scene3d/recording_canvas3d.h"

namespace {

// A floor and a 10 x 10 x 10 block of unit boxes above it, 0.5 apart: they fall for about a second,
// land and pile up. Every iteration is one real-time frame without drawing: the boxes read their
// bodies back, then the world takes a 1/60 s step. The block is rebuilt every 240 frames.
void PhysicsBoxes(benchmark::State& State) {
  SetNewtonLibraryFolderForTests(PICTAVO_NEWTON_DIR);
  DefaultPhysicsClass = PhysicsClassOf3D<TolNewtonPhysics>();
  constexpr int Side = 10, StepsPerDrop = 240;
  auto Build = [] {
    auto Scene = std::make_unique<TFakeScene3D>();
    auto Add = [&](TolPoint At, TolPoint Size, bool Dynamic) {
      auto* Box = Scene->Add(Create<TolCube>(nullptr));
      Box->SetWidth(Size.X);
      Box->SetHeight(Size.Y);
      Box->SetDepth(Size.Z);
      Box->Position()->SetPoint(At);
      if (Dynamic)
        Box->SetDynamic(true);
      else
        Box->SetCollider(true);
    };
    Add({0, 0, -0.5f}, {100, 100, 1}, false);
    for (int X = 0; X < Side; ++X)
      for (int Y = 0; Y < Side; ++Y)
        for (int Z = 0; Z < Side; ++Z)
          Add({float(X) * 1.5f - 7, float(Y) * 1.5f - 7, 2 + float(Z) * 1.5f}, {1, 1, 1}, true);
    return Scene;
  };
  auto Scene = Build();
  if (!static_cast<TolNewtonPhysics*>(Scene->Physics())->LibraryLoaded()) {
    State.SkipWithError("no physics library");
    return;
  }
  int Steps = 0;
  for (auto _ : State) {
    Scene->Tick(1.0f / 60);
    if (++Steps % StepsPerDrop == 0) {
      State.PauseTiming();
      Scene = Build();
      State.ResumeTiming();
    }
  }
  Scene.reset();
  DefaultPhysicsClass = nullptr;
  State.counters["bodies"] = Side * Side * Side;
}
BENCHMARK(PhysicsBoxes)->Unit(benchmark::kMillisecond)->Iterations(2400);

// 10,000 particles in flight (rate 0: no new ones), a frame each: update and draw.
void ParticleFrame(benchmark::State& State, TolCanvas* Canvas) {
  constexpr int Count = 10000;
  // The emitter's animation asks for the shared timer, which needs a loop; the frames here are
  // driven by hand.
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope(&Loop);
  TFakeScene3D Scene(Canvas);
  auto* Camera = Scene.Add(Create<TolCamera>(nullptr));
  Scene.Camera = Camera;
  auto* E = Scene.Add(Create<TolParticleEmitter>(nullptr));
  E->Animation()->Stop();
  E->SetParticlePerSecond(-1);
  E->SetLifeTime(1000);
  E->SetSpinEnd(90);
  E->SetTangentVelMax(2);
  E->PositionDispersion()->SetPoint(MakePoint3D(2, 2, 2));
  E->Emit(Count);
  for (auto _ : State) {
    E->Update(1.0f / 60);
    Scene.Render();
  }
  State.counters["particles"] = E->ParticleList()->Count();
  FreeAnimationTimer3D();
}

void ParticlesDrawn(benchmark::State& State) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    State.SkipWithError("no EGL display");
    StopModules();
    return;
  }
  TolBitmap* Bitmap = Create<TolBitmap>(1024, 1024);
  ParticleFrame(State, Bitmap->GetCanvas());
  Free(Bitmap);
  StopModules();
}
BENCHMARK(ParticlesDrawn)->Unit(benchmark::kMillisecond);

void ParticlesWithoutDevice(benchmark::State& State) {
  TolCanvas* Canvas = CanvasClassOf3D<TRecordingCanvas3D>()->CreateFromWindow(nullptr, 1024, 1024, false, olLowQuality);
  ParticleFrame(State, Canvas);
  Free(Canvas);
}
BENCHMARK(ParticlesWithoutDevice)->Unit(benchmark::kMillisecond);

// Freeing a dummy with dummy children (bench/free_tree.h).
BENCHMARK_TEMPLATE(FreeTree, TolDummy)->Name("FreeTree3D")->Apply(FreeTreeArgs);

// A scene window shown on the display-free back end, its canvas one that records the frame: a root dummy
// holds a group of Count cubes, drawn once. Timed: freeing the group, and the paint that follows.
void FreeShownSubtree(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  StartModule(Scene3DModule);
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope(&Loop);
  const TolCanvasClass* Saved = std::exchange(DefaultCanvasClass3D, CanvasClassOf3D<TRecordingCanvas3D>());
  auto Settle = [&Loop] {
    while (Loop.ProcessMessages()) {
    }
  };
  const auto [Form, Scene, Root] = MakeSceneForm3D(400, 300);
  Form->Show();
  Settle();
  THeadlessWindow* Win = static_cast<THeadlessWidgetSet&>(WidgetSet()).WindowOf(Scene);
  for (auto _ : State) {
    State.PauseTiming();
    Scene->DisableUpdate();
    auto* Group = Create<TolDummy>(nullptr);
    Group->DisableAlign();
    for (int I = 0; I < Count; ++I) Create<TolCube>(nullptr)->SetParent(Group);
    Group->EnableAlign();
    Group->SetParent(Root);
    Scene->EnableUpdate();
    Scene->Invalidate();
    Settle();
    static_cast<TRecordingCanvas3D*>(Scene->GetCanvas())->TakeLog();
    State.ResumeTiming();
    Free(Group);
    Settle();
  }
  State.counters["cubes"] = Count;
  State.counters["paint_rects"] = double(Win->LastPaintRects.size());
  Free(Form);
  Settle();
  DefaultCanvasClass3D = Saved;
  StopModules();
}
BENCHMARK(FreeShownSubtree)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("cubes")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
