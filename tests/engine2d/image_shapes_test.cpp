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

// Keeps where each tile is drawn (a path's fill; its stroke goes the same place) and stops a paint that
// draws more tiles than any target shows, so that an endless one fails rather than hangs.
class TTileCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TTileCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  static constexpr size_t Cap = 200000;
  std::vector<TpxRect> Tiles;
  void DrawBitmap(TpxBitmap*, const TpxRect&, const TpxRect& D, float, bool) override { Tile(D); }
  void FillPath(TpxPathData*, const TpxRect& R, float) override { Tile(R); }
  void DrawPath(TpxPathData*, const TpxRect&, float) override {}

 private:
  void Tile(const TpxRect& R) {
    if (Tiles.size() == Cap) throw std::length_error("more tiles than any target shows");
    Tiles.push_back(R);
  }
};

using TileBoundTest = ShapePaintTest<TTileCanvas>;

// Tiles far smaller than their object, on the fixture's 300 x 300 canvas: the paint ends, draws no tile
// outside what the canvas shows, and of tiles nearer than a pixel on the target draws every so many from
// the first, at the places the tiling gives them.
TEST_F(TileBoundTest, TinyTilesEndInsideTheClipAtLeastAPixelApart) {
  auto Image = [this](float Side) {
    auto* I = Add<TpxImage>(Side, Side);
    I->SetWrapMode(pnImageTile);
    return static_cast<TpxVisualObject*>(I);
  };
  auto Path = [this](bool Stroked) {
    auto* P = Add<TpxPath>(200, 200);
    P->Data()->SetData("M 0,0 L 0.01,0.01");
    if (!Stroked) P->Stroke()->SetStyle(pnBrushNone);
    P->SetWrapMode(pnPathTile);
    return static_cast<TpxVisualObject*>(P);
  };
  const float Turn = DegToRad(30);
  TpxMatrix Quarter = IdentityMatrix, Turned = IdentityMatrix;
  Quarter.m00 = Quarter.m11 = 0.25f;
  Turned.m00 = Turned.m11 = std::cos(Turn);
  Turned.m01 = std::sin(Turn), Turned.m10 = -std::sin(Turn);
  struct TCase {
    const char* Name;
    std::function<TpxVisualObject*()> Make;
    TpxMatrix Matrix;
    TpxRect Clip;    // the part of the canvas painted, and of it the object, in pixels
    float Reach;     // pixels a tile's drawing reaches past its rectangle
    size_t Tiles;    // how many are drawn; 0: at most Bound
    size_t Bound;
  } Cases[] = {
      // One tile on each pixel of the canvas: 300 a side.
      {"1 x 1 image over 100,000 x 100,000", [&] { return Image(100000); }, IdentityMatrix, {0, 0, 300, 300}, 0,
       300 * 300, 0},
      // Painted into an update region: one on each of its pixels.
      {"1 x 1 image over 100,000 x 100,000 updating a part", [&] { return Image(100000); }, IdentityMatrix,
       {50, 60, 80, 100}, 0, 30 * 40, 0},
      // A tile is a quarter pixel: every fourth, 0, 4, .. 96 of 0 .. 100 a side.
      {"1 x 1 image over 100 x 100 at a quarter scale", [&] { return Image(100); }, Quarter, {0, 0, 25, 25}, 0,
       25 * 25, 0},
      // Without stroke a tile is 0.01 pixels: every hundredth of 0 .. round(200 / 0.01) a side, 0, 100, ..
      // 20000 (its single 0.01 puts the last on the clip's edge, to within rounding).
      {"0.01 path over 200 x 200", [&] { return Path(false); }, IdentityMatrix, {0, 0, 200, 200}, 0, 201 * 201,
       0},
      // The stroke of 1 insets the path by 0.5, puts tiles 1.01 apart and reaches 5 past them (a mitred
      // corner, ten times half the stroke): tiles 0 .. 202 a side, those with 0.5 + 1.01 i - 5 < 200.
      {"0.01 path over 200 x 200 stroked", [&] { return Path(true); }, IdentityMatrix, {0, 0, 200, 200}, 5,
       203 * 203, 0},
      // Turned, the tiles that reach into the canvas: its area, and along its edges at most two a pixel.
      {"1 x 1 image over 100,000 x 100,000 turned", [&] { return Image(100000); }, Turned, {0, 0, 300, 300}, 0, 0,
       300 * 300 + 4 * 300 * 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TpxVisualObject* O = C.Make();
    Canvas->Tiles.clear();
    Canvas->ResetClipRect();
    Canvas->SetMatrix(IdentityMatrix);
    Canvas->IntersectClipRect(C.Clip);
    Canvas->SetMatrix(C.Matrix);
    EXPECT_NO_THROW(PaintLog(O));
    const std::vector<TpxRect>& Tiles = Canvas->Tiles;
    if (C.Tiles)
      EXPECT_EQ(Tiles.size(), C.Tiles);
    else
      EXPECT_LE(Tiles.size(), C.Bound);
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
      for (auto A = Edges->begin(), B = std::next(A); B != Edges->end(); ++A, ++B) Near += (*B - *A) * Scale < 0.999f;
    EXPECT_EQ(Near, 0u);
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
