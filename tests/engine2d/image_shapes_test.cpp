// Images and paths: placement of the picture or path in each wrap mode, nine slices, the design-time
// frame, the path hit test and loading an image by value.
#include "engine2d/image_shapes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

TEST_F(ImageShapesTest, TileCoversTheObjectAndOneMoreColumnAndRowClipped) {
  auto* I = Add<TpxImage>(100, 40);
  I->Bitmap()->SetSize(10, 10);
  I->SetWrapMode(pnImageTile);
  const TLog Log = PaintLog(I);
  ASSERT_EQ(Log.size(), 11u * 5u + 3u);
  EXPECT_EQ(Log[1], "IntersectClipRect");
  EXPECT_EQ(Log[2], "DrawBitmap 10x10 (0,0,10,10) (0,0,10,10) 1 fast");
  EXPECT_EQ(Log[Log.size() - 2], "DrawBitmap 10x10 (0,0,10,10) (100,40,110,50) 1 fast");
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
