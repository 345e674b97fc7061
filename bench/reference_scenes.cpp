// Scenes whose references draw other objects (tests/reference_scenes.h), read as a form reads them and drawn
// by the libraries' own back ends: 3D proxies through the OpenGL device into a bitmap, 2D visual brushes,
// effects and combo boxes through the drawing layer's canvas into a bitmap. Two kinds: scenes that are
// merely wide, whose every object must draw, and scenes whose references multiply what they draw with
// every level, which the budget of references cuts. Prints, for each, the text's size and for two frames
// or paints the draws (the device's meshes, or the rectangles filled), the draws the budget counted inside
// the walk's (an effect's image kept from an earlier paint counts the draws its making made), the draws
// refused and the time, with the budget as set and lifted, and whether the pictures are the same.
// Usage: reference_scenes [NAME...]   the scenes whose names start with one of NAME, or all
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "controls2d/controls2d_module.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "render3d/render3d_module.h"
#include "resources/resources.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/reference_scenes.h"
#include "tests/scope_guards.h"

namespace {

using TClock = std::chrono::steady_clock;
constexpr TDrawLimits Lifted{1 << 20, 1 << 30, 1 << 30};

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

struct TFrame {
  long Draws = 0;
  int Counted = 0;
  int Refused = 0;
  double Ms = 0;
};
struct TRun {
  TFrame Frames[2];
  std::vector<uint32_t> Picture;
};

// Two frames of the scene Text through a new bitmap of W x H, with the budget's limits Limits: seen by its
// camera Eye, or one at (0, -12, 0).
TRun Run3D(const std::string& Text, int W, int H, TDrawLimits Limits) {
  TRun R;
  TOwned<TolBitmap> Target(Create<TolBitmap>(W, H));
  TOwned<TolCamera> Camera(Create<TolCamera>(nullptr));
  Camera->Position()->SetPoint(MakePoint3D(0, -12, 0));
  TOwned<TComponent> Root(reference_scenes::ReadScene(Text));
  auto* V = As<TolVisualObject>(Root.get());
  auto* Eye = As<TolCamera>(Root->FindComponent("Eye"));
  TolCanvas* C = Target->GetCanvas();
  V->SetCanvas(C);
  C->DrawBudget().SetLimits(Limits);
  for (TFrame& F : R.Frames) {
    const uint64_t Before = C->DrawCount();
    const TClock::time_point Start = TClock::now();
    RenderFrame3D(C, {V}, Eye ? Eye : Camera.get(), false, 0, 0xFF303030);
    F.Ms = MillisecondsSince(Start);
    // One of the draws is the frame's clear.
    F.Draws = static_cast<long>(C->DrawCount() - Before) - 1;
    F.Counted = C->DrawBudget().Counted();
    F.Refused = C->DrawBudget().Refused();
  }
  R.Picture.assign(Target->Pixels(), Target->Pixels() + size_t(W) * size_t(H));
  return R;
}

// Two paints of the scene Text, whole, through a new bitmap of its root's size.
TRun Run2D(const std::string& Text, TDrawLimits Limits) {
  TRun R;
  const TScopedGlobal<const TpxCanvasClass*> Class{DefaultCanvasClass, CanvasClassOf<TFillCountingCanvas>()};
  TFakeScene Scene;
  TOwned<TComponent> Root(reference_scenes::ReadScene(Text));
  auto* V = As<TpxVisualObject>(Root.get());
  Scene.AddObject(V);
  // Looks first; the rebuild of a combo box's items that comes with its look clears its choice.
  V->ApplyStyle();
  for (TpxObject* O : V->Children())
    if (auto* Combo = As<TpxComboBox>(O)) Combo->SetItemIndex(0);
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(Trunc(V->Width()), Trunc(V->Height())));
  Scene.Canvas = Target->GetCanvas();
  Scene.Canvas->DrawBudget().SetLimits(Limits);
  for (TFrame& F : R.Frames) {
    TFillCountingCanvas::Fills = 0;
    const TClock::time_point Start = TClock::now();
    Scene.PaintRoot(V);
    F.Ms = MillisecondsSince(Start);
    F.Draws = TFillCountingCanvas::Fills;
    F.Counted = Scene.Canvas->DrawBudget().Counted();
    F.Refused = Scene.Canvas->DrawBudget().Refused();
  }
  R.Picture.assign(Target->Bits(), Target->Bits() + size_t(Target->Width()) * size_t(Target->Height()));
  Scene.RemoveObject(V);
  return R;
}

struct TScene {
  const char* Name;
  const char* What;
  std::function<std::string()> Text;
  std::function<TRun(const std::string&, TDrawLimits)> Run;
};

}  // namespace

int main(int argc, char** argv) {
  namespace rs = reference_scenes;
  auto In3D = [](int W, int H) {
    return [W, H](const std::string& T, TDrawLimits L) { return Run3D(T, W, H, L); };
  };
  const auto In2D = [](const std::string& T, TDrawLimits L) { return Run2D(T, L); };
  const std::vector<TScene> Scenes = {
      {"wide-proxies", "5,000 proxies of a cube side by side", [] { return rs::ProxyGrid(100, 50); }, In3D(1000, 500)},
      {"wide-cubes", "5,000 cubes side by side (no proxies)", [] { return rs::ProxyGrid(100, 50, 0, true); },
       In3D(1000, 500)},
      {"wide-behind", "250 proxies behind the camera, 20 in view", [] { return rs::ProxyGrid(5, 4, 250); },
       In3D(400, 200)},
      {"wide-forest", "a forest of 100 trees of 50 leaves", [] { return rs::Forest(100, 50); }, In3D(1200, 600)},
      {"wide-house", "a house of 12 proxies of a window", [] { return rs::Town(2); }, In3D(400, 200)},
      {"wide-street-20", "a street of 20 proxies of the house", [] { return rs::Town(3, 20); }, In3D(1200, 600)},
      {"wide-street", "a street of 30 proxies of the house", [] { return rs::Town(3); }, In3D(1200, 600)},
      {"wide-city", "a city of 10 proxies of the street of 30", [] { return rs::Town(4); }, In3D(1200, 600)},
      {"wide-brush-street", "a street of 30 visual brushes of a house", [] { return rs::BrushStreet(30); }, In2D},
      {"wide-shadows", "1,000 rectangles with shadows", [] { return rs::EffectGrid(1000, 50, "TpxShadowEffect"); },
       In2D},
      {"wide-bevels", "300 rectangles with bevels", [] { return rs::EffectGrid(300, 20, "TpxBevelEffect"); }, In2D},
      {"wide-combos", "300 combo boxes", [] { return rs::ComboGrid(300, 10); }, In2D},
      {"many-proxies", "9 proxies inside their own source", [] { return rs::ProxiesInTheirSource(9); },
       In3D(400, 300)},
      {"many-proxy-levels", "proxies, 14 levels of two", [] { return rs::ProxyLevels(14); }, In3D(400, 300)},
      {"many-proxy-levels-walk", "proxies, 14 levels of two, all in the walk", [] { return rs::ProxyLevels(14, true); },
       In3D(400, 300)},
      {"many-brushes", "visual brushes, 9 levels of six", [] { return rs::BrushFan(9, 6); }, In2D},
      {"many-effects", "blur and bevel, 14 levels", [] { return rs::EffectLevels(14); }, In2D},
      {"many-effects-x10", "blur and bevel, 14 levels, ten side by side",
       [] { return rs::EffectLevelsSideBySide(14, 10); }, In2D},
      {"tower-400", "blur and bevel, 14 levels, 400 px",
       [] { return rs::EffectLevels(14, -1, rs::BlurAndBevel, 400); }, In2D},
      {"tower-800", "blur and bevel, 14 levels, 800 px",
       [] { return rs::EffectLevels(14, -1, rs::BlurAndBevel, 800); }, In2D},
      {"twins", "the same with twins, bench size", [] { return rs::EffectLevels(14, -1, rs::BlurAndBevel, 0, true); },
       In2D},
      {"twins-400", "the same with twins, 400 px",
       [] { return rs::EffectLevels(14, -1, rs::BlurAndBevel, 400, true); }, In2D},
      {"twins-800", "the same with twins, 800 px",
       [] { return rs::EffectLevels(14, -1, rs::BlurAndBevel, 800, true); }, In2D},
      {"nested-3", "shadow and glow, 3 levels", [] { return rs::EffectLevelsSideBySide(3, 1, rs::ShadowAndGlow); },
       In2D},
      {"nested-6", "shadow and glow, 6 levels", [] { return rs::EffectLevelsSideBySide(6, 1, rs::ShadowAndGlow); },
       In2D},
      {"nested-9", "shadow and glow, 9 levels", [] { return rs::EffectLevelsSideBySide(9, 1, rs::ShadowAndGlow); },
       In2D},
      {"nested-14", "shadow and glow, 14 levels", [] { return rs::EffectLevelsSideBySide(14, 1, rs::ShadowAndGlow); },
       In2D},
      {"nested-shadows-14", "shadow, 14 levels",
       [] { return rs::EffectLevelsSideBySide(14, 1, "object Shadow: TpxShadowEffect\nend\n"); }, In2D},
  };
  auto Chosen = [&](const char* Name) {
    if (argc < 2) return true;
    for (int I = 1; I < argc; ++I)
      if (std::strncmp(Name, argv[I], std::strlen(argv[I])) == 0) return true;
    return false;
  };

  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
  StartModule(Render3DModule);
  {
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    SceneHostCreated();
    std::printf("%-44s %9s | %-52s | %-52s | %s\n", "scene", "text",
                "as set: draws counted refused ms, two frames", "lifted: draws counted refused ms", "same picture");
    for (const TScene& S : Scenes) {
      if (!Chosen(S.Name)) continue;
      const std::string Text = S.Text();
      const TRun Set = S.Run(Text, DrawLimits), Free = S.Run(Text, Lifted);
      auto Cell = [](const TRun& R) {
        char B[120];
        std::snprintf(B, sizeof B, "%7ld %7d %5d %8.1f, %7ld %7d %8.1f", R.Frames[0].Draws, R.Frames[0].Counted,
                      R.Frames[0].Refused, R.Frames[0].Ms, R.Frames[1].Draws, R.Frames[1].Counted, R.Frames[1].Ms);
        return std::string(B);
      };
      std::printf("%-44s %6zu KB | %-52s | %-52s | %s\n", S.What, Text.size() / 1024, Cell(Set).c_str(),
                  Cell(Free).c_str(), Set.Picture == Free.Picture ? "yes" : "no");
      std::fflush(stdout);
    }
    SceneHostDestroyed();
  }
  StopModules();
  return 0;
}
