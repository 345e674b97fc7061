/*
 * Checks the extruded shapes (rectangle, ellipse, path and text) by rendering each onto a
 * recording 3D canvas and reading back its log and the last polygon it was given: centre, size,
 * layout rect and outline points. Most shapes are made on their own, given a canvas and rendered
 * directly. The repaint and design-time cases add the shape to a fake scene, which counts repaint
 * requests and carries the design flag. Two small subclasses record tile centres and mouse hook
 * calls. The text fixture starts GDI+ and swaps the default 2D canvas class for the length of each
 * test, because text lays out its glyphs on that canvas.
 */
#include "scene3d/extrusions3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/canvas_gdiplus.h"
#include "fake_scene3d.h"
#include "platform/gdiplus/text.h"
#include "recording_canvas3d.h"
#include "scene3d_test_util.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// The extent of a polygon's points, break markers left out.
TpxRect OutlineBounds(const std::vector<TpxPoint>& Polygon) {
  // Only the real points are copied, so the break marker's own coordinates do not widen the
  // extent.
  std::vector<TpxPoint> Points;
  for (const TpxPoint& P : Polygon)
    if (!(P == FigureBreakMarker)) Points.push_back(P);
  return PolygonBounds(Points);
}

// Returns size_t so the result compares directly with the 0u and 1u literals in the checks.
size_t CountOf(const std::vector<std::string>& Log, const std::string& Entry) {
  return size_t(std::count(Log.begin(), Log.end(), Entry));
}

// ---------------------------------------------------------------------------------------------
// Defaults and Flatness

TEST(Shape3DTest, NewShapesHaveTheirSizeFlatnessAndTwoSides) {
  struct TCase {
    const TClassInfo* Class;
    float W, H, D, Flatness;
  };
  // Each class is created through its class info with no owner. The plain shapes share a 4 x 4 x 1
  // box, Path differs only in its flatness of 2, and Text has its own 3 x 1 x 0.3 box.
  const TCase Cases[] = {{&TolShape3D::StaticClass(), 4, 4, 1, 1},     {&TolRectangle3D::StaticClass(), 4, 4, 1, 1},
                         {&TolEllipse3D::StaticClass(), 4, 4, 1, 1},   {&TolPath3D::StaticClass(), 4, 4, 1, 2},
                         {&TolText3D::StaticClass(), 3, 1, 0.3f, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class->Name);
    // Create hands back a base object; the cast lets TOwned free it as a shape at the end of each
    // pass.
    TOwned<TolShape3D> S(static_cast<TolShape3D*>(C.Class->Create(nullptr)));
    EXPECT_EQ(S->Width(), C.W);
    EXPECT_EQ(S->Height(), C.H);
    EXPECT_EQ(S->Depth(), C.D);
    EXPECT_EQ(S->Flatness(), C.Flatness);
    EXPECT_TRUE(S->TwoSide());
  }
  auto T = Make<TolText3D>();
  EXPECT_TRUE(T->WordWrap());
  EXPECT_TRUE(T->ZWrite());
  auto R = Make<TolRectangle3D>();
  EXPECT_EQ(R->Corners(), AllCorners);
  EXPECT_EQ(Make<TolPath3D>()->WrapMode(), pnPathStretch);
}

TEST(Shape3DTest, FlatnessNeverGoesBelowAQuarter) {
  // Inputs below a quarter, negative ones and NaN all read back as 0.25. Only values at or above
  // the floor, such as 5, are kept as given.
  const std::pair<float, float> Cases[] = {{0.1f, 0.25f}, {0.25f, 0.25f}, {-3, 0.25f},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.25f}, {5, 5}};
  for (const auto& [In, Out] : Cases) {
    auto S = Make<TolEllipse3D>();
    S->SetFlatness(In);
    EXPECT_EQ(S->Flatness(), Out) << In;
  }
}

TEST(Shape3DTest, AllFourCornersAreNotStored) {
  auto R = Make<TolRectangle3D>();
  const TPropInfo* P = R->ClassType().FindProp("Corners");
  ASSERT_NE(P, nullptr);
  // Every corner set is the default, so the property counts as default; leaving out a single
  // corner makes it non-default.
  EXPECT_TRUE(P->IsDefaultValue(R.get()));
  R->SetCorners(TpxCorners{pnCornerTopLeft});
  EXPECT_FALSE(P->IsDefaultValue(R.get()));
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST(Shape3DTest, BeforePaintShiftsTheWorldByHalfTheBox) {
  auto Canvas = RecordingCanvas();
  auto S = Make<TolRectangle3D>();
  S->SetWidth(6);
  S->SetHeight(2);
  S->Position()->SetPoint(MakePoint3D(1, 2, 3));
  S->SetCanvas(Canvas.get());
  // The translation row is the position minus half the width and half the height: (1 - 3, 2 - 1,
  // 3) = (-2, 1, 3). Z is not shifted, and row 0 stays unit X, so there is no scale or turn on
  // that axis.
  S->BeforePaint();
  const TolMatrix& M = Canvas->WorldMatrix();
  ExpectPoint(M.Row(3), 1 - 3, 2 - 1, 3);
  ExpectPoint(M.Row(0), 1, 0, 0);
}

TEST(Shape3DTest, RectangleAndEllipseFillTheirOutlineOverTheBox) {
  struct TCase {
    const char* Name;
    TOwned<TolShape3D> Shape;
    bool Closed;
  };
  // Make returns a different owner type, so release moves each shape into a TOwned of the base
  // class. Closed records whether the outline ends with a break marker: the rectangle's does and
  // the ellipse's does not.
  TCase Cases[] = {{"rectangle", TOwned<TolShape3D>(Make<TolRectangle3D>().release()), true},
                   {"ellipse", TOwned<TolShape3D>(Make<TolEllipse3D>().release()), false}};
  for (TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Canvas = RecordingCanvas();
    C.Shape->SetWidth(5);
    C.Shape->SetHeight(2);
    C.Shape->SetDepth(0.5f);
    C.Shape->SetCanvas(Canvas.get());
    C.Shape->Render();
    ASSERT_EQ(CountOf(Canvas->Log, "FillPolygon"), 1u);
    // The fill is centred on half the box in X and Y with Z at 0, and its size is the full box
    // including depth. These shapes pass an empty layout rect; only text fills that in.
    ExpectPoint(Canvas->PolyCenter, 2.5f, 1, 0);
    ExpectPoint(Canvas->PolySize, 5, 2, 0.5f);
    EXPECT_TRUE(RectIsEmpty(Canvas->PolyRect));
    // The outline is in the box's own units, so a 5 x 2 box gives an outline running from 0 to 5
    // across and reaching 2 at the bottom.
    const TpxRect B = OutlineBounds(Canvas->PolyPoints);
    EXPECT_NEAR(B.Left, 0, 1e-4);
    EXPECT_NEAR(B.Right, 5, 1e-4);
    EXPECT_NEAR(B.Bottom, 2, 1e-4);
    EXPECT_EQ(Canvas->PolyPoints.back() == FigureBreakMarker, C.Closed);
  }
}

TEST(Shape3DTest, PlainRectangleIsItsFourCornersAndAFlatOneDrawsNothing) {
  auto Canvas = RecordingCanvas();
  auto R = Make<TolRectangle3D>();
  R->SetCanvas(Canvas.get());
  R->Render();
  ASSERT_FALSE(Canvas->PolyPoints.empty());
  EXPECT_EQ(Canvas->PolyPoints.back(), FigureBreakMarker);
  // The last point is the break marker, so it is skipped. The remaining points, with any repeats
  // merged, must be exactly the four corners of the default 4 x 4 box.
  std::set<std::pair<float, float>> Distinct;
  for (size_t I = 0; I + 1 < Canvas->PolyPoints.size(); ++I)
    Distinct.emplace(Canvas->PolyPoints[I].X, Canvas->PolyPoints[I].Y);
  const std::set<std::pair<float, float>> Corners = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_EQ(Distinct, Corners);
  Canvas->TakeLog();
  // A box with zero height produces no FillPolygon at all.
  R->SetHeight(0);
  R->Render();
  EXPECT_EQ(CountOf(Canvas->Log, "FillPolygon"), 0u);
}

// ---------------------------------------------------------------------------------------------
// Paths

TEST(Path3DTest, WrapModesSizeTheOutline) {
  struct TCase {
    TpxPathWrapMode Mode;
    float SX, SY;
  };
  // An 8 x 2 outline on a 4 x 4 object.
  const TCase Cases[] = {{pnPathOriginal, 8, 2}, {pnPathFit, 4, 1}, {pnPathStretch, 4, 4}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Mode));
    auto Canvas = RecordingCanvas();
    auto P = Make<TolPath3D>();
    P->Path()->SetData("M 0,0 L 8,0 L 8,2 Z");
    P->SetWrapMode(C.Mode);
    P->SetCanvas(Canvas.get());
    P->Render();
    ASSERT_EQ(CountOf(Canvas->Log, "FillPolygon"), 1u);
    ExpectPoint(Canvas->PolyCenter, 2, 2, 0);
    ExpectPoint(Canvas->PolySize, C.SX, C.SY, 1);
    EXPECT_TRUE(RectIsEmpty(Canvas->PolyRect));
  }
}

// Records the centre of every tile.
class TTileCanvas3D : public TRecordingCanvas3D {
  DECLARE_CLASS(TTileCanvas3D, TRecordingCanvas3D)
 public:
  using TRecordingCanvas3D::TRecordingCanvas3D;
  std::vector<std::pair<float, float>> Centers;
  void FillPolygon(const TolVector& Center, const TolVector& Size, const TpxRect& ARect,
                   std::span<const TpxPoint> Polygon, float Opacity) override {
    // The centre is recorded before the base call, so the base canvas still logs the fill and
    // keeps the polygon.
    Centers.emplace_back(Center.X, Center.Y);
    TRecordingCanvas3D::FillPolygon(Center, Size, ARect, Polygon, Opacity);
  }
};

TEST(Path3DTest, UnitPathTilesAFourByFourObjectWithTwentyFiveTilesInTheirCells) {
  TTileCanvas3D Canvas(nullptr, 200, 100, false, olLowQuality);
  auto P = Make<TolPath3D>();
  P->Path()->SetData("M 0,0 L 1,0 L 1,1 Z");
  P->SetWrapMode(pnPathTile);
  P->SetCanvas(&Canvas);
  P->Render();
  // A unit tile on a 4 x 4 object gives five tiles per side, one more than the four that fit, with
  // centres at 0.5, 1.5 and so on.
  ASSERT_EQ(Canvas.Centers.size(), 25u);
  ExpectPoint(Canvas.PolySize, 1, 1, 1);
  // Column by column, from the 2D top-left, whose y runs down while the object's Y runs up.
  EXPECT_EQ(Canvas.Centers.front(), std::make_pair(0.5f, 3.5f));
  EXPECT_EQ(Canvas.Centers[1], std::make_pair(0.5f, 2.5f));
  EXPECT_EQ(Canvas.Centers[5], std::make_pair(1.5f, 3.5f));
  // All 25 centres differ, so no cell is filled twice.
  EXPECT_EQ(std::set(Canvas.Centers.begin(), Canvas.Centers.end()).size(), 25u);
}

TEST(Path3DTest, TinyTilesAreBounded) {
  TTileCanvas3D Canvas(nullptr, 200, 100, false, olLowQuality);
  auto P = Make<TolPath3D>();
  P->Path()->SetData("M 0,0 L 0.0001,0 L 0.0001,0.0001 Z");
  P->SetWrapMode(pnPathTile);
  P->SetCanvas(&Canvas);
  P->Render();
  // Tiles 0.0001 wide would need about 40000 per side. The count is held to PathMaxTilesPerSide,
  // plus the same one extra per side as in the unit case.
  const size_t Side = PathMaxTilesPerSide + 1;
  EXPECT_EQ(Canvas.Centers.size(), Side * Side);
}

TEST(Path3DTest, PathsWithoutAreaDrawNothing) {
  // The cases are empty data, a closed line with no area, a coordinate beyond the float range and
  // unparseable text. Under every wrap mode each must produce neither a fill nor any other draw.
  const char* Cases[] = {"", "M 0,0 L 5,0 Z", "M 0,0 L 1e39,0 L 1,1 Z", "M nonsense"};
  for (const char* Data : Cases) {
    SCOPED_TRACE(Data);
    for (TpxPathWrapMode Mode : {pnPathOriginal, pnPathFit, pnPathStretch, pnPathTile}) {
      auto Canvas = RecordingCanvas();
      auto P = Make<TolPath3D>();
      P->Path()->SetData(Data);
      P->SetWrapMode(Mode);
      P->SetCanvas(Canvas.get());
      P->Render();
      EXPECT_EQ(CountOf(Canvas->Log, "FillPolygon"), 0u);
      EXPECT_TRUE(Canvas->Draws.empty());
    }
  }
}

TEST(Shape3DTest, BoxesThatAreNotFiniteDrawNothing) {
  // A non-finite width alone must suppress the fill. The path is given a real triangle so that
  // only the box can be the cause.
  const float Inf = std::numeric_limits<float>::infinity(), NaN = std::numeric_limits<float>::quiet_NaN();
  const TClassInfo* Classes[] = {&TolRectangle3D::StaticClass(), &TolEllipse3D::StaticClass(),
                                 &TolPath3D::StaticClass()};
  for (const TClassInfo* Class : Classes)
    for (float Bad : {Inf, NaN}) {
      SCOPED_TRACE(Class->Name);
      auto Canvas = RecordingCanvas();
      TOwned<TolShape3D> S(static_cast<TolShape3D*>(Class->Create(nullptr)));
      // As yields null for the rectangle and ellipse, so only the path gets data.
      if (auto* P = As<TolPath3D>(S.get())) P->Path()->SetData("M 0,0 L 1,0 L 1,1 Z");
      S->SetWidth(Bad);
      S->SetCanvas(Canvas.get());
      S->Render();
      EXPECT_EQ(CountOf(Canvas->Log, "FillPolygon"), 0u);
    }
}

TEST(Path3DTest, DesignedPathDrawsItsBoxUnlessLocked) {
  for (bool Locked : {false, true}) {
    SCOPED_TRACE(Locked);
    auto Canvas = RecordingCanvas();
    TFakeScene3D Scene(Canvas.get());
    // In design mode an unlocked path draws its bounding box as a cube; locking it removes that
    // draw as well.
    Scene.Designing = true;
    auto* P = Scene.Add(Create<TolPath3D>(nullptr));
    P->SetWidth(3);
    P->SetLocked(Locked);
    P->SetCanvas(Canvas.get());
    P->Render();
    if (Locked) {
      EXPECT_TRUE(Canvas->Draws.empty());
      continue;
    }
    ASSERT_EQ(Canvas->Draws.size(), 1u);
    EXPECT_EQ(Canvas->Draws[0].Kind, "DrawCube");
    EXPECT_EQ(Canvas->Draws[0].Diffuse, 0x8060A799u);
    // Centred on the object once the world's half-box shift applies.
    ExpectPoint(Canvas->Draws[0].A, 1.5f, 2, 0);
    // B is the cube's size: the width of 3 set here, the default height of 4 and the default depth
    // of 1.
    ExpectPoint(Canvas->Draws[0].B, 3, 4, 1);
  }
}

TEST(Path3DTest, PathIsCopiedAndStreamedInItsBinaryFormOnly) {
  auto P = Make<TolPath3D>();
  auto Src = TOwned<TpxPathData>(Create<TpxPathData>());
  Src->SetData("M 0,0 L 2,0 L 2,2 Z");
  // After SetPath the shape's path data equals the source's. The textual Data property reports
  // itself as not stored, so streaming writes only the binary form.
  P->SetPath(Src.get());
  EXPECT_EQ(P->Path()->PathData(), Src->PathData());
  const TPropInfo* Data = P->Path()->ClassType().FindProp("Data");
  ASSERT_NE(Data, nullptr);
  EXPECT_FALSE(Data->IsStored(P->Path()));
}

TEST(Shape3DTest, PropertyChangesRepaintExceptWordWrap) {
  TFakeScene3D Scene;
  auto* R = Scene.Add(Create<TolRectangle3D>(nullptr));
  auto* T = Scene.Add(Create<TolText3D>(nullptr));
  auto* P = Scene.Add(Create<TolPath3D>(nullptr));
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    int Repaints;
  };
  // The cases run in order and share the three objects. "same CornerType" expects no repaint only
  // because the case before it already set a bevel.
  const TCase Cases[] = {
      {"Flatness", [&] { R->SetFlatness(3); }, 1},
      {"xRadius", [&] { R->SetxRadius(0.5f); }, 1},
      {"yRadius", [&] { R->SetyRadius(0.5f); }, 1},
      {"Corners", [&] { R->SetCorners(TpxCorners{pnCornerTopLeft}); }, 1},
      {"CornerType", [&] { R->SetCornerType(pnCornerBevel); }, 1},
      {"same CornerType", [&] { R->SetCornerType(pnCornerBevel); }, 0},
      {"Text", [&] { T->SetText(u"x"); }, 1},
      {"Font", [&] { T->Font()->SetSize(20); }, 1},
      {"Stretch", [&] { T->SetStretch(true); }, 1},
      {"HorzTextAlign", [&] { T->SetHorzTextAlign(pnTextAlignFar); }, 1},
      {"VertTextAlign", [&] { T->SetVertTextAlign(pnTextAlignFar); }, 1},
      {"WordWrap", [&] { T->SetWordWrap(false); }, 0},
      {"WrapMode", [&] { P->SetWrapMode(pnPathTile); }, 1},
      {"Path", [&] { P->Path()->SetData("M 0,0 L 1,1"); }, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The counter is reset before each case, so every count covers a single change.
    Scene.RepaintRequests = 0;
    C.Change();
    EXPECT_EQ(Scene.RepaintRequests, C.Repaints);
  }
}

// ---------------------------------------------------------------------------------------------
// Mouse

class TMouseShape3D : public TolShape3D {
  DECLARE_CLASS(TMouseShape3D, TolShape3D)
 public:
  using TolShape3D::TolShape3D;
  // Calls keeps the order in which the hooks ran; LastX and LastY keep the point passed to the
  // most recent one.
  std::vector<std::string> Calls;
  float LastX = 0, LastY = 0;
  void ShapeMouseMove(TShiftState, float X, float Y) override { Note("Move", X, Y); }
  void ShapeMouseDown(TMouseButton, TShiftState, float X, float Y) override { Note("Down", X, Y); }
  void ShapeMouseUp(TMouseButton, TShiftState, float X, float Y) override { Note("Up", X, Y); }

 private:
  void Note(const char* What, float X, float Y) {
    Calls.push_back(What);
    LastX = X;
    LastY = Y;
  }
};

TEST(Shape3DMouseTest, HitsReachTheHooksInTheShapesTwoDCoordinates) {
  struct TCase {
    TolVector Pos, Dir;
    float X2, Y2;
  };
  // A 4 x 4 x 1 shape, placed away from the scene origin: the hooks get local points.
  const TCase Cases[] = {{V(1, 0, 10), V(0, 0, -1, 0), 3, 0}, {V(-1.5f, 10, 0.2f), V(0, -1, 0, 0), 0.5f, 0.3f}};
  for (const TCase& C : Cases) {
    TMouseShape3D S(nullptr);
    S.Position()->SetPoint(MakePoint3D(5, -2, 1));
    // The 7, 8 point passed with the event is not what the hooks get on a hit. They get the hit
    // point in the shape's own 2D coordinates, checked against X2 and Y2.
    S.MouseMove({}, 7, 8, 0, 0, C.Pos, C.Dir);
    S.MouseDown(mbLeft, {}, 7, 8, C.Pos, C.Dir);
    S.MouseUp(mbLeft, {}, 7, 8, C.Pos, C.Dir);
    EXPECT_EQ(S.Calls, (std::vector<std::string>{"Move", "Down", "Up"}));
    EXPECT_NEAR(S.LastX, C.X2, 1e-4);
    EXPECT_NEAR(S.LastY, C.Y2, 1e-4);
  }
}

TEST(Shape3DMouseTest, AMissReachesOnlyMouseUpWithTheEventsOwnPoint) {
  TMouseShape3D S(nullptr);
  const TolVector Pos = V(10, 10, 10), Dir = V(0, 0, 1, 0);
  S.MouseMove({}, 7, 8, 0, 0, Pos, Dir);
  S.MouseDown(mbLeft, {}, 7, 8, Pos, Dir);
  S.MouseUp(mbLeft, {}, 7, 8, Pos, Dir);
  // The ray starts at (10, 10, 10) and runs along +Z, so it misses the shape. Move and down never
  // reach their hooks, but up still does, with the event's own 7, 8.
  EXPECT_EQ(S.Calls, std::vector<std::string>{"Up"});
  EXPECT_EQ(S.LastX, 7);
  EXPECT_EQ(S.LastY, 8);
}

TEST(Shape3DMouseTest, TheVisualObjectsEventsComeFirstAndAHandlerMayFreeTheShape) {
  std::vector<std::string> Log;
  // The shape is held by a raw pointer because the OnMouseUp handler frees it; an owning holder
  // would free it a second time.
  auto* S = new TMouseShape3D(nullptr);
  const TolVector Pos = V(0, 0, 10), Dir = V(0, 0, -1, 0);
  S->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
    Log.push_back("OnMouseDown");
  };
  // OnMouseDown runs first and then the Down hook, as the log and Calls show.
  S->MouseDown(mbLeft, {}, 7, 8, Pos, Dir);
  EXPECT_EQ(S->Calls, std::vector<std::string>{"Down"});
  // A handler that frees the shape (a close button would) ends the event before the hook.
  S->OnMouseUp = [&](TObject* Sender, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
    Log.push_back("OnMouseUp");
    Free(Sender);
  };
  S->MouseUp(mbLeft, {}, 7, 8, Pos, Dir);
  // Only the local log is checked after MouseUp, since the shape has been freed and S must not be
  // read.
  EXPECT_EQ(Log, (std::vector<std::string>{"OnMouseDown", "OnMouseUp"}));
}

// ---------------------------------------------------------------------------------------------
// Text

class Text3DTest : public testing::Test {
 protected:
  // GpStartup comes before any text layout. Each test gets a fresh canvas and a text of "Hi"
  // already attached to it.
  void SetUp() override {
    GpStartup();
    Canvas = RecordingCanvas();
    T = Make<TolText3D>();
    T->SetCanvas(Canvas.get());
    T->SetText(u"Hi");
  }

  // The text lays out its glyphs on the default 2D canvas; put back after the text and canvas have gone.
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>()};
  TOwned<TRecordingCanvas3D> Canvas;
  TOwned<TolText3D> T;
};

TEST_F(Text3DTest, StretchedTextFillsTheWholeBox) {
  // With Stretch the glyph polygon fills the whole 3 x 1 x 0.3 box and passes no layout rect.
  T->SetStretch(true);
  T->Render();
  ASSERT_EQ(CountOf(Canvas->Log, "FillPolygon"), 1u);
  ExpectPoint(Canvas->PolyCenter, 1.5f, 0.5f, 0);
  ExpectPoint(Canvas->PolySize, 3, 1, 0.3f);
  EXPECT_TRUE(RectIsEmpty(Canvas->PolyRect));
}

TEST_F(Text3DTest, ShortTextKeepsItsPlaceInTheLayoutBox) {
  T->Font()->SetSize(5);
  for (TpxTextAlign Align : {pnTextAlignNear, pnTextAlignCenter, pnTextAlignFar}) {
    SCOPED_TRACE(int(Align));
    T->SetHorzTextAlign(Align);
    Canvas->TakeLog();
    T->Render();
    ASSERT_EQ(CountOf(Canvas->Log, "FillPolygon"), 1u);
    ExpectPoint(Canvas->PolyCenter, 1.5f, 0.5f, 0);
    ExpectPoint(Canvas->PolySize, 3, 1, 0.3f);
    // The layout box is the 3 x 1 box at ten 2D units per object unit, 30 x 10. Near alignment
    // puts the text's middle left of 10, centre puts it near 15 and far puts it right of 20.
    EXPECT_EQ(Canvas->PolyRect, MakeRect(0, 0, 30, 10));
    const TpxRect B = OutlineBounds(Canvas->PolyPoints);
    const float Mid = (B.Left + B.Right) / 2;
    if (Align == pnTextAlignNear) {
      EXPECT_LT(Mid, 10);
    }
    if (Align == pnTextAlignCenter) {
      EXPECT_NEAR(Mid, 15, 2);
    }
    if (Align == pnTextAlignFar) {
      EXPECT_GT(Mid, 20);
    }
  }
}

// The glyphs keep a tenth of their 2D size however far they overflow the layout box, on any side.
TEST_F(Text3DTest, OverflowingTextKeepsItsScaleAndPlace) {
  // Word wrap is turned off so the long line stays on one line and overflows the 30-unit layout
  // width.
  T->SetWordWrap(false);
  T->Font()->SetSize(5);
  T->SetText(u"A much longer line than the box can hold");
  for (TpxTextAlign Align : {pnTextAlignNear, pnTextAlignCenter, pnTextAlignFar}) {
    SCOPED_TRACE(int(Align));
    T->SetHorzTextAlign(Align);
    Canvas->TakeLog();
    T->Render();
    ASSERT_EQ(CountOf(Canvas->Log, "FillPolygon"), 1u);
    const TpxRect R = Canvas->PolyRect;
    EXPECT_GT(RectWidth(R), 30);
    // The size follows the widened rect at one tenth. For example, a rect from 0 to 10 high gives
    // a size of 1, and a centre Y of 1 - (0 + 10) / 20 = 0.5.
    EXPECT_NEAR(Canvas->PolySize.X, RectWidth(R) / 10, 1e-4);
    EXPECT_NEAR(Canvas->PolySize.Y, RectHeight(R) / 10, 1e-4);
    // The centre of the widened box, in object units with Y up.
    EXPECT_NEAR(Canvas->PolyCenter.X, (R.Left + R.Right) / 20, 1e-4);
    EXPECT_NEAR(Canvas->PolyCenter.Y, 1 - (R.Top + R.Bottom) / 20, 1e-4);
    if (Align == pnTextAlignNear) {
      EXPECT_LE(R.Left, 0.5f);
    }
    if (Align == pnTextAlignFar) {
      EXPECT_GE(R.Right, 29.5f);
    }
  }
}

TEST_F(Text3DTest, NothingIsDrawnWithoutTextOrTwoDCanvas) {
  // Empty text draws nothing. Restoring the text but clearing the default canvas class also draws
  // nothing; the fixture's scoped global puts the class back afterwards.
  T->SetText(u"");
  T->Render();
  T->SetText(u"Hi");
  DefaultCanvasClass = nullptr;
  T->Render();
  EXPECT_EQ(CountOf(Canvas->Log, "FillPolygon"), 0u);
}

}  // namespace
