// Images and paths: placement of the picture or path in each wrap mode, nine slices, the design-time
// frame, the path hit test and loading an image by value.
#include "engine2d/image_shapes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine2d/canvas_gdiplus.h"
#include "engine2d/filter_gdiplus.h"
#include "platform/gdiplus/text.h"
#include "recording_canvas.h"
#include "shape_paint_fixture.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

std::string F(float V) { return FloatToString(V); }

TpxPoint MapPoint(const TpxMatrix& M, float X, float Y) {
  const TpxVector V = VectorTransform(MakeVector(X, Y), M);
  return TpxPoint{V.X, V.Y};
}

class TPlaceCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TPlaceCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): placing matrices are not part of the logs compared here
  void SetMatrix(const TpxMatrix& M) override { TpxCanvas::SetMatrix(M); }
  void DrawBitmap(TpxBitmap* B, const TpxRect& S, const TpxRect& D, float O, bool HighSpeed) override {
    Log.push_back(DrawBitmapEntry(B, S, D, O, HighSpeed));
  }
  void DrawRect(const TpxRect& R, float, float, TpxCorners, float O, TpxCornerType) override {
    Log.push_back("DrawRect " + RectToString(R) + " " + F(O) + " dash" + std::to_string(StrokeDash()) + " " +
                  ColorToString(Stroke()->GetSolidColor()));
  }
  void FillPath(TpxPathData*, const TpxRect& R, float O) override {
    Log.push_back("FillPath " + RectToString(R) + " " + F(O));
  }
  void DrawPath(TpxPathData*, const TpxRect& R, float O) override {
    Log.push_back("DrawPath " + RectToString(R) + " " + F(O));
  }
};

using ImageShapesTest = ShapePaintTest<TPlaceCanvas>;

using TLog = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// TpxImage

TEST_F(ImageShapesTest, NewImageFitsItsBlankPixelAndShowsAFrameOnlyAtDesignTime) {
  auto* I = Add<TpxImage>(100, 40);
  EXPECT_EQ(I->WrapMode(), pnImageFit);
  EXPECT_EQ(I->Bitmap()->Width(), 1);
  EXPECT_EQ(PaintLog(I), TLog{"DrawBitmap 1x1 (0,0,1,1) (49,19,50,20) 1 smooth"});
  Scene.DesignTime = true;
  const TLog Design = PaintLog(I);
  ASSERT_EQ(Design.size(), 2u);
  EXPECT_EQ(Design[0], "DrawRect (0.500,0.500,99.500,39.500) 1 dash1 #A0909090");
  EXPECT_EQ(Canvas->StrokeDash(), pnDashSolid);
  // A locked style part and a picture painted elsewhere get no frame.
  I->SetLocked(true);
  EXPECT_EQ(PaintLog(I).size(), 1u);
  I->SetLocked(false);
  I->SetInPaintTo(true);
  EXPECT_EQ(PaintLog(I).size(), 1u);
}

TEST_F(ImageShapesTest, WrapModesPlaceTheWholeBitmap) {
  struct TCase {
    TpxImageWrapMode Mode;
    bool DisableInterpolation;
    TLog Calls;
  } Cases[] = {
      {pnImageOriginal, false,
       {"Save 100", "IntersectClipRect", "DrawBitmap 80x20 (0,0,80,20) (0,0,80,20) 1 fast", "Restore 100"}},
      {pnImageFit, false, {"DrawBitmap 80x20 (0,0,80,20) (0,15,40,25) 1 smooth"}},
      {pnImageFit, true, {"DrawBitmap 80x20 (0,0,80,20) (0,15,40,25) 1 fast"}},
      {pnImageStretch, false, {"DrawBitmap 80x20 (0,0,80,20) (0,0,40,40) 1 smooth"}},
      {pnImageStretch, true, {"DrawBitmap 80x20 (0,0,80,20) (0,0,40,40) 1 fast"}},
  };
  for (const TCase& C : Cases) {
    auto* I = Add<TpxImage>(40, 40);
    I->Bitmap()->SetSize(80, 20);
    I->SetWrapMode(C.Mode);
    I->SetDisableInterpolation(C.DisableInterpolation);
    Canvas->NextHandle = 100;
    EXPECT_EQ(PaintLog(I), C.Calls) << C.Mode << C.DisableInterpolation;
  }
}

TEST_F(ImageShapesTest, MarginsDrawNineSlicesWhateverTheWrapMode) {
  auto* I = Add<TpxImage>(200, 50);
  I->Bitmap()->SetSize(32, 32);
  I->SetWrapMode(pnImageTile);
  I->BitmapMargins()->SetRect(TpxRect{8, 8, 8, 8});
  const TLog Log = PaintLog(I);
  ASSERT_EQ(Log.size(), 9u);
  EXPECT_EQ(Log[0], "DrawBitmap 32x32 (0,0,8,8) (0,0,8,8) 1 fast");
  EXPECT_EQ(Log[4], "DrawBitmap 32x32 (8,8,24,24) (8,8,192,42) 1 fast");
  EXPECT_EQ(Log[8], "DrawBitmap 32x32 (24,24,32,32) (192,42,200,50) 1 fast");
}

TEST_F(ImageShapesTest, BitmapChangesAndTheLoadedHookRepaint) {
  auto* I = Add<TpxImage>(10, 10);
  I->GetAbsoluteMatrix();  // the first matrix computation repaints by itself
  std::vector<TObject*> Senders;
  I->OnBitmapLoaded = [&](TObject* S) { Senders.push_back(S); };
  Scene.UpdateRects.clear();
  I->Bitmap()->OnLoaded(I->Bitmap());
  EXPECT_EQ(Senders, std::vector<TObject*>{I});
  EXPECT_EQ(Scene.UpdateRects.size(), 1u);
  TpxBitmap* Other = Create<TpxBitmap>(4, 3);
  I->SetBitmap(Other);
  Free(Other);
  EXPECT_EQ(I->Bitmap()->Width(), 4);
  EXPECT_GE(Scene.UpdateRects.size(), 2u);
  EXPECT_EQ(I->ClassType().FindProp("WrapMode")->IsDefaultValue(I), false);
}

TEST(ImageShapesFile, SettingTheValueLoadsTheNamedFile) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TScopedGlobal Filter(DefaultFilterClass, &TpxFilterGdiPlus::StaticClass());
  namespace fs = std::filesystem;
  const TScopedFile File(fs::temp_directory_path() / ("pictavo_image_" + std::to_string(::getpid()) + ".png"));
  TOwned<TpxBitmap> Source(Create<TpxBitmap>(3, 2));
  Source->Clear(0xFF00FF00);
  Source->SaveToFile(File.Path().string());
  TOwned<TpxImage> I(Create<TpxImage>(nullptr));
  I->SetData(TVariant(File.Path().string()));
  EXPECT_EQ(I->Bitmap()->Width(), 3);
  EXPECT_EQ(I->Bitmap()->Height(), 2);
  EXPECT_EQ(I->Bitmap()->Bits()[5], 0xFF00FF00u);
  EXPECT_EQ(I->GetData().AsString(), "");
}

// ---------------------------------------------------------------------------------------------
// TpxPath

TEST_F(ImageShapesTest, PathWrapModesMapTheBoundsIntoTheShapeRect) {
  struct TCase {
    TpxPathWrapMode Mode;
    TLog Calls;
  } Cases[] = {
      {pnPathStretch, {"FillPath (1,1,99,39) 1", "DrawPath (1,1,99,39) 1"}},
      {pnPathFit, {"FillPath (45,15,55,25) 1", "DrawPath (45,15,55,25) 1"}},
      {pnPathOriginal,
       {"Save 100", "IntersectClipRect", "FillPath (6,6,16,16) 1", "DrawPath (6,6,16,16) 1", "Restore 100"}},
  };
  for (const TCase& C : Cases) {
    auto* P = Add<TpxPath>(100, 40);
    P->Data()->SetData("M 5,5 L 15,5 L 15,15 Z");
    P->SetStrokeThickness(2);
    P->SetWrapMode(C.Mode);
    Canvas->NextHandle = 100;
    EXPECT_EQ(PaintLog(P), C.Calls) << C.Mode;
  }
}

// Keeps where each tile is drawn onto it (a path's fill; its stroke goes the same place), and counts the work
// of every such canvas together: the tiles drawn onto the target and into the bitmaps of cells, and those
// bitmaps' pixels. Stops a paint that draws more tiles than any target shows, so that an endless
// one fails rather than hangs.
class TTileCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TTileCanvas, TRecordingCanvas)
 public:
  TTileCanvas(int32_t AWidth, int32_t AHeight) : TRecordingCanvas(AWidth, AHeight) {}
  explicit TTileCanvas(TpxBitmap* ABitmap) : TRecordingCanvas(ABitmap) {
    Work += static_cast<size_t>(ABitmap->Width()) * static_cast<size_t>(ABitmap->Height());
  }
  static constexpr size_t Cap = 200000;
  static inline size_t Work = 0;
  std::vector<TpxRect> Tiles;
  size_t Fills = 0;
  void DrawBitmap(TpxBitmap*, const TpxRect&, const TpxRect& D, float, bool) override { Tile(D); }
  void FillPath(TpxPathData*, const TpxRect& R, float) override { Tile(R); }
  void DrawPath(TpxPathData*, const TpxRect&, float) override {}
  void FillRect(const TpxRect&, float, float, TpxCorners, float, TpxCornerType) override { ++Fills; }
  void FillMasked(const TpxRect&, const TpxRect&, bool, TpxBitmap*, const TpxMatrix&, float) override { ++Fills; }
  void FillPattern(const TpxRect&, TpxBitmap*, const TpxMatrix&) override { ++Fills; }

 private:
  void Tile(const TpxRect& R) {
    if (++Work > Cap) throw std::length_error("more tiles than any target shows");
    if (!Bitmap()) Tiles.push_back(R);
  }
};

// Tiled objects made for the bound's cases.
class TileBoundTest : public ShapePaintTest<TTileCanvas> {
 protected:
  TpxVisualObject* Image(float Side) {
    auto* I = Add<TpxImage>(Side, Side);
    I->SetWrapMode(pnImageTile);
    return I;
  }
  TpxVisualObject* Path(float Stroke, bool Bitmap = false) {
    auto* P = Add<TpxPath>(200, 200);
    P->Data()->SetData("M 0,0 L 0.01,0.01");
    if (Bitmap) P->Fill()->SetStyle(pnBrushBitmap);
    if (Stroke == 0) P->Stroke()->SetStyle(pnBrushNone);
    P->SetStrokeThickness(Stroke);
    P->SetWrapMode(pnPathTile);
    return P;
  }
};

// Tiles far smaller than their object, on the fixture's 300 x 300 canvas: the paint ends, and its work (tiles
// drawn and pixels of the cells' bitmaps) is bounded by the pixels shown. What shows is filled from cells,
// or where tiles overlap more neighbours than cells bear, the tiles are drawn onto the target only every so
// many, where the tiling places them, none outside what the canvas shows.
TEST_F(TileBoundTest, TinyTilesEndWithWorkBoundedByThePixelsShown) {
  const float Turn = DegToRad(30);
  TpxMatrix Quarter = IdentityMatrix, Tiny = IdentityMatrix, Turned = IdentityMatrix;
  Quarter.m00 = Quarter.m11 = 0.25f;
  Tiny.m00 = Tiny.m11 = 1e-4f;
  Turned.m00 = Turned.m11 = std::cos(Turn);
  Turned.m01 = std::sin(Turn), Turned.m10 = -std::sin(Turn);
  // A cell of tiles nearer than a pixel is first drawn 16 to 24 pixels a side, and each step that doubles
  // it takes at most 4 times its last side a side: a block holds the cells of a tile, a pixel or so, with
  // the few steps to a thousand tiles a pixel.
  constexpr size_t Block = size_t{64} * 64;
  struct TCase {
    const char* Name;
    std::function<TpxVisualObject*()> Make;
    TpxMatrix Matrix;
    TpxRect Clip;  // the part of the canvas painted, and of it the object, in pixels
    float Reach;  // pixels a tile's drawing reaches past its rectangle
    // What shows filled from cells, or the tiles drawn onto the target only every so many.
    enum { Cells, Thinned } How;
    size_t Bound;  // the work, at most
  } Cases[] = {
      // One tile on each pixel of the canvas, 300 a side, which drawing each took.
      {"1 x 1 image over 100,000 x 100,000", [&] { return Image(100000); }, IdentityMatrix, {0, 0, 300, 300}, 0,
       TCase::Cells, Block},
      // Painted into an update region.
      {"1 x 1 image over 100,000 x 100,000 updating a part", [&] { return Image(100000); }, IdentityMatrix,
       {50, 60, 80, 100}, 0, TCase::Cells, Block},
      {"1 x 1 image over 100 x 100 at a quarter scale", [&] { return Image(100); }, Quarter, {0, 0, 25, 25}, 0,
       TCase::Cells, Block},
      // A tile is 1e-4 pixels: 2^15 tiles to the last cell, in five steps.
      {"1 x 1 image over 100,000 x 100,000 at 1e-4", [&] { return Image(100000); }, Tiny, {0, 0, 300, 300}, 0,
       TCase::Cells, 2 * Block},
      {"0.01 path over 200 x 200", [&] { return Path(0); }, IdentityMatrix, {0, 0, 200, 200}, 0, TCase::Cells,
       2 * Block},
      // Filled with a bitmap, which paints through the cells' coverage: as much.
      {"0.01 path over 200 x 200 filled with a bitmap", [&] { return Path(0, true); }, IdentityMatrix,
       {0, 0, 200, 200}, 0, TCase::Cells, 2 * Block},
      // Stroked 0.001 as well, the tiles 0.011 apart: a pixel wide, the stroke reaches over ninety tiles each
      // way, more than cells bear.
      {"0.01 path over 200 x 200 filled with a bitmap and stroked", [&] { return Path(0.001f, true); },
       IdentityMatrix, {0, 0, 200, 200}, 1, TCase::Thinned, size_t{200} * 200},
      // The stroke of 1 insets the path by 0.5, puts tiles 1.01 apart and reaches 5 past them (a mitred
      // corner, ten times half the stroke): the lattice's first and last tiles have cells of their own.
      {"0.01 path over 200 x 200 stroked", [&] { return Path(1); }, IdentityMatrix, {0, 0, 200, 200}, 5,
       TCase::Cells, 3 * Block},
      // A stroke of -0.0099 puts tiles 0.0001 apart, each reaching 5 x 0.0099 past its rectangle: a cell
      // would hold over a thousand overlapping tiles a side.
      {"0.01 path over 200 x 200 stroked -0.0099", [&] { return Path(-0.0099f); }, IdentityMatrix,
       {0, 0, 200, 200}, 0.05f, TCase::Thinned, size_t{200} * 200},
      {"0.01 path over 200 x 200 filled with a bitmap and stroked -0.0099", [&] { return Path(-0.0099f, true); },
       IdentityMatrix, {0, 0, 200, 200}, 0.05f, TCase::Thinned, size_t{200} * 200},
      {"1 x 1 image over 100,000 x 100,000 turned", [&] { return Image(100000); }, Turned, {0, 0, 300, 300}, 0,
       TCase::Cells, Block},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TpxVisualObject* O = C.Make();
    Canvas->Tiles.clear();
    Canvas->Fills = 0;
    TTileCanvas::Work = 0;
    Canvas->ResetClipRect();
    Canvas->SetMatrix(IdentityMatrix);
    Canvas->IntersectClipRect(C.Clip);
    Canvas->SetMatrix(C.Matrix);
    EXPECT_NO_THROW(PaintLog(O));
    const std::vector<TpxRect>& Tiles = Canvas->Tiles;
    EXPECT_LE(TTileCanvas::Work, C.Bound);
    EXPECT_EQ(Tiles.empty(), C.How == TCase::Cells);
    EXPECT_EQ(Canvas->Fills > 0, C.How == TCase::Cells);
    // Every tile reaches into the clip, to within the rounding of its place.
    TpxRect Clip = C.Clip;
    RectInflate(Clip, 0.001f, 0.001f);
    std::set<float> Lefts, Tops;
    size_t Outside = 0, Near = 0;
    for (const TpxRect& T : Tiles) {
      Lefts.insert(T.Left), Tops.insert(T.Top);
      TpxRect OnTarget = PolygonBounds(std::vector<TpxPoint>{
          MapPoint(C.Matrix, T.Left, T.Top), MapPoint(C.Matrix, T.Right, T.Top),
          MapPoint(C.Matrix, T.Left, T.Bottom), MapPoint(C.Matrix, T.Right, T.Bottom)});
      RectInflate(OnTarget, C.Reach, C.Reach);
      Outside += !(OnTarget.Right > Clip.Left && OnTarget.Bottom > Clip.Top && OnTarget.Left < Clip.Right &&
                   OnTarget.Top < Clip.Bottom);
    }
    EXPECT_EQ(Outside, 0u);
    // Drawn neighbours lie a pixel apart or more along each axis.
    const float Scale = std::hypot(C.Matrix.m00, C.Matrix.m01);
    for (const std::set<float>* Edges : {&Lefts, &Tops})
      for (auto A = Edges->begin(); A != Edges->end() && std::next(A) != Edges->end(); ++A)
        Near += (*std::next(A) - *A) * Scale < 0.999f;
    EXPECT_EQ(Near, 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Tiled fills on a canvas of the drawing layer

// Premultiplied channels B, G, R, A from 0 to 1, as a pixel holds them.
using TChannels = std::array<double, 4>;

TChannels ChannelsOf(uint32_t Pixel, double Opacity = 1) {
  TChannels C;
  for (int K = 0; K < 4; ++K) C[size_t(K)] = double(Pixel >> (8 * K) & 0xFF) / 255 * Opacity;
  return C;
}

// A tiled object, how one of its tiles (I, J) is drawn on its own, and its exact picture at a point of it in
// its own units: the tiles covering the point composited over one another as drawing them in turn does.
struct TTiledObject {
  TOwned<TpxVisualObject> O;
  std::function<void(TpxCanvas*, int, int)> DrawTile;
  std::function<TChannels(double X, double Y)> Exact;
  int Across = 0, Down = 0;  // tiles a side: Round(size / tile) + 1
};

// A 2 x 2 picture of four opaque colours, one unit a pixel: as a bitmap brush lays it out from the origin.
constexpr uint32_t FourColours[4] = {0xFFE02020, 0xFF20C040, 0xFF2040E0, 0xFFF0D020};
uint32_t FourColoursAt(double X, double Y) {
  return FourColours[size_t(std::floor(std::fmod(std::fmod(Y, 2) + 2, 2))) * 2 +
                     size_t(std::floor(std::fmod(std::fmod(X, 2) + 2, 2)))];
}

// An image tiled with Pixels (N x N, premultiplied), W x H units.
TTiledObject TiledImage(int N, std::vector<uint32_t> Pixels, float W, float H) {
  TTiledObject T;
  auto* I = Create<TpxImage>(nullptr);
  T.O.reset(I);
  I->Bitmap()->SetSize(N, N);
  std::copy(Pixels.begin(), Pixels.end(), I->Bitmap()->Bits());
  I->SetWrapMode(pnImageTile);
  I->SetBounds(0, 0, W, H);
  const float S = float(N);
  T.DrawTile = [I, S](TpxCanvas* On, int Col, int Row) {
    On->DrawBitmap(I->Bitmap(), TpxRect{0, 0, S, S}, TpxRect{Col * S, Row * S, Col * S + S, Row * S + S},
                   I->GetAbsoluteOpacity(), true);
  };
  T.Across = int(std::nearbyint(W / S)) + 1, T.Down = int(std::nearbyint(H / S)) + 1;
  T.Exact = [I, N, Pixels, Across = T.Across, Down = T.Down](double X, double Y) {
    const auto Texel = [N](double U) { return size_t(int(std::floor(U)) % N); };
    if (X < 0 || Y < 0 || X >= Across * N || Y >= Down * N) return TChannels{};
    return ChannelsOf(Pixels[Texel(Y) * size_t(N) + Texel(X)], I->GetAbsoluteOpacity());
  };
  return T;
}

// A path tiled W x H units; Inside says whether a point of tile 0 (its own units from the tile's corner) is
// filled, for the exact picture, which then has the fill's colour or, with Picture, the bitmap brush's.
TTiledObject TiledPath(const std::string& Data, float W, float H, const std::function<void(TpxPath*)>& Style,
                       const std::function<bool(double, double)>& Inside = nullptr, bool Picture = false) {
  TTiledObject T;
  auto* P = Create<TpxPath>(nullptr);
  T.O.reset(P);
  P->Data()->SetData(Data);
  P->Fill()->SetSolidColor(0xFF2060C0);
  P->SetWrapMode(pnPathTile);
  P->SetBounds(0, 0, W, H);
  Style(P);
  const TpxRect S = P->GetShapeRect(), B = P->Data()->GetBounds();
  const float PX = RectWidth(B) + 2 * S.Left, PY = RectHeight(B) + 2 * S.Top;
  T.DrawTile = [P, S, B, PX, PY](TpxCanvas* On, int Col, int Row) {
    TpxRect R = B;
    RectOffset(R, S.Left + PX * float(Col), S.Top + PY * float(Row));
    On->FillPath(P->Data(), R, P->GetAbsoluteOpacity());
    On->DrawPath(P->Data(), R, P->GetAbsoluteOpacity());
  };
  T.Across = int(std::nearbyint(W / RectWidth(B))) + 1, T.Down = int(std::nearbyint(H / RectHeight(B))) + 1;
  if (Inside)
    T.Exact = [=, Across = T.Across, Down = T.Down](double X, double Y) {
      const double U = std::fmod(X - S.Left, PX) + B.Left, V = std::fmod(Y - S.Top, PY) + B.Top;
      if (X < S.Left || Y < S.Top || X >= S.Left + Across * PX || Y >= S.Top + Down * PY || !Inside(U, V))
        return TChannels{};
      return ChannelsOf(Picture ? FourColoursAt(X, Y) : P->Fill()->GetSolidColor(), P->GetAbsoluteOpacity());
    };
  return T;
}

// The path from the corner of a one-unit tile to the opposite one, stroked a pixel wide at Scale pixels a
// unit with flat ends, at Opacity each: a point lies in every tile's stroke that passes within half a pixel
// of it along the path, and the strokes compound.
TTiledObject TiledHairline(float Side, float Scale, float Opacity) {
  TTiledObject T = TiledPath("M 0,0 L 1,1", Side, Side, [&](TpxPath* P) {
    P->Fill()->SetStyle(pnBrushNone);
    P->Stroke()->SetSolidColor(0xFF000000);
    P->SetStrokeThickness(0);
    P->SetOpacity(Opacity);
  });
  const double Half = std::sqrt(2.0) * 0.5 / Scale, Last = T.Across - 1;
  T.Exact = [=](double X, double Y) {
    // Tile (I, J) covers the point where 0 <= X - I + Y - J <= 2 and |X - I - Y + J| <= Half.
    int Covering = 0;
    for (double I = std::max(std::floor(X - 2 - Half), 0.0); I <= std::min(std::ceil(X + Half), Last); ++I) {
      const double From = std::max({std::ceil(X - I + Y - 2), std::ceil(Y - X + I - Half), 0.0});
      const double To = std::min({std::floor(X - I + Y), std::floor(Y - X + I + Half), Last});
      Covering += int(std::max(To - From + 1, 0.0));
    }
    return TChannels{0, 0, 0, 1 - std::pow(1 - Opacity, Covering)};
  };
  return T;
}

TpxMatrix Placed(float Scale, float Turn, float Shear, TpxPoint Offset) {
  TpxMatrix M = IdentityMatrix;
  const float A = DegToRad(Turn);
  M.m00 = M.m11 = Scale * std::cos(A);
  M.m01 = Scale * std::sin(A), M.m10 = -M.m01 + Shear * Scale;
  M.m20 = Offset.X, M.m21 = Offset.Y;
  return M;
}

// T painted onto a new Size x Size bitmap of the drawing layer under M within Clip (in pixels), as it paints
// itself or, with EveryTile, with each of its tiles drawn in turn within its rectangle; with Window, onto a
// window's canvas, which resamples bitmap brushes with the high-quality filter, its pixels then copied.
TOwned<TpxBitmap> PaintTiled(TTiledObject& T, const TpxMatrix& M, const TpxRect& Clip, int Size, bool EveryTile,
                             bool Window = false) {
  TFakeScene Scene;
  TOwned<TpxBitmap> Picture(Create<TpxBitmap>(Size, Size));
  const TOwned<TpxCanvas> OnWindow(Window ? DefaultCanvasClass->CreateFromWindow(Size, Size) : nullptr);
  TpxCanvas* On = Window ? OnWindow.get() : Picture->GetCanvas();
  Scene.Canvas = On;
  Scene.AddObject(T.O.get());
  On->IntersectClipRect(Clip);
  On->SetMatrix(M);
  T.O->BeforePaint();
  if (EveryTile) {
    On->IntersectClipRect(T.O->GetLocalRect());
    for (int Col = 0; Col < T.Across; ++Col)
      for (int Row = 0; Row < T.Down; ++Row) T.DrawTile(On, Col, Row);
  } else {
    T.O->Paint();
  }
  T.O->AfterPaint();
  Scene.RemoveObject(T.O.get());
  if (Window) std::copy_n(On->BufferBits(), Size * Size, Picture->Bits());
  return Picture;
}

TChannels MeanOf(const TpxBitmap* B) {
  TChannels Sum{};
  for (int32_t I = 0; I < B->Width() * B->Height(); ++I) {
    const TChannels C = ChannelsOf(B->Bits()[I]);
    for (size_t K = 0; K < 4; ++K) Sum[K] += C[K];
  }
  for (double& V : Sum) V /= B->Width() * B->Height();
  return Sum;
}

// The mean of T's exact picture over the Size x Size pixels under M, 4 x 4 points a pixel. Clips keep whole
// pixels, those whose centres lie inside: Clip on the canvas, and the object's rectangle.
TChannels ExactMean(const TTiledObject& T, const TpxMatrix& M, const TpxRect& Clip, int Size) {
  const double Det = double(M.m00) * M.m11 - double(M.m01) * M.m10;
  auto Local = [&](double DX, double DY, double& X, double& Y) {
    DX -= M.m20, DY -= M.m21;
    X = (DX * M.m11 - DY * M.m10) / Det, Y = (DY * M.m00 - DX * M.m01) / Det;
  };
  TChannels Sum{};
  for (int PY = 0; PY < Size; ++PY)
    for (int PX = 0; PX < Size; ++PX) {
      double X, Y;
      Local(PX + 0.5, PY + 0.5, X, Y);
      if (PX + 0.5 < Clip.Left || PX + 0.5 > Clip.Right || PY + 0.5 < Clip.Top || PY + 0.5 > Clip.Bottom || X < 0 ||
          Y < 0 || X > T.O->Width() || Y > T.O->Height())
        continue;
      for (int K = 0; K < 16; ++K) {
        const int Across = K % 4, Down = K / 4;
        Local(PX + (Across + 0.5) / 4, PY + (Down + 0.5) / 4, X, Y);
        const TChannels C = T.Exact(X, Y);
        for (size_t Ch = 0; Ch < 4; ++Ch) Sum[Ch] += C[Ch];
      }
    }
  for (double& V : Sum) V /= 16.0 * Size * Size;
  return Sum;
}

// Tiles nearer than a pixel, a pixel or so and larger, turned, sheared, clipped and half opaque, painted at
// three scrolls a quarter pixel apart: each picture's mean colour and alpha is the mean of the exact picture
// of its tiles, to within a level. Drawing each tile in turn blends tiles that share a pixel by where their
// edges fall, which changes with the scroll: an opaque 1 x 1 image at 0.996 pixels a tile showed alpha 255,
// 186 and 174 over the middle of the object, and drawing every tile 195, 220 and 182, where the tiles cover
// all of it. A stroke a pixel wide keeps its width in the tiles' cells: the hairline's tone compounds all
// the strokes that cover a point.
TEST(TiledFill, ToneIsTheTilesCoverageAtEveryScroll) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  const std::vector<uint32_t> Two{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0}, Sixteen = [] {
    std::vector<uint32_t> P;
    for (uint32_t K = 0; K < 16; ++K) P.push_back(K % 5 == 4 ? 0x80402000 : 0xFF000000 | K * 0x0F1E2D);
    return P;
  }();
  auto Square = [](TpxPath* P) { P->Stroke()->SetStyle(pnBrushNone); };
  auto Gap = [](double U, double V) { return U < 2 && V < 2; };
  struct TCase {
    const char* Name;
    std::function<TTiledObject(float Side)> Make;
    float Scale, Turn = 0, Shear = 0;
    TpxRect Clip{0, 0, 120, 120};
    bool Window = false;
  } Cases[] = {
      {"opaque 1 x 1 image at 0.996 px a tile",
       [](float S) { return TiledImage(1, {0xFF3050A0}, S, S); }, 0.996f},
      {"path square filling its tile at 0.99 px",
       [&](float S) {
         return TiledPath("M 0,0 L 1,0 L 1,1 L 0,1 Z", S, S, Square, [](double, double) { return true; });
       },
       0.99f},
      {"2 x 2 image with a clear pixel at 0.4", [&](float S) { return TiledImage(2, Two, S, S); }, 0.4f},
      {"path square two thirds of its tile at 0.3",
       [&](float S) { return TiledPath("M 0,0 L 2,0 L 2,2 L 0,2 Z M 3,3", S, S, Square, Gap); }, 0.3f},
      {"opaque 1 x 1 image at 0.9999 px turned",
       [](float S) { return TiledImage(1, {0xFF3050A0}, S, S); }, 0.9999f, 30},
      {"2 x 2 image at 0.7 sheared", [&](float S) { return TiledImage(2, Two, S, S); }, 0.7f, 0, 0.4f},
      {"2 x 2 image at 0.4 clipped at fractional edges", [&](float S) { return TiledImage(2, Two, S, S); }, 0.4f, 0,
       0, TpxRect{10.3f, 7.25f, 80.7f, 90.4f}},
      {"path square filled with a bitmap at 0.3",
       [&](float S) {
         return TiledPath(
             "M 0,0 L 2,0 L 2,2 L 0,2 Z M 3,3", S, S,
             [&](TpxPath* P) {
               Square(P);
               P->Fill()->SetStyle(pnBrushBitmap);
               P->Fill()->Bitmap()->Bitmap()->SetSize(2, 2);
               std::copy(std::begin(FourColours), std::end(FourColours), P->Fill()->Bitmap()->Bitmap()->Bits());
             },
             Gap, true);
       },
       0.3f, 0, 0, {0, 0, 120, 120}, true},
      {"hairline at opacity 0.1 on 0.06 px tiles", [](float S) { return TiledHairline(S, 0.06f, 0.1f); }, 0.06f},
      {"2 x 2 image at 1.3 px a tile", [&](float S) { return TiledImage(2, Two, S, S); }, 0.65f},
      {"4 x 4 image at 5.3 px a tile, half opaque",
       [&](float S) {
         TTiledObject T = TiledImage(4, Sixteen, S, S);
         T.O->SetOpacity(0.5f);
         return T;
       },
       1.325f},
  };
  for (const TCase& C : Cases)
    for (float Scroll : {0.0f, 0.25f, 0.5f}) {
      SCOPED_TRACE(std::string(C.Name) + " scrolled " + F(Scroll));
      TTiledObject T = C.Make(100 / C.Scale);
      // No edge of the object falls on the centre of a pixel, which the clip may then keep or not.
      const TpxMatrix M = Placed(C.Scale, C.Turn, C.Shear, TpxPoint{10.1f + Scroll, 10.1f + Scroll});
      const TOwned<TpxBitmap> Painted = PaintTiled(T, M, C.Clip, 120, false, C.Window);
      const TChannels Mean = MeanOf(Painted.get()), Exact = ExactMean(T, M, C.Clip, 120);
      for (size_t K = 0; K < 4; ++K) EXPECT_NEAR(Mean[K] * 255, Exact[K] * 255, 1.5) << "channel " << K;
    }
}

// Tiles a whole number of pixels wide, at whole pixels, meet on the edges of pixels, where drawing each one
// in turn is exact: the paint is that picture, to within a level (paths are first drawn finer, then averaged
// down). Nothing shows outside the object, past its clip. A path whose bounds are flat has no tile size.
TEST(TiledFill, TilesMeetingOnPixelEdgesLookAsDrawingEveryTileDoes) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  const std::vector<uint32_t> Hundred = [] {
    std::vector<uint32_t> P;
    for (uint32_t K = 0; K < 100; ++K) P.push_back(0xFF000000 | (K * 2) << 16 | (255 - K) << 8 | (K * 37 % 256));
    return P;
  }();
  auto Triangle = [](float Thickness, float Opacity, bool Picture) {
    return [=](TpxPath* P) {
      P->SetStrokeThickness(Thickness);
      P->SetOpacity(Opacity);
      if (!Picture) return;
      P->Stroke()->SetStyle(pnBrushBitmap);
      P->Stroke()->Bitmap()->Bitmap()->SetSize(2, 2);
      std::copy(std::begin(FourColours), std::end(FourColours), P->Stroke()->Bitmap()->Bitmap()->Bits());
    };
  };
  struct TCase {
    const char* Name;
    std::function<TTiledObject()> Make;
    float Scale;
    TpxPoint Offset;
    int Diff;
  } Cases[] = {
      // Columns 0 .. 10 and rows 0 .. 4; the eleventh column and fifth row lie wholly outside the object.
      {"10 x 10 image over 100 x 40", [&] { return TiledImage(10, Hundred, 100, 40); }, 1, {5, 7}, 0},
      {"1 x 1 image at 1 px a tile", [] { return TiledImage(1, {0xFF3050A0}, 100, 100); }, 1, {3, 4}, 0},
      {"2 x 2 image at 4 px a tile",
       [] { return TiledImage(2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0}, 25, 25); }, 2, {3, 5}, 0},
      // Stroked 2, the path's tiles stand 12 units apart, its stroke's inset of 1 between them. A path is drawn
      // into its cell elsewhere than on the target, where the rasterizer rounds its edges otherwise.
      {"stroked line over 30 x 20", [&] { return TiledPath("M 0,0 L 10,10", 30, 20, Triangle(2, 1, false)); }, 2,
       {6, 3}, 6},
      {"stroked triangle, half opaque, reaching into its neighbours",
       [&] { return TiledPath("M 0,0 L 3,0 L 3,3 Z", 40, 40, Triangle(1, 0.5f, false)); }, 2, {4, 4}, 6},
      {"triangle stroked with a bitmap",
       [&] { return TiledPath("M 0,0 L 3,0 L 3,3 Z", 40, 40, Triangle(1, 1, true)); }, 2, {4, 4}, 6},
      {"flat path", [&] { return TiledPath("M 0,0 L 10,0", 40, 40, Triangle(1, 1, false)); }, 1, {0, 0}, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTiledObject T = C.Make();
    const TpxMatrix M = Placed(C.Scale, 0, 0, C.Offset);
    const TpxRect Clip{0, 0, 120, 120};
    const TOwned<TpxBitmap> Painted = PaintTiled(T, M, Clip, 120, false), Every = PaintTiled(T, M, Clip, 120, true);
    int Diff = 0;
    size_t Outside = 0;
    for (int32_t I = 0; I < 120 * 120; ++I) {
      for (int Shift = 0; Shift < 32; Shift += 8)
        Diff = std::max(Diff,
                        std::abs(int(Painted->Bits()[I] >> Shift & 0xFF) - int(Every->Bits()[I] >> Shift & 0xFF)));
      const int Column = I % 120, Row = I / 120;
      const float X = float(Column) + 0.5f, Y = float(Row) + 0.5f;
      const bool In = X > C.Offset.X && Y > C.Offset.Y && X < C.Offset.X + T.O->Width() * C.Scale &&
                      Y < C.Offset.Y + T.O->Height() * C.Scale;
      Outside += !In && Painted->Bits()[I] != 0;
    }
    EXPECT_LE(Diff, C.Diff);
    EXPECT_EQ(Outside, 0u);
  }
}

// A lattice of 4 x 3 stroked triangles, each stroke reaching into the next tiles, drawn at a fraction of a
// pixel a unit: no tile before the first or past the last shows where the exact picture (every tile drawn
// eight times finer and averaged down) is empty, and the lattice's ends have the tone of that picture.
TEST(TiledFill, NoTilePastEitherEndShows) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TOwned<TpxPathData> Data(Create<TpxPathData>());
  Data->SetData("M 0,0 L 10,0 L 10,10 Z");
  const TpxRect First{0, 0, 10, 10};
  const float Scale = 0.37f;
  auto Paint = [&](int Finer) {
    TOwned<TpxBitmap> Picture(Create<TpxBitmap>(60 * Finer, 50 * Finer));
    TpxCanvas* On = Picture->GetCanvas();
    On->Fill()->SetSolidColor(0xFF2060C0);
    On->Stroke()->SetSolidColor(0xC0F08000);
    On->SetStrokeThickness(4);
    On->SetMatrix(Placed(Scale * float(Finer), 0, 0, TpxPoint{7.3f * float(Finer), 5.6f * float(Finer)}));
    auto Tile = [&](TpxCanvas* To, double I, double J, float Opacity) {
      TpxRect R = First;
      RectOffset(R, 10 * float(I), 10 * float(J));
      To->FillPath(Data.get(), R, Opacity);
      To->DrawPath(Data.get(), R, Opacity);
    };
    if (Finer == 1) {
      TpxRect Reach = First;
      RectInflate(Reach, 20, 20);
      On->DrawTiles(Reach, TpxPoint{10, 10}, 3, 2, 1, First, Tile);
      return Picture;
    }
    for (int I = 0; I < 4; ++I)
      for (int J = 0; J < 3; ++J) Tile(On, I, J, 1);
    TOwned<TpxBitmap> Down(Create<TpxBitmap>(60, 50));
    Down->GetCanvas()->DrawBitmap(Picture.get(), TpxRect{0, 0, 60.0f * Finer, 50.0f * Finer}, TpxRect{0, 0, 60, 50}, 1,
                                  false);
    return Down;
  };
  const TOwned<TpxBitmap> Painted = Paint(1), Exact = Paint(8);
  size_t Past = 0;
  for (int32_t I = 0; I < 60 * 50; ++I) Past += (Exact->Bits()[I] >> 24) == 0 && (Painted->Bits()[I] >> 24) > 2;
  EXPECT_EQ(Past, 0u);
  const TChannels Mean = MeanOf(Painted.get()), Want = MeanOf(Exact.get());
  for (size_t K = 0; K < 4; ++K) EXPECT_NEAR(Mean[K], Want[K], 0.01) << "channel " << K;
}

TEST_F(ImageShapesTest, EmptyPathDrawsOnlyTheDesignFrameAndIsHitAnywhere) {
  auto* P = Add<TpxPath>(40, 20);
  EXPECT_TRUE(PaintLog(P).empty());
  Scene.DesignTime = true;
  EXPECT_EQ(PaintLog(P), TLog{"DrawRect (0.500,0.500,39.500,19.500) 1 dash1 #A0909090"});
  EXPECT_TRUE(P->PointInObject(1, 1));
  EXPECT_TRUE(P->PointInObject(39, 19));
  EXPECT_FALSE(P->PointInObject(41, 10));
}

TEST(PathHitTest, UsesTheStretchedPathWhateverTheWrapMode) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TFakeScene Scene;
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(10, 10));
  Scene.Canvas = Target->GetCanvas();
  TOwned<TpxPath> P(Create<TpxPath>(nullptr));
  P->SetBounds(0, 0, 200, 100);
  P->Data()->SetData("M 0,10 L 5,0 L 10,10 Z");
  Scene.AddObject(P.get());
  struct TCase {
    float X, Y;
    bool Hit;
  } Cases[] = {{2, 2, false}, {100, 75, true}, {20, 90, true}, {190, 20, false}};
  for (TpxPathWrapMode Mode : {pnPathStretch, pnPathFit})
    for (const TCase& C : Cases) {
      P->SetWrapMode(Mode);
      EXPECT_EQ(P->PointInObject(C.X, C.Y), C.Hit) << Mode << " " << C.X << "," << C.Y;
    }
}

}  // namespace
