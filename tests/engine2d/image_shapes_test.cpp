// Images and paths: placement of the picture or path in each wrap mode, nine slices, the design-time
// frame, the path hit test and loading an image by value.
#include "engine2d/image_shapes.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

TEST_F(ImageShapesTest, TileCoversTheObjectClippedAndDrawsNoTileOutsideIt) {
  auto* I = Add<TpxImage>(100, 40);
  I->Bitmap()->SetSize(10, 10);
  I->SetWrapMode(pnImageTile);
  const TLog Log = PaintLog(I);
  // Columns 0 .. round(100 / 10) and rows 0 .. round(40 / 10), column by column; the eleventh column and
  // the fifth row lie wholly outside the object's clip and are not drawn.
  TLog Expected{"Save 100", "IntersectClipRect"};
  for (int Col = 0; Col < 10; ++Col)
    for (int Row = 0; Row < 4; ++Row)
      Expected.push_back("DrawBitmap 10x10 (0,0,10,10) " +
                         RectToString(TpxRect{10.0f * Col, 10.0f * Row, 10.0f * Col + 10, 10.0f * Row + 10}) +
                         " 1 fast");
  Expected.push_back("Restore 100");
  EXPECT_EQ(Log, Expected);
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

TEST_F(ImageShapesTest, PathTilesRepeatTheBoundsWithTheStrokeInsetBetween) {
  auto* P = Add<TpxPath>(30, 20);
  P->Data()->SetData("M 0,0 L 10,10");
  P->SetStrokeThickness(2);
  P->SetWrapMode(pnPathTile);
  const TLog Log = PaintLog(P);
  // Columns 0..3 and rows 0..2, each a fill and a stroke, between the clip save and restore.
  ASSERT_EQ(Log.size(), 4u * 3u * 2u + 3u);
  EXPECT_EQ(Log[2], "FillPath (1,1,11,11) 1");
  EXPECT_EQ(Log[4], "FillPath (1,13,11,23) 1");
  EXPECT_EQ(Log[Log.size() - 3], "FillPath (37,25,47,35) 1");
  // A flat path has no tile size and draws nothing.
  P->Data()->SetData("M 0,0 L 10,0");
  EXPECT_TRUE(PaintLog(P).empty());
}

// Keeps where each tile is drawn onto it (a path's fill; its stroke goes the same place), and counts the work
// of every such canvas together: the tiles drawn onto the target and into the bitmaps of repeated blocks,
// and those bitmaps' pixels. Stops a paint that draws more tiles than any target shows, so that an endless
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

 private:
  void Tile(const TpxRect& R) {
    if (++Work > Cap) throw std::length_error("more tiles than any target shows");
    if (!Bitmap()) Tiles.push_back(R);
  }
};

using TileBoundTest = ShapePaintTest<TTileCanvas>;

// Tiles far smaller than their object, on the fixture's 300 x 300 canvas: the paint ends, and its work (tiles
// drawn and pixels of the blocks' bitmaps) is bounded by the pixels shown. Tiles a pixel apart or more are
// drawn onto the target where the tiling places them, none outside what the canvas shows; nearer ones fill
// what shows from blocks drawn apart.
TEST_F(TileBoundTest, TinyTilesEndWithWorkBoundedByThePixelsShown) {
  auto Image = [this](float Side) {
    auto* I = Add<TpxImage>(Side, Side);
    I->SetWrapMode(pnImageTile);
    return static_cast<TpxVisualObject*>(I);
  };
  auto Path = [this](float Stroke, bool Bitmap = false) {
    auto* P = Add<TpxPath>(200, 200);
    P->Data()->SetData("M 0,0 L 0.01,0.01");
    if (Bitmap) P->Fill()->SetStyle(pnBrushBitmap);
    if (Stroke == 0) P->Stroke()->SetStyle(pnBrushNone);
    P->SetStrokeThickness(Stroke);
    P->SetWrapMode(pnPathTile);
    return static_cast<TpxVisualObject*>(P);
  };
  const float Turn = DegToRad(30);
  TpxMatrix Quarter = IdentityMatrix, Tiny = IdentityMatrix, Turned = IdentityMatrix;
  Quarter.m00 = Quarter.m11 = 0.25f;
  Tiny.m00 = Tiny.m11 = 1e-4f;
  Turned.m00 = Turned.m11 = std::cos(Turn);
  Turned.m01 = std::sin(Turn), Turned.m10 = -std::sin(Turn);
  struct TCase {
    const char* Name;
    std::function<TpxVisualObject*()> Make;
    TpxMatrix Matrix;
    TpxRect Clip;  // the part of the canvas painted, and of it the object, in pixels
    float Reach;  // pixels a tile's drawing reaches past its rectangle
    // Each tile that shows drawn onto the target (Tiles of them, where given), or none and what shows
    // filled from blocks, or the tiles drawn only every so many.
    enum { Each, Blocks, Thinned } How;
    size_t Tiles;
    size_t Bound;  // the work, at most
  } Cases[] = {
      // One tile on each pixel of the canvas: 300 a side.
      {"1 x 1 image over 100,000 x 100,000", [&] { return Image(100000); }, IdentityMatrix, {0, 0, 300, 300}, 0,
       TCase::Each, 300 * 300, 300 * 300},
      // Painted into an update region: one on each of its pixels.
      {"1 x 1 image over 100,000 x 100,000 updating a part", [&] { return Image(100000); }, IdentityMatrix,
       {50, 60, 80, 100}, 0, TCase::Each, 30 * 40, 30 * 40},
      // A tile is a quarter pixel: no more work than a tile on each of the 25 x 25 pixels shown.
      {"1 x 1 image over 100 x 100 at a quarter scale", [&] { return Image(100); }, Quarter, {0, 0, 25, 25}, 0,
       TCase::Blocks, 0, 25 * 25},
      // A tile is 1e-4 pixels, the object 10 pixels a side: its pixels, and a block of tiles drawn a quarter
      // to half a pixel apart in a few pixels.
      {"1 x 1 image over 100,000 x 100,000 at 1e-4", [&] { return Image(100000); }, Tiny, {0, 0, 300, 300}, 0,
       TCase::Blocks, 0, 10 * 10 + 32 * 32},
      // Without stroke a tile is 0.01 pixels: no more work than the 201 x 201 every hundredth tile took.
      {"0.01 path over 200 x 200", [&] { return Path(0); }, IdentityMatrix, {0, 0, 200, 200}, 0,
       TCase::Blocks, 0, 201 * 201},
      // Filled with a bitmap, which paints through the blocks' coverage: as much.
      {"0.01 path over 200 x 200 filled with a bitmap", [&] { return Path(0, true); }, IdentityMatrix,
       {0, 0, 200, 200}, 0, TCase::Blocks, 0, 201 * 201},
      // Stroked 0.001 as well, the tiles 0.011 apart: the fill's coverage and the stroke's blocks are drawn
      // apart, twice the work of one.
      {"0.01 path over 200 x 200 filled with a bitmap and stroked", [&] { return Path(0.001f, true); },
       IdentityMatrix, {0, 0, 200, 200}, 0, TCase::Blocks, 0, 2 * 201 * 201},
      // The stroke of 1 insets the path by 0.5, puts tiles 1.01 apart and reaches 5 past them (a mitred
      // corner, ten times half the stroke): tiles 0 .. 202 a side, those with 0.5 + 1.01 i - 5 < 200.
      {"0.01 path over 200 x 200 stroked", [&] { return Path(1); }, IdentityMatrix, {0, 0, 200, 200}, 5,
       TCase::Each, 203 * 203, 203 * 203},
      // A stroke of -0.0099 puts tiles 0.0001 apart, each reaching 5 x 0.0099 past its rectangle: a block
      // would hold over a thousand overlapping tiles a side, and the tiles are drawn only every so many.
      {"0.01 path over 200 x 200 stroked -0.0099", [&] { return Path(-0.0099f); }, IdentityMatrix,
       {0, 0, 200, 200}, 0.05f, TCase::Thinned, 0, 200 * 200},
      {"0.01 path over 200 x 200 filled with a bitmap and stroked -0.0099", [&] { return Path(-0.0099f, true); },
       IdentityMatrix, {0, 0, 200, 200}, 0.05f, TCase::Thinned, 0, 200 * 200},
      // Turned, the tiles that reach into the canvas: its area, and along its edges at most two a pixel.
      {"1 x 1 image over 100,000 x 100,000 turned", [&] { return Image(100000); }, Turned, {0, 0, 300, 300}, 0,
       TCase::Each, 0, 300 * 300 + 4 * 300 * 2},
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
    if (C.How == TCase::Each && C.Tiles) {
      EXPECT_EQ(Tiles.size(), C.Tiles);
    }
    EXPECT_EQ(Tiles.empty(), C.How == TCase::Blocks);
    EXPECT_EQ(Canvas->Fills > 0, C.How == TCase::Blocks);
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

// A tiled object of 100 x 100 on a 120 x 120 canvas, scaled, turned, moved and clipped, painted as it paints
// and with every one of its tiles drawn, each with the object's opacity, onto a canvas of the drawing layer.
// Tiles nearer than a pixel blend where they share one; the paint must blend them as much: the mean alpha
// of the two pictures within 3 per cent. Where the target's pixels run along the tiles, the pictures are
// the same but for rounding (up to Diff levels of a channel); tiles a pixel apart or more are drawn one by
// one as before. A bitmap brush lays its picture out from the canvas's origin, not the tile: a path filled
// or stroked with one (directly or named as a resource) shows a different part of the picture in each tile.
TEST(TiledFill, LooksAsDrawingEveryTileDoes) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TFakeScene Scene;
  // Four opaque colours two units a side: the square tiles, three units apart, each show another part.
  TOwned<TpxBrushObject> Picture(Create<TpxBrushObject>(nullptr));
  Picture->Brush()->SetStyle(pnBrushBitmap);
  TpxBitmap* Texels = Picture->Brush()->Bitmap()->Bitmap();
  Texels->SetSize(2, 2);
  const uint32_t Colors[4] = {0xFFE02020, 0xFF20C040, 0xFF2040E0, 0xFFF0D020};
  std::copy(std::begin(Colors), std::end(Colors), Texels->Bits());
  enum TKind { OnePixel, FourPixels, Square, StrokedTriangle, BitmapSquare, BitmapStrokedTriangle };
  struct TCase {
    const char* Name;
    TKind Kind;
    float Scale, Turn;  // pixels a unit, degrees
    TpxPoint Offset;
    TpxRect Clip;
    float Opacity;
    int Diff;  // -1: turned, only the mean alpha is compared
  } Cases[] = {
      // The block is one pixel standing for 0.9999: 0.01 pixels off across the object.
      {"opaque 1 x 1 image at 0.9999 px a tile", OnePixel, 0.9999f, 0, {0, 0}, {0, 0, 120, 120}, 1, 6},
      {"opaque 1 x 1 image at 0.6 px a tile", OnePixel, 0.6f, 0, {0, 0}, {0, 0, 120, 120}, 1, 2},
      {"2 x 2 image at scale 0.4", FourPixels, 0.4f, 0, {0, 0}, {0, 0, 120, 120}, 1, 2},
      {"3 x 3 path at scale 0.3", Square, 0.3f, 0, {0, 0}, {0, 0, 120, 120}, 1, 2},
      {"opaque 1 x 1 image at 0.9999 px a tile turned", OnePixel, 0.9999f, 30, {30, 15}, {0, 0, 120, 120}, 1, -1},
      {"2 x 2 image at scale 0.4 turned", FourPixels, 0.4f, 15, {20, 10}, {0, 0, 120, 120}, 1, -1},
      {"opaque 1 x 1 image at 0.6 px a tile clipped", OnePixel, 0.6f, 0, {0.3f, 0.15f}, {10.5f, 7.25f, 40.5f, 50}, 1,
       2},
      // Stroked 0.2 wide, the tiles 3.2 apart overlap where their mitred corners reach.
      {"stroked path at scale 0.3, half opaque", StrokedTriangle, 0.3f, 0, {0, 0}, {0, 0, 120, 120}, 0.5f, 2},
      {"2 x 2 image at 1.2 px a tile", FourPixels, 0.6f, 0, {0, 0}, {0, 0, 120, 120}, 1, 0},
      // The picture through the coverage: its mask's alpha and colour are rounded once more.
      {"3 x 3 path filled with a bitmap at scale 0.3", BitmapSquare, 0.3f, 0, {0, 0}, {0, 0, 120, 120}, 1, 3},
      {"3 x 3 path filled with a bitmap at scale 0.3 turned", BitmapSquare, 0.3f, 20, {25, 5}, {0, 0, 120, 120}, 1,
       -1},
      {"3 x 3 path filled with a bitmap at scale 0.2 clipped", BitmapSquare, 0.2f, 0, {0.3f, 0.15f},
       {3.5f, 2.25f, 15.5f, 17}, 1, 3},
      // The stroke's bitmap, named by a resource brush, over a solid fill: where the mitred corners reach into
      // the next tiles, their fill lies under the stroke rather than over it.
      {"path stroked with a bitmap at scale 0.3, half opaque", BitmapStrokedTriangle, 0.3f, 0, {0, 0},
       {0, 0, 120, 120}, 0.5f, 4},
      {"path stroked with a bitmap at scale 0.3 turned", BitmapStrokedTriangle, 0.3f, 35, {40, 0}, {0, 0, 120, 120},
       1, -1},
      {"path stroked with a bitmap at 1.5 px a tile", BitmapStrokedTriangle, 0.5f, 0, {0, 0}, {0, 0, 120, 120}, 1,
       0},
  };
  auto MeanAlpha = [](const TpxBitmap* B) {
    double Sum = 0;
    for (int32_t I = 0; I < B->Width() * B->Height(); ++I) Sum += B->Bits()[I] >> 24;
    return Sum / (B->Width() * B->Height());
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOwned<TpxVisualObject> O;
    std::function<void(TpxCanvas*, int, int)> DrawTile;
    if (C.Kind == OnePixel || C.Kind == FourPixels) {
      auto* I = Create<TpxImage>(nullptr);
      O.reset(I);
      if (C.Kind == OnePixel) {
        I->Bitmap()->SetSize(1, 1);
        I->Bitmap()->Clear(0xFF3050A0);
      } else {
        I->Bitmap()->SetSize(2, 2);
        const uint32_t Pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0};
        std::copy(std::begin(Pixels), std::end(Pixels), I->Bitmap()->Bits());
      }
      I->SetWrapMode(pnImageTile);
      DrawTile = [I](TpxCanvas* On, int Col, int Row) {
        const float S = float(I->Bitmap()->Width());
        On->DrawBitmap(I->Bitmap(), TpxRect{0, 0, S, S}, TpxRect{Col * S, Row * S, Col * S + S, Row * S + S},
                       I->GetAbsoluteOpacity(), true);
      };
    } else {
      auto* P = Create<TpxPath>(nullptr);
      O.reset(P);
      const bool Squared = C.Kind == Square || C.Kind == BitmapSquare;
      P->Data()->SetData(Squared ? "M 0,0 L 3,0 L 3,3 L 0,3 Z" : "M 0,0 L 3,0 L 3,3 Z");
      P->Fill()->SetSolidColor(0xFF2060C0);
      if (Squared) P->Stroke()->SetStyle(pnBrushNone);
      if (C.Kind == BitmapSquare) P->Fill()->Assign(Picture->Brush());
      if (C.Kind == BitmapStrokedTriangle) {
        P->Stroke()->SetStyle(pnBrushResource);
        P->Stroke()->Resource()->SetResource(Picture.get());
      }
      P->SetStrokeThickness(0.2f);
      P->SetWrapMode(pnPathTile);
      DrawTile = [P](TpxCanvas* On, int Col, int Row) {
        const TpxRect S = P->GetShapeRect();
        TpxRect R = P->Data()->GetBounds();
        RectOffset(R, S.Left + (3 + 2 * S.Left) * float(Col), S.Top + (3 + 2 * S.Top) * float(Row));
        On->FillPath(P->Data(), R, P->GetAbsoluteOpacity());
        On->DrawPath(P->Data(), R, P->GetAbsoluteOpacity());
      };
    }
    O->SetBounds(0, 0, 100, 100);
    O->SetOpacity(C.Opacity);
    Scene.AddObject(O.get());
    TpxMatrix M = IdentityMatrix;
    const float Turn = DegToRad(C.Turn);
    M.m00 = M.m11 = C.Scale * std::cos(Turn);
    M.m01 = C.Scale * std::sin(Turn), M.m10 = -M.m01;
    M.m20 = C.Offset.X, M.m21 = C.Offset.Y;
    TOwned<TpxBitmap> Pictures[2] = {TOwned<TpxBitmap>(Create<TpxBitmap>(120, 120)),
                                     TOwned<TpxBitmap>(Create<TpxBitmap>(120, 120))};
    for (int Every = 0; Every < 2; ++Every) {
      TpxCanvas* On = Pictures[Every]->GetCanvas();
      Scene.Canvas = On;
      On->IntersectClipRect(C.Clip);
      On->SetMatrix(M);
      O->BeforePaint();
      if (Every) {
        On->IntersectClipRect(TpxRect{0, 0, 100, 100});
        // Round(100 / tile) + 1 a side.
        const int Tiles = C.Kind == OnePixel ? 101 : C.Kind == FourPixels ? 51 : 34;
        for (int Col = 0; Col < Tiles; ++Col)
          for (int Row = 0; Row < Tiles; ++Row) DrawTile(On, Col, Row);
      } else {
        O->Paint();
      }
      O->AfterPaint();
    }
    Scene.RemoveObject(O.get());
    const double Painted = MeanAlpha(Pictures[0].get()), EveryTile = MeanAlpha(Pictures[1].get());
    EXPECT_NEAR(Painted, EveryTile, 0.03 * EveryTile);
    if (C.Diff < 0) continue;
    int Diff = 0;
    for (int32_t I = 0; I < 120 * 120; ++I)
      for (int Shift = 0; Shift < 32; Shift += 8)
        Diff = std::max(Diff, std::abs(int((Pictures[0]->Bits()[I] >> Shift) & 0xFF) -
                                       int((Pictures[1]->Bits()[I] >> Shift) & 0xFF)));
    EXPECT_LE(Diff, C.Diff);
  }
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
