// Scenes whose references draw references (tests/reference_scenes.h), read as a form reads them and drawn
// by the libraries' own back ends: 3D proxies through the OpenGL device into a bitmap, 2D visual brushes
// and effects through the drawing layer's canvas into a bitmap. Prints the text's size, the draws of each
// frame or paint (the device's draws, or the rectangles filled) and its time.
// Usage: reference_scenes proxies K FRAMES           K proxies inside their own source
//        reference_scenes proxy-levels LEVELS FRAMES each level two proxies of the level below
//        reference_scenes brushes LEVELS K PAINTS    LEVELS objects, each K rectangles with a brush of the next
//        reference_scenes effects LEVELS PAINTS      LEVELS rectangles, each with a blur and a bevel
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "controls2d/controls2d_module.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/reference_scenes.h"

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// The drawing layer's canvas, counting the rectangles filled through every canvas of its class.
class TFillCountingCanvas : public TpxCanvasGdiPlus {
  DECLARE_CLASS(TFillCountingCanvas, TpxCanvasGdiPlus)
 public:
  using TpxCanvasGdiPlus::TpxCanvasGdiPlus;
  static inline long Fills = 0;
  void FillRect(const TpxRect& R, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                TpxCornerType CornerType) override {
    ++Fills;
    TpxCanvasGdiPlus::FillRect(R, XRadius, YRadius, Corners, Opacity, CornerType);
  }
};

void Report(const char* What, size_t Bytes, const char* Unit, int Frame, long Draws, double Ms) {
  std::printf("%s: text %zu bytes, %s %d: %ld draws, %.1f ms\n", What, Bytes, Unit, Frame, Draws, Ms);
}

int Run3D(const char* What, const std::string& Text, int Frames) {
  StartModule(Render3DModule);
  {
    TOwned<TolBitmap> Target(Create<TolBitmap>(400, 300));
    TOwned<TolCamera> Camera(Create<TolCamera>(nullptr));
    Camera->Position()->SetPoint(MakePoint3D(0, -12, 0));
    TOwned<TComponent> Root(reference_scenes::ReadScene(Text));
    auto* V = As<TolVisualObject>(Root.get());
    V->SetCanvas(Target->GetCanvas());
    TolCanvas* C = Target->GetCanvas();
    for (int F = 1; F <= Frames; ++F) {
      const uint64_t Before = C->DrawCount();
      const TClock::time_point Start = TClock::now();
      RenderFrame3D(C, {V}, Camera.get(), false, 0, 0xFF303030);
      // One of the draws is the frame's clear.
      Report(What, Text.size(), "frame", F, static_cast<long>(C->DrawCount() - Before) - 1, MillisecondsSince(Start));
    }
  }
  StopModules();
  return 0;
}

int Run2D(const char* What, const std::string& Text, int Paints) {
  StartModule(Controls2DModule);
  {
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    SceneHostCreated();
    const TpxCanvasClass* Was = std::exchange(DefaultCanvasClass, CanvasClassOf<TFillCountingCanvas>());
    {
      TOwned<TpxBitmap> Target(Create<TpxBitmap>(200, 200));
      TFakeScene Scene;
      Scene.Canvas = Target->GetCanvas();
      TOwned<TComponent> Root(reference_scenes::ReadScene(Text));
      auto* V = As<TpxVisualObject>(Root.get());
      Scene.AddObject(V);
      for (int P = 1; P <= Paints; ++P) {
        TFillCountingCanvas::Fills = 0;
        const TClock::time_point Start = TClock::now();
        Scene.PaintRoot(V);
        Report(What, Text.size(), "paint", P, TFillCountingCanvas::Fills, MillisecondsSince(Start));
      }
      Scene.RemoveObject(V);
    }
    DefaultCanvasClass = Was;
    SceneHostDestroyed();
  }
  StopModules();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Mode = argc > 1 ? argv[1] : "";
  auto Arg = [argc, argv](int I) { return argc > I ? std::atoi(argv[I]) : 1; };
  if (Mode == "proxies")
    return Run3D("proxies in their source", reference_scenes::ProxiesInTheirSource(Arg(2)), Arg(3));
  if (Mode == "proxy-levels") return Run3D("levels of proxies", reference_scenes::ProxyLevels(Arg(2)), Arg(3));
  if (Mode == "brushes") return Run2D("visual brushes", reference_scenes::BrushFan(Arg(2), Arg(3)), Arg(4));
  if (Mode == "effects") return Run2D("effects", reference_scenes::EffectLevels(Arg(2)), Arg(3));
  std::fprintf(stderr,
               "usage: reference_scenes proxies K FRAMES | proxy-levels LEVELS FRAMES | brushes LEVELS K PAINTS | "
               "effects LEVELS PAINTS\n");
  return 2;
}
