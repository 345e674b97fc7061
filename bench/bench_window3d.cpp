// The live view of the icon converter: a 1082 x 695 scene window holding a textured model of 2,000
// faces, one frame rendered and shown on the display per iteration; the same window repainted in four
// parts, one over the model and three beside it, as the window's frame after a change to the model and
// its previews; against them the same frame rendered offscreen into a bitmap (with its read-back)
// without being shown. Needs a display (run under Xvfb).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "bench/scene_form3d.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"

namespace {

constexpr int W = 1082, H = 695;

// A sphere of 25 x 40 quads: 2,000 faces, with texture coordinates.
void Sphere(TolMeshData& M) {
  constexpr float Pi = std::numbers::pi_v<float>;
  constexpr int Rows = 25, Columns = 40;
  for (int R = 0; R <= Rows; ++R) {
    const float Lat = -0.5f * Pi + Pi * float(R) / float(Rows);
    for (int C = 0; C <= Columns; ++C) {
      const float Lon = 2 * Pi * float(C) / float(Columns);
      const float X = std::cos(Lat) * std::cos(Lon), Y = std::cos(Lat) * std::sin(Lon), Z = std::sin(Lat);
      M.Vertices.push_back(MakeTexVertexNormal(X, Y, Z, X, Y, Z, float(C) / Columns, float(R) / Rows));
    }
  }
  auto I = [](int R, int C) { return uint16_t(R * (Columns + 1) + C); };
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Columns; ++C)
      M.Indices.insert(M.Indices.end(), {I(R, C), I(R, C + 1), I(R + 1, C), I(R + 1, C), I(R, C + 1), I(R + 1, C + 1)});
}

// The window, the model and its texture, made once for both benchmarks.
struct TLiveView {
  std::unique_ptr<TGtkHost> Host;
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolDummy* Root = nullptr;
  bool Ready = false;
  int Renders = 0;

  TLiveView() {
    if (!GtkDisplayAvailable()) return;
    Host.reset(new TGtkHost());
    StartModule(Render3DModule);
    if (!Direct3D9Object()) return;
    const TSceneForm3D Made = MakeSceneForm3D(W, H);
    Form = Made.Form;
    Scene = Made.Scene;
    Root = Made.Root;
    auto* Light = Create<TolLight>(Form);
    Light->SetParent(Root);
    Light->RotateAngle()->SetX(-60);
    auto* Texture = Create<TolBitmapObject>(Form);
    Texture->SetName("Checker");
    Texture->Bitmap()->SetSize(256, 256);
    for (int Y = 0; Y < 256; ++Y)
      for (int X = 0; X < 256; ++X) Texture->Bitmap()->Pixels()[Y * 256 + X] = ((X / 32 + Y / 32) & 1) ? 0xFFE0A040 : 0xFF3050A0;
    auto* Model = Create<TolMesh>(Form);
    Model->SetParent(Root);
    Sphere(*Model->Data());
    Model->SetWidth(6);
    Model->SetHeight(6);
    Model->SetDepth(6);
    Model->Material()->SetBitmap("Checker");
    Model->OnPaint = [this](TObject*, TolCanvas*) { ++Renders; };
    Form->Show();
    while (gtk_events_pending()) gtk_main_iteration();
    Ready = Scene->GetCanvas() != nullptr;
  }
  ~TLiveView() {
    Free(Form);
    StopModules();
  }
  // One frame drawn and shown now.
  void Frame() {
    Scene->Invalidate();
    Scene->Update();
    gdk_display_sync(gdk_display_get_default());
  }
  // One frame drawn and shown now in parts: the model's square in the middle and three rectangles down
  // the right side, where the window's previews lie.
  void FrameInParts() {
    const TRect Parts[] = {{W / 2 - 200, H / 2 - 200, W / 2 + 200, H / 2 + 200},
                           {W - 270, 70, W - 10, 155},
                           {W - 270, 165, W - 10, 330},
                           {W - 270, 335, W - 10, 625}};
    for (const TRect& R : Parts) Scene->InvalidateRect(R);
    Scene->Update();
    gdk_display_sync(gdk_display_get_default());
  }
};

TLiveView& View() {
  static TLiveView V;
  return V;
}

void LiveViewFrame(benchmark::State& State) {
  TLiveView& V = View();
  if (!V.Ready) {
    State.SkipWithError("no display or no EGL device");
    return;
  }
  const int Before = V.Renders;
  for (auto _ : State) V.Frame();
  // One frame per iteration, no more.
  State.counters["frames_per_iteration"] = double(V.Renders - Before) / double(State.iterations());
}

void LiveViewFrameInParts(benchmark::State& State) {
  TLiveView& V = View();
  if (!V.Ready) {
    State.SkipWithError("no display or no EGL device");
    return;
  }
  // The model shrunk into the middle part, as the converter's model sits in its view.
  V.Root->Scale()->SetPoint(MakePoint3D(0.3f, 0.3f, 0.3f));
  V.Frame();
  const int Before = V.Renders;
  for (auto _ : State) V.FrameInParts();
  State.counters["frames_per_iteration"] = double(V.Renders - Before) / double(State.iterations());
  V.Root->Scale()->SetPoint(MakePoint3D(1, 1, 1));
}

void OffscreenFrame(benchmark::State& State) {
  TLiveView& V = View();
  if (!V.Ready) {
    State.SkipWithError("no display or no EGL device");
    return;
  }
  TOwned<TolBitmap> Bitmap(Create<TolBitmap>(W, H));
  TolCanvas* C = Bitmap->GetCanvas();
  V.Root->SetCanvas(C);
  const std::vector<TolObject*> Roots{V.Root};
  for (auto _ : State) {
    RenderFrame3D(C, Roots, V.Scene->Camera(), true, V.Scene->AmbientColor(), V.Scene->FillColor());
    benchmark::DoNotOptimize(Bitmap->Pixels()[H / 2 * W + W / 2]);
  }
  V.Root->SetCanvas(nullptr);
}

}  // namespace

BENCHMARK(LiveViewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LiveViewFrameInParts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OffscreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
