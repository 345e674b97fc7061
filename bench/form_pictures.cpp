// Draws the main window's pictures (tool buttons, arrow, logo) with the 2D library and writes each as a
// PNG file; the main form's text carries them as its bitmaps' "PNG" data. Each picture is a small tree
// of 2D shapes in component text, drawn at its own pixel size so that its edges stay crisp.
// Usage: form_pictures OUTDIR
#include <cstdio>
#include <string>

#include "controls2d/controls2d_module.h"
#include "engine2d/bitmap.h"
#include "engine2d/registry.h"
#include "engine2d/visual_object.h"
#include "host/headless/headless_loop.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "resources/resources.h"
#include "tests/engine2d/fake_scene.h"

namespace {

// One picture to draw: Name is both its label in messages and its file name, so "load" becomes
// OUTDIR/load.png.
struct TPicture {
  const char* Name;
  // Pixel size of the bitmap the picture is drawn on; in every entry of Pictures the root
  // TpxLayout has the same Width and Height, so one unit of the text is one pixel.
  int Width, Height;
  // Component text read by LoadObjectFromText; its root must turn out to be a visual object, or
  // Draw gives up on this picture.
  const char* Text;
};

// Shapes: "path" fills (and strokes) SVG-like data given in the picture's own pixels.
constexpr TPicture Pictures[] = {
    {"load", 32, 32, R"(
object TpxLayout
  Width = 32
  Height = 32
  object TpxPath
    Position.Point = '(1.5,4.5)'
    Width = 27
    Height = 23
    Fill.Style = pnBrushGradient
    Fill.Gradient.Points = <item Color = '#FFE3A73C' Offset = 0 end item Color = '#FFC0801E' Offset = 1 end>
    Stroke.Color = '#FF7E5310'
    Data.Data = 'M0,2 Q0,0 2,0 L9,0 L11.5,3 L25,3 Q27,3 27,5 L27,23 L0,23 Z'
  end
  object TpxPath
    Position.Point = '(1.5,12.5)'
    Width = 30
    Height = 15
    Fill.Style = pnBrushGradient
    Fill.Gradient.Points = <item Color = '#FFFFE08A' Offset = 0 end item Color = '#FFF2B646' Offset = 1 end>
    Stroke.Color = '#FF8E6216'
    Data.Data = 'M6,0 L30,0 L24,15 L0,15 Z'
  end
end
)"},
    {"save", 32, 32, R"(
object TpxLayout
  Width = 32
  Height = 32
  object TpxPath
    Position.Point = '(2.5,2.5)'
    Width = 27
    Height = 27
    Fill.Style = pnBrushGradient
    Fill.Gradient.Points = <item Color = '#FF5C9CEB' Offset = 0 end item Color = '#FF2C63B5' Offset = 1 end>
    Stroke.Color = '#FF1A427E'
    Data.Data = 'M1.5,0 L22,0 L27,5 L27,25.5 Q27,27 25.5,27 L1.5,27 Q0,27 0,25.5 L0,1.5 Q0,0 1.5,0 Z'
  end
  object TpxRectangle
    Position.Point = '(8,3)'
    Width = 15
    Height = 9
    Fill.Color = '#FFDCE2EA'
    Stroke.Style = pnBrushNone
  end
  object TpxRectangle
    Position.Point = '(18,4)'
    Width = 3
    Height = 7
    Fill.Color = '#FF3A4A60'
    Stroke.Style = pnBrushNone
  end
  object TpxRectangle
    Position.Point = '(7,16)'
    Width = 18
    Height = 13
    Fill.Color = '#FFF7F7F7'
    Stroke.Style = pnBrushNone
    xRadius = 1
    yRadius = 1
  end
  object TpxRectangle
    Position.Point = '(9,19)'
    Width = 14
    Height = 1
    Fill.Color = '#FFB0B8C4'
    Stroke.Style = pnBrushNone
  end
  object TpxRectangle
    Position.Point = '(9,22)'
    Width = 14
    Height = 1
    Fill.Color = '#FFB0B8C4'
    Stroke.Style = pnBrushNone
  end
end
)"},
    {"about", 32, 32, R"(
object TpxLayout
  Width = 32
  Height = 32
  object TpxEllipse
    Position.Point = '(2.5,2.5)'
    Width = 27
    Height = 27
    Fill.Style = pnBrushGradient
    Fill.Gradient.Points = <item Color = '#FF6AB4FA' Offset = 0 end item Color = '#FF2B6FCB' Offset = 1 end>
    Stroke.Color = '#FF1B4F98'
  end
  object TpxEllipse
    Position.Point = '(14,7)'
    Width = 4
    Height = 4
    Fill.Color = '#FFFFFFFF'
    Stroke.Style = pnBrushNone
  end
  object TpxRectangle
    Position.Point = '(14,13)'
    Width = 4
    Height = 12
    Fill.Color = '#FFFFFFFF'
    Stroke.Style = pnBrushNone
    xRadius = 1
    yRadius = 1
  end
end
)"},
    {"manual", 32, 32, R"(
object TpxLayout
  Width = 32
  Height = 32
  object TpxPath
    Position.Point = '(4.5,3.5)'
    Width = 23
    Height = 25
    Fill.Style = pnBrushGradient
    Fill.Gradient.Points = <item Color = '#FF67C07A' Offset = 0 end item Color = '#FF2F8A45' Offset = 1 end>
    Stroke.Color = '#FF1F5E2E'
    Data.Data = 'M3,0 L23,0 L23,21 L3,21 Q1,21 1,23 Q1,25 3,25 L23,25 L3,25 Q0,25 0,22 L0,3 Q0,0 3,0 Z'
  end
  object TpxRectangle
    Position.Point = '(6,25)'
    Width = 21
    Height = 2
    Fill.Color = '#FFF2F2F2'
    Stroke.Style = pnBrushNone
  end
  object TpxRectangle
    Position.Point = '(10,8)'
    Width = 13
    Height = 5
    Fill.Color = '#FFEAF6EC'
    Stroke.Style = pnBrushNone
  end
end
)"},
    {"arrow", 64, 32, R"(
object TpxLayout
  Width = 64
  Height = 32
  object TpxPath
    Position.Point = '(6,5)'
    Width = 52
    Height = 22
    Fill.Color = '#FFFFFFFF'
    Stroke.Style = pnBrushNone
    Data.Data = 'M0,7 L34,7 L34,0 L52,11 L34,22 L34,15 L0,15 Z'
  end
end
)"},
    {"logo", 100, 100, R"(
object TpxLayout
  Width = 100
  Height = 100
  object TpxRectangle
    Position.Point = '(4.5,4.5)'
    Width = 91
    Height = 91
    Fill.Style = pnBrushGradient
    Fill.Gradient.Points = <item Color = '#FF575D67' Offset = 0 end item Color = '#FF2D3036' Offset = 1 end>
    Stroke.Color = '#FF1A1C20'
    xRadius = 18
    yRadius = 18
  end
  object TpxEllipse
    Position.Point = '(24,72)'
    Width = 52
    Height = 14
    Fill.Style = pnBrushGradient
    Fill.Gradient.Style = pnRadialGradient
    Fill.Gradient.Points = <item Color = '#90000000' Offset = 0 end item Color = '#00000000' Offset = 1 end>
    Stroke.Style = pnBrushNone
  end
  object TpxPath
    Position.Point = '(24,18)'
    Width = 52
    Height = 28
    Fill.Color = '#FFF9A9BB'
    Stroke.Style = pnBrushNone
    Data.Data = 'M26,0 L52,14 L26,28 L0,14 Z'
  end
  object TpxPath
    Position.Point = '(24,32)'
    Width = 26
    Height = 46
    Fill.Color = '#FFEE6F8C'
    Stroke.Style = pnBrushNone
    Data.Data = 'M0,0 L26,14 L26,46 L0,32 Z'
  end
  object TpxPath
    Position.Point = '(50,32)'
    Width = 26
    Height = 46
    Fill.Color = '#FFC44E6B'
    Stroke.Style = pnBrushNone
    Data.Data = 'M26,0 L0,14 L0,46 L26,32 Z'
  end
end
)"},
};

// Loads P.Text into an object tree, paints it onto a cleared bitmap of P.Width x P.Height through
// a fake scene, and writes the bitmap to Dir/Name.png; returns false only when the text does not
// give a visual object, and does not check the save.
bool Draw(const TPicture& P, const std::string& Dir) {
  // The string holds the text for as long as the stream S reads from it; it is declared first, so
  // it is destroyed last.
  const std::string Text = P.Text;
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  // The tree is owned here and freed when Draw returns, after Scene, which is declared later and
  // so destroyed earlier.
  TOwned<TpxObject> Tree(LoadObjectFromText(nullptr, S));
  // A text that fails to load and a root that is not a visual object both end here with false.
  auto* Root = Tree ? Tree->AsVisualObject() : nullptr;
  if (!Root) return false;
  TOwned<TpxBitmap> Bitmap(Create<TpxBitmap>(P.Width, P.Height));
  // Every pixel starts at zero, so whatever no shape covers keeps zero alpha in the PNG.
  Bitmap->Clear(0);
  TFakeScene Scene;
  // The canvas is set before the root joins the scene, so that the paint goes onto this bitmap.
  Scene.Canvas = Bitmap->GetCanvas();
  Scene.AddObject(Root);
  // BeforePaint, then the root's own Paint, then PaintChildren: the layout is drawn first and its
  // shapes over it, each child in the order the text lists it.
  Root->BeforePaint();
  Root->Paint();
  Root->PaintChildren();
  // The root leaves the scene before the scene and the tree are destroyed at the end of Draw.
  Scene.RemoveObject(Root);
  // A failed write is not reported; Draw still returns true.
  Bitmap->SaveToFile(Dir + "/" + P.Name + ".png");
  return true;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 if any picture fails to load, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: form_pictures OUTDIR\n");
    return 2;
  }
  // Both modules are started before any text is loaded, and they are stopped only after the event
  // loop's scope has closed.
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
  int Result = 0;
  {
    // The headless loop is made current only for the drawing, and it is torn down before
    // StopModules runs.
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    // Pictures are drawn in table order, and a failure does not stop the rest: each bad one is
    // named on stderr and only sets Result.
    for (const TPicture& P : Pictures)
      if (!Draw(P, argv[1])) {
        std::fprintf(stderr, "form_pictures: %s does not read as a 2D object\n", P.Name);
        Result = 1;
      }
  }
  StopModules();
  return Result;
}
