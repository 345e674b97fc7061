// How far the defaults' references draw (core/draw_budget.h): every template of the default 2D style in four
// states with the boxes that draw their items, each designer's form and the program's window
// (tests/default_pictures.h), drawn on the display-free loop. Prints, for each, the most draws that stood
// inside one another, the most made in one paint or frame, the most made inside one draw of a paint's
// walk, and the draws refused; given a folder, also writes each picture there as PNG, to look at.
// Usage: draw_reach [OUTDIR]
#include <algorithm>
#include <cstdio>
#include <string>

#include "converter/window/converter_module.h"
#include "designers/designers_module.h"
#include "engine2d/canvas_gdiplus.h"
#include "host/modules.h"
#include "render3d/canvas_directx.h"
#include "resources/resources.h"
#include "tests/default_pictures.h"

namespace {

struct TReach {
  int Deepest = 0, Draws = 0, Inside = 0, Refused = 0;
  void Keep(const TDrawBudget& B) {
    Deepest = std::max(Deepest, B.Deepest());
    Draws = std::max(Draws, B.Draws());
    Inside = std::max(Inside, B.MostInside());
    Refused += B.Refused();
  }
};
TReach Reach;

// Canvases that keep what each paint or frame through them reached, as it ends.
class TReachCanvas2D : public TpxCanvasGdiPlus {
  DECLARE_CLASS(TReachCanvas2D, TpxCanvasGdiPlus)
 public:
  using TpxCanvasGdiPlus::TpxCanvasGdiPlus;
  void EndScene() override {
    Reach.Keep(DrawBudget());
    TpxCanvasGdiPlus::EndScene();
  }
};

class TReachCanvas3D : public TolDirectXCanvas {
  DECLARE_CLASS(TReachCanvas3D, TolDirectXCanvas)
 public:
  using TolDirectXCanvas::TolDirectXCanvas;
  void EndScene() override {
    Reach.Keep(DrawBudget());
    TolDirectXCanvas::EndScene();
  }
};

template <class F>
void Measure(const char* What, const F& Draw, const char* OutDir) {
  Reach = {};
  for (const default_pictures::TPicture& P : Draw()) {
    if (!OutDir || P.Width <= 0) continue;
    const auto H = static_cast<int32_t>(P.Pixels.size() / size_t(P.Width));
    std::vector<uint32_t> Bits = P.Pixels;
    TOwned<TpxBitmap> B(Create<TpxBitmap>(P.Width, H, Bits.data()));
    std::string Name = P.What;
    std::replace(Name.begin(), Name.end(), ' ', '_');
    B->SaveToFile(std::string(OutDir) + "/" + Name + ".png");
  }
  std::printf("%-40s depth %d, draws %d, inside one %d, refused %d\n", What, Reach.Deepest, Reach.Draws, Reach.Inside,
              Reach.Refused);
}

}  // namespace

int main(int argc, char** argv) {
  const char* OutDir = argc > 1 ? argv[1] : nullptr;
  StartModule(ResourcesModule);
  StartModule(DesignersModule);
  StartModule(ConverterModule);
  {
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    Loop.SetAutoAdvance(true);
    const TpxCanvasClass* Was2D = std::exchange(DefaultCanvasClass, CanvasClassOf<TReachCanvas2D>());
    const TolCanvasClass* Was3D = std::exchange(DefaultCanvasClass3D, CanvasClassOf3D<TReachCanvas3D>());
    Measure("every template of the default 2D style", [&] { return default_pictures::StylePictures(Loop); }, OutDir);
    Measure("the designers' forms", [&] { return default_pictures::DesignerPictures(Loop); }, OutDir);
    Measure("the program's window", [&] { return default_pictures::MainWindowPictures(Loop); }, OutDir);
    DefaultCanvasClass = Was2D;
    DefaultCanvasClass3D = Was3D;
  }
  StopModules();
  return 0;
}
