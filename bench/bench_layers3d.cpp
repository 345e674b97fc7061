// The main window's kind of frame, offscreen at 1082 x 695 on the software rasteriser: four GUI object
// layers holding 40 controls of the default style around a 2,000-face model. Measured: a frame in which
// every layer repaints its whole tree, a frame in which nothing changed, and a frame after the mouse
// entered one button (only that layer repaints, only the button's area).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "engine2d/control.h"
#include "render3d/canvas_directx.h"
#include "render3d/object_layer.h"
#include "resources/resources.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"

namespace {

// The offscreen target's size, which also places the four layers below.
constexpr int W = 1082, H = 695;

// Builds the scene once. Ready stays false when Direct3D9Object() gives nothing, and the
// benchmarks then skip. Every object is created with Owner.
struct TMainWindowFrame {
  TComponent* Owner = nullptr;
  TolBitmap* Target = nullptr;
  TolCamera* Camera = nullptr;
  TolDummy* Root = nullptr;
  std::vector<TolGUIObjectLayer*> Layers;
  // The first button created, which is the tool bar layer's first control.
  TpxButton* HoverButton = nullptr;
  bool Ready = false;

  TMainWindowFrame() {
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
    StartModule(PnLayer3DModule);
    // The modules are started before this check, so they stay started even when there is no
    // device.
    if (!Direct3D9Object()) return;
    Owner = Create<TComponent>(nullptr);
    Target = Create<TolBitmap>(W, H);
    Camera = Create<TolCamera>(Owner);
    Camera->Position()->SetPoint(MakePoint3D(0, -10, 0));
    Root = Create<TolDummy>(Owner);
    auto* Light = Create<TolLight>(Owner);
    Light->SetParent(Root);
    auto* Model = Create<TolSphere>(Owner);  // 2,000 faces of the converter's kind of model
    Model->SetParent(Root);
    Model->SetWidth(4);
    Model->SetHeight(4);
    Model->SetDepth(4);
    // Tool bar on top, panels left and right, status bar below: ten controls each.
    const TolRect Places[] = {{0, 0, W, 60}, {0, 60, 220, H - 30}, {W - 220, 60, W, H - 30}, {0, H - 30, W, H}};
    for (const TolRect& P : Places) {
      auto* L = Create<TolGUIObjectLayer>(Owner);
      L->SetParent(Root);
      L->SetWidth(P.Right - P.Left);
      L->SetHeight(P.Bottom - P.Top);
      // Each layer is centred on its rectangle: the tool bar {0, 0, 1082, 60} gives a layer of
      // 1082 x 60 at (541, 30).
      L->Position()->SetPoint(MakePoint3D((P.Left + P.Right) / 2, (P.Top + P.Bottom) / 2, 0));
      auto* Back = Create<TpxBackground>(Owner);
      L->AddObject(Back);
      // A layer wider than tall lays its controls left to right. The tool bar and status bar are
      // rows, and the side panels (220 x 605) are columns.
      const bool Row = P.Right - P.Left > P.Bottom - P.Top;
      for (int I = 0; I < 10; ++I) {
        TpxControl* C = nullptr;
        // I % 4 cycles through button, track bar, check box and label. Of the ten, I = 0, 4 and 8
        // make the three buttons, so each layer holds 3 buttons, 3 track bars, 2 check boxes and 2
        // labels.
        switch (I % 4) {
          case 0: {
            auto* B = Create<TpxButton>(Owner);
            B->SetText(u"Button");
            if (!HoverButton) HoverButton = B;
            C = B;
            break;
          }
          case 1: C = Create<TpxTrackBar>(Owner); break;
          case 2: C = Create<TpxCheckBox>(Owner); break;
          default: {
            auto* T = Create<TpxLabel>(Owner);
            T->SetText(u"Label text");
            C = T;
          }
        }
        // In a row the last control starts at 8 + 9 * 100 = 908 and ends at 1000, inside 1082.
        // Heights are capped at the layer's height less 8, which gives 22 in the 30-high status
        // bar.
        if (Row)
          C->SetBounds(8 + I * 100.0f, 4, 92, std::min(24.0f, P.Bottom - P.Top - 8));
        else
          C->SetBounds(8, 8 + I * 40.0f, 200, 28);
        Back->AddObject(C);
      }
      Layers.push_back(L);
    }
    Root->SetCanvas(Target->GetCanvas());
    Ready = true;
  }
  void Frame() {
    RenderFrame3D(Target->GetCanvas(), {Root}, Camera, true, 0xFF202020, 0xFF303030);
  }
};

// One frame shared by all three benchmarks, made on the first call and never deleted. Each
// benchmark starts from the update rects and hover state the previous one left.
TMainWindowFrame& Window() {
  static TMainWindowFrame* F = new TMainWindowFrame();
  return *F;
}

void BM_MainWindowFrameAllLayersRepaint(benchmark::State& State) {
  TMainWindowFrame& F = Window();
  if (!F.Ready) {
    State.SkipWithError("no device");
    return;
  }
  for (auto _ : State) {
    // A 65535 square covers every layer's whole area, so each layer repaints its whole tree.
    for (TolGUIObjectLayer* L : F.Layers) L->AddUpdateRect(TpxRect{0, 0, 65535, 65535});
    F.Frame();
  }
}
BENCHMARK(BM_MainWindowFrameAllLayersRepaint)->Unit(benchmark::kMillisecond);

void BM_MainWindowFrameNothingChanged(benchmark::State& State) {
  TMainWindowFrame& F = Window();
  if (!F.Ready) {
    State.SkipWithError("no device");
    return;
  }
  // This first frame is outside the timed loop and clears whatever is pending, so the loop times
  // frames with nothing to repaint.
  F.Frame();
  for (auto _ : State) F.Frame();
}
BENCHMARK(BM_MainWindowFrameNothingChanged)->Unit(benchmark::kMillisecond);

void BM_MainWindowFrameAfterHover(benchmark::State& State) {
  TMainWindowFrame& F = Window();
  if (!F.Ready) {
    State.SkipWithError("no device");
    return;
  }
  F.Frame();
  bool Over = false;
  int Pending = 0, Layers = 0;
  for (auto _ : State) {
    // Over flips each iteration, so enter and leave alternate and every frame follows a change of
    // hover state.
    Over = !Over;
    if (Over)
      F.HoverButton->MouseEnter();
    else
      F.HoverButton->MouseLeave();
    // The count is taken with timing paused. The counters report only the last iteration's values.
    State.PauseTiming();
    Pending = 0;
    Layers = 0;
    for (TolGUIObjectLayer* L : F.Layers) {
      Pending += L->GetUpdateRectsCount();
      // The bool adds as 0 or 1, so this counts the layers that have at least one pending rect.
      Layers += L->GetUpdateRectsCount() > 0;
    }
    State.ResumeTiming();
    F.Frame();
  }
  State.counters["layers_repainted"] = Layers;
  State.counters["pending_rects"] = Pending;
}
BENCHMARK(BM_MainWindowFrameAfterHover)->Unit(benchmark::kMillisecond);

}  // namespace
