// Paint box, selection frame and selection point: painting, hit tests, and moving and resizing with
// the mouse inside a parent.
#include "engine2d/paint_box.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine2d/brushes.h"
#include "fake_scene.h"
#include "recording_canvas.h"

namespace {

using TLog = std::vector<std::string>;

// Floats go through FloatToString so logs compare as text, e.g. "0.500".
std::string F(float V) { return FloatToString(V); }

// Logs the frame and ellipse calls with their rectangle, the fill colour and the dash.
class TGripCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TGripCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // TpxCanvas's version is called directly, bypassing any override in TRecordingCanvas. The matrix
  // still takes effect, and Log holds only the calls logged below.
  void SetMatrix(const TpxMatrix& M) override { TpxCanvas::SetMatrix(M); }
  // The dash current at the moment of drawing is logged, so a test can see the frame is drawn
  // dashed.
  void DrawRect(const TpxRect& R, float XR, float YR, TpxCorners C, float O, TpxCornerType T) override {
    Log.push_back("DrawRect " + RectToString(R) + " r" + F(XR) + "," + F(YR) + " c" + std::to_string(C.Bits()) +
                  " t" + std::to_string(T) + " " + F(O) + " dash" + std::to_string(StrokeDash()));
  }
  void FillEllipse(const TpxRect& R, float O) override {
    Log.push_back("FillEllipse " + RectToString(R) + " " + ColorToString(Fill()->GetSolidColor()) + " " + F(O));
  }
  void DrawEllipse(const TpxRect& R, float O) override {
    Log.push_back("DrawEllipse " + RectToString(R) + " " + ColorToString(Stroke()->GetSolidColor()) + " " + F(O));
  }
};

class PaintBoxTest : public ::testing::Test {
 protected:
  // The root is 300 by 300 and sits in the scene, so added objects have a scene, a canvas and a
  // bounding parent.
  void SetUp() override {
    Canvas = Create<TGripCanvas>(400, 400);
    Scene.Canvas = Canvas;
    Root = Create<TpxVisualObject>(nullptr);
    Root->SetBounds(0, 0, 300, 300);
    Scene.AddObject(Root);
  }
  void TearDown() override {
    Free(Root);
    Free(Canvas);
  }

  template <class T>
  T* Add(float X, float Y, float W, float H, TpxObject* Parent = nullptr) {
    T* O = Create<T>(nullptr);
    O->SetBounds(X, Y, W, H);
    O->SetParent(Parent ? Parent : Root);
    O->OnTrack = [this](TObject*) { ++Tracks; };
    O->OnChange = [this](TObject*) { ++Changes; };
    return O;
  }
  // The mouse at a scene point, handed to O in its local coordinates as a scene does.
  static void Press(TpxVisualObject* O, TMouseButton B, float X, float Y) {
    // The scene point is turned into O's local point, as a scene would do, and the shift state
    // matches the button.
    const TpxPoint P = O->AbsoluteToLocal({X, Y});
    O->MouseDown(B, {B == mbLeft ? ssLeft : ssRight}, P.X, P.Y);
  }
  static void MoveTo(TpxVisualObject* O, TShiftState Shift, float X, float Y) {
    const TpxPoint P = O->AbsoluteToLocal({X, Y});
    O->MouseMove(Shift, P.X, P.Y, 0, 0);
  }
  static void Release(TpxVisualObject* O, TMouseButton B, float X, float Y) {
    const TpxPoint P = O->AbsoluteToLocal({X, Y});
    O->MouseUp(B, {}, P.X, P.Y);
  }
  TLog PaintLog(TpxVisualObject* O) {
    // The log is cleared so it holds only this Paint's calls.
    Canvas->Log.clear();
    O->Paint();
    return Canvas->Log;
  }
  static std::string Bounds(TpxVisualObject* O) { return RectToString(O->GetBoundsRect()); }

  TFakeScene Scene;
  TGripCanvas* Canvas = nullptr;
  TpxVisualObject* Root = nullptr;
  int Tracks = 0;
  int Changes = 0;
};

// ---------------------------------------------------------------------------------------------
// Paint box.

TEST_F(PaintBoxTest, PaintBoxHandsItsCanvasToTheHandlerInLocalCoordinates) {
  auto* Box = Create<TpxPaintBox>(nullptr);
  Box->SetBounds(10, 20, 40, 30);
  Box->SetParent(Root);
  // The whole root is marked for update so that PaintChildren reaches the box.
  Scene.AddUpdateRect(TpxRect{0, 0, 300, 300});
  Canvas->Log.clear();
  Root->PaintChildren();
  // Without an OnPaint handler the box draws nothing.
  EXPECT_TRUE(Canvas->Log.empty());

  std::vector<std::pair<TObject*, TpxCanvas*>> Calls;
  TpxMatrix Seen;
  Box->OnPaint = [&](TObject* Sender, TpxCanvas* C) {
    Calls.emplace_back(Sender, C);
    Seen = C->Matrix();
  };
  Root->PaintChildren();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].first, Box);
  EXPECT_EQ(Calls[0].second, Canvas);
  // The translation equals the box position (10, 20), so the handler draws in the box's local
  // coordinates.
  EXPECT_EQ(Seen.m20, 10);
  EXPECT_EQ(Seen.m21, 20);
}

TEST_F(PaintBoxTest, PaintBoxPublishesItsOwnPaintEvent) {
  const TPropInfo* P = TpxPaintBox::StaticClass().FindProp("OnPaint");
  ASSERT_NE(P, nullptr);
  // The published OnPaint has the paint-event function type.
  EXPECT_EQ(*P->EventType, typeid(TpxPaintEvent::Fn));
}

// ---------------------------------------------------------------------------------------------
// Selection: moving.

TEST_F(PaintBoxTest, DraggingTheInsideMovesTheFrameWithinItsParent) {
  // The frame is 100 by 50 at (10, 10), pressed at (30, 30), an offset of 20 from its top-left. At
  // (330, 30) its left would be 310. With parent bounds the right edge stops at 300, so the left
  // is 200; without them the frame lands at (310, 10, 410, 60). At (-300, -300) it stops at (0,
  // 0).
  struct TCase {
    bool ParentBounds;
    TpxPoint To;
    const char* Bounds;
  } Cases[] = {
      {true, {330, 30}, "(200,10,300,60)"},  // right edge at the parent's
      {true, {-300, -300}, "(0,0,100,50)"},
      {false, {330, 30}, "(310,10,410,60)"},
  };
  for (const TCase& C : Cases) {
    auto* S = Add<TpxSelection>(10, 10, 100, 50);
    S->SetParentBounds(C.ParentBounds);
    Tracks = Changes = 0;
    Press(S, mbLeft, 30, 30);
    EXPECT_EQ(Scene.Captured, S);
    MoveTo(S, {ssLeft}, 130, 30);
    MoveTo(S, {ssLeft}, C.To.X, C.To.Y);
    // Moves only track; OnChange waits for the release.
    EXPECT_EQ(Changes, 0);
    Release(S, mbLeft, C.To.X, C.To.Y);
    EXPECT_EQ(Bounds(S), C.Bounds) << C.ParentBounds;
    // Two moves give two tracks.
    EXPECT_EQ(Tracks, 2);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Scene.Captured, nullptr);
    Free(S);
  }
}

TEST_F(PaintBoxTest, NarrowParentStopsTheFrameAtItsRightEdge) {
  auto* Parent = Create<TpxVisualObject>(nullptr);
  Parent->SetBounds(0, 0, 150, 200);
  Parent->SetParent(Root);
  auto* S = Add<TpxSelection>(10, 10, 100, 50, Parent);
  Press(S, mbLeft, 20, 20);
  MoveTo(S, {ssLeft}, 220, 20);
  Release(S, mbLeft, 220, 20);
  // The mouse would put X at 210, but the 150-wide parent stops the 100-wide frame at 150 - 100 =
  // 50.
  EXPECT_EQ(S->Position()->X(), 50);
  EXPECT_EQ(Changes, 1);
}

TEST_F(PaintBoxTest, RightButtonNeitherMovesNorChanges) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  Press(S, mbRight, 30, 30);
  MoveTo(S, {ssRight}, 130, 30);
  Release(S, mbRight, 130, 30);
  EXPECT_EQ(Bounds(S), "(10,10,110,60)");
  EXPECT_EQ(Tracks, 0);
  EXPECT_EQ(Changes, 0);
}

TEST_F(PaintBoxTest, MovingWithoutAPressDoesNotDrag) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  MoveTo(S, {ssLeft}, 130, 30);
  // A release with no press before it neither moves nor fires events.
  S->MouseUp(mbLeft, {}, 0, 0);
  EXPECT_EQ(Bounds(S), "(10,10,110,60)");
  EXPECT_EQ(Tracks + Changes, 0);
}

// ---------------------------------------------------------------------------------------------
// Selection: resizing by the grips.

TEST_F(PaintBoxTest, GripsResizeTheFrameAndKeepTheOppositeCorner) {
  // The frame spans (10,10)-(110,60) in a 300 by 300 parent.
  struct TCase {
    const char* Name;
    TpxPoint Grip;  // scene point of the press
    TpxPoint To;
    // The plain resizes keep the opposite corner and stop at 15 by 15 and at the parent's edges. A
    // proportional resize makes a square whose side is the mean of the plain width and height. At
    // bottom-right, (100 + 50) / 2 = 75 gives (10, 10, 85, 85), and (100 + 49) / 2 = 74.5 rounds
    // to 74. At top-left to (40, 20), (70 + 40) / 2 = 55 with (110, 60) fixed gives (55, 5). At
    // top-right, (140 + 60) / 2 = 100 with (10, 60) fixed gives a top of -40.
    bool Proportional;
    const char* Bounds;
  } Cases[] = {
      {"bottom-right", {110, 60}, {160, 100}, false, "(10,10,160,100)"},
      {"bottom-right to 5 by 5 stops at MinSize", {110, 60}, {15, 15}, false, "(10,10,25,25)"},
      {"bottom-right beyond the parent", {110, 60}, {500, 500}, false, "(10,10,300,300)"},
      {"top-left", {10, 10}, {40, 20}, false, "(40,20,110,60)"},
      {"top-left beyond the parent", {10, 10}, {-50, -50}, false, "(0,0,110,60)"},
      {"top-right", {110, 10}, {150, 0}, false, "(10,0,150,60)"},
      {"bottom-left", {10, 60}, {0, 100}, false, "(0,10,110,100)"},
      {"proportional bottom-right", {110, 60}, {110, 60}, true, "(10,10,85,85)"},
      {"proportional rounds halves to even", {110, 60}, {110, 59}, true, "(10,10,84,84)"},
      {"proportional top-left", {10, 10}, {40, 20}, true, "(55,5,110,60)"},
      {"proportional top-right", {110, 10}, {150, 0}, true, "(10,-40,110,60)"},
      {"proportional bottom-left", {10, 60}, {0, 100}, true, "(10,10,110,110)"},
  };
  for (const TCase& C : Cases) {
    auto* S = Add<TpxSelection>(10, 10, 100, 50);
    S->SetProportional(C.Proportional);
    Tracks = Changes = 0;
    Press(S, mbLeft, C.Grip.X, C.Grip.Y);
    MoveTo(S, {ssLeft}, C.To.X, C.To.Y);
    EXPECT_EQ(Bounds(S), C.Bounds) << C.Name;
    // One move gives one track; the change comes with the release.
    EXPECT_EQ(Tracks, 1) << C.Name;
    Release(S, mbLeft, C.To.X, C.To.Y);
    EXPECT_EQ(Changes, 1) << C.Name;
    Free(S);
  }
}

// A press off the exact corner still puts the corner on the mouse, so the frame never leaves a
// bounding parent.
TEST_F(PaintBoxTest, PressOffTheCornerPutsTheCornerOnTheMouse) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  // The press is 2 off the corner, yet the move puts the corner at (30, 30) and not at (28, 28).
  // At (-5, -5) it stops at (0, 0).
  Press(S, mbLeft, 8, 8);
  MoveTo(S, {ssLeft}, 30, 30);
  EXPECT_EQ(Bounds(S), "(30,30,110,60)");
  MoveTo(S, {ssLeft}, -5, -5);
  EXPECT_EQ(Bounds(S), "(0,0,110,60)");
}

TEST_F(PaintBoxTest, GripsFollowTheMouseOnAScaledParent) {
  auto* Parent = Create<TpxVisualObject>(nullptr);
  Parent->SetBounds(0, 0, 100, 100);
  Parent->Scale()->SetPoint({2, 2});
  Parent->SetParent(Root);
  auto* S = Add<TpxSelection>(10, 10, 40, 20, Parent);
  const TpxPoint Corner = S->LocalToAbsolute({40, 20});
  // The parent is scaled by 2. Dragging the bottom-right grip to the parent's local (70, 50) puts
  // the corner there, so mouse movement is measured in the parent's coordinates.
  const TpxPoint To = Parent->LocalToAbsolute({70, 50});
  Press(S, mbLeft, Corner.X, Corner.Y);
  MoveTo(S, {ssLeft}, To.X, To.Y);
  EXPECT_EQ(Bounds(S), "(10,10,70,50)");
}

// ---------------------------------------------------------------------------------------------
// Selection: hit test, hover marks, painting and settings.

TEST_F(PaintBoxTest, GripSquaresCountAsInside) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  struct TCase {
    TpxPoint P;
    bool Inside;
  } Cases[] = {
      {{50, 30}, true},  {{8, 8}, true},     {{112, 62}, true},  {{113, 7}, true},  {{7, 63}, true},
      {{6, 6}, false},   {{50, 8}, false},   {{10, 30}, false},  {{114, 60}, false},
  };
  // Points just past a corner, inside its grip, count as hits; (50, 8) past the top edge and (6,
  // 6) past the top-left grip do not.
  for (const TCase& C : Cases) EXPECT_EQ(S->PointInObject(C.P.X, C.P.Y), C.Inside) << PointToString(C.P);
  S->SetGripSize(10);
  // With grip size 10, a point 10 past the top-left corner also hits.
  EXPECT_TRUE(S->PointInObject(0, 0));
}

TEST_F(PaintBoxTest, HoverMarksFollowTheMouseWithNoButtonPressed) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  Scene.UpdateRects.clear();
  // With no button down, being near the top-right corner marks that grip and asks for a repaint.
  MoveTo(S, {}, 111, 9);
  EXPECT_TRUE(S->GripHovered(sgTopRight));
  EXPECT_FALSE(S->GripHovered(sgTopLeft));
  EXPECT_FALSE(Scene.UpdateRects.empty());

  Scene.UpdateRects.clear();
  // Still over the same grip, so nothing changes and nothing is repainted.
  MoveTo(S, {}, 112, 8);
  EXPECT_TRUE(Scene.UpdateRects.empty()) << "no change, no repaint";
  // With Shift held the marks are not updated.
  MoveTo(S, {ssShift}, 50, 30);
  EXPECT_TRUE(S->GripHovered(sgTopRight)) << "a modifier key leaves the marks";

  S->MouseEnter();
  S->MouseLeave();
  // Entering and leaving clear the hover marks.
  EXPECT_FALSE(S->GripHovered(sgTopRight));
}

TEST_F(PaintBoxTest, SelectionPaintsADashedFrameAndFourGrips) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  S->SetOpacity(0.5f);
  MoveTo(S, {}, 110, 10);  // over the top-right grip
  const std::string Blue = ColorToString(MakeColor(16, 114, 197, 255));
  const std::string White = ColorToString(MakeColor(255, 255, 255, 255));
  const std::string Red = ColorToString(MakeColor(255, 0, 0, 255));
  auto Grip = [&](const char* R, const std::string& Fill) {
    return TLog{"FillEllipse " + std::string(R) + " " + Fill + " 0.500",
                "DrawEllipse " + std::string(R) + " " + Blue + " 0.500"};
  };
  // The frame is drawn half a unit inside its local bounds, with the opacity passed through. Each
  // grip is a circle ±3 around a corner, filled then outlined in blue, and the hovered top-right
  // grip is filled red.
  TLog Expected{"DrawRect (0.500,0.500,99.500,49.500) r0,0 c15 t0 0.500 dash1"};
  for (const TLog& G : {Grip("(-3,-3,3,3)", White), Grip("(97,-3,103,3)", Red), Grip("(-3,47,3,53)", White),
                        Grip("(97,47,103,53)", White)})
    Expected.insert(Expected.end(), G.begin(), G.end());
  EXPECT_EQ(PaintLog(S), Expected);
  // After painting, the canvas's dash is back to solid and its thickness is 1.
  EXPECT_EQ(Canvas->StrokeDash(), pnDashSolid);
  EXPECT_EQ(Canvas->StrokeThickness(), 1);
}

TEST_F(PaintBoxTest, HiddenSelectionDrawsNothingButStillDrags) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  Scene.UpdateRects.clear();
  // Hiding asks for a repaint even though nothing is drawn afterwards.
  S->SetHideSelection(true);
  EXPECT_FALSE(Scene.UpdateRects.empty());
  EXPECT_TRUE(PaintLog(S).empty());
  Press(S, mbLeft, 30, 30);
  MoveTo(S, {ssLeft}, 40, 50);
  // Pressing at (30, 30) and moving to (40, 50) shifts the frame by (10, 20).
  EXPECT_EQ(Bounds(S), "(20,30,120,80)");
}

TEST_F(PaintBoxTest, SettingsAreLimited) {
  struct TCase {
    float Grip;
    float Stored;
  } Grips[] = {{50, 20}, {0.5f, 1}, {7, 7}};
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  for (const TCase& C : Grips) {
    Scene.UpdateRects.clear();
    S->SetGripSize(C.Grip);
    EXPECT_EQ(S->GripSize(), C.Stored) << C.Grip;
    EXPECT_FALSE(Scene.UpdateRects.empty());
  }
  struct TMin {
    int32_t Value, Stored;
  } Mins[] = {{0, 1}, {-4, 1}, {30, 30}};
  for (const TMin& C : Mins) {
    Scene.UpdateRects.clear();
    S->SetMinSize(C.Value);
    EXPECT_EQ(S->MinSize(), C.Stored) << C.Value;
    EXPECT_TRUE(Scene.UpdateRects.empty());
  }
}

TEST_F(PaintBoxTest, SelectionRectanglesReachBeyondTheFrame) {
  auto* S = Add<TpxSelection>(10, 10, 100, 50);
  // The absolute rectangle reaches 5 past the frame and the update rectangle 6.5.
  EXPECT_EQ(RectToString(S->GetAbsoluteRect()), "(5,5,115,65)");
  EXPECT_EQ(RectToString(S->GetUpdateRect()), "(3.500,3.500,116.500,66.500)");
  // Large grips, with their stroke, stay inside the repainted area.
  S->SetGripSize(20);
  const TpxRect U = S->GetUpdateRect();
  // With grip size 20 the update rectangle still covers the grip plus 1 beyond it on each side.
  EXPECT_LE(U.Left, 10 - 20 - 1);
  EXPECT_GE(U.Bottom, 60 + 20 + 1);
}

// ---------------------------------------------------------------------------------------------
// Selection point.

TEST_F(PaintBoxTest, PointKeepsItsSizeAndOwnsItsDesignGrips) {
  auto* P = Create<TpxSelectionPoint>(nullptr);
  P->SetParent(Root);
  EXPECT_TRUE(P->OwnDesignGrips());
  EXPECT_EQ(P->Width(), 6);
  P->SetWidth(40);
  P->SetHeight(1);
  // The point stays 6 by 6 whatever width or height is set.
  EXPECT_EQ(P->Width(), 6);
  EXPECT_EQ(P->Height(), 6);
}

TEST_F(PaintBoxTest, PointIsHitAroundItsPosition) {
  auto* P = Add<TpxSelectionPoint>(0, 0, 6, 6);
  P->Position()->SetPoint({50, 40});
  struct TCase {
    TpxPoint At;
    bool Inside;
  } Cases[] = {{{50, 40}, true}, {{47.5f, 42.9f}, true}, {{53, 40}, false}, {{50, 37}, false}, {{55, 45}, false}};
  for (const TCase& C : Cases) EXPECT_EQ(P->PointInObject(C.At.X, C.At.Y), C.Inside) << PointToString(C.At);
  // With the point at (50, 40) the update rectangle is (47, 37, 59, 49).
  EXPECT_EQ(RectToString(P->GetUpdateRect()), "(47,37,59,49)");
}

TEST_F(PaintBoxTest, PointDragsWithinItsParent) {
  struct TCase {
    bool ParentBounds;
    TpxPoint To;
    // The press is 1 off the position, yet after the drag the position is the mouse point itself.
    // With parent bounds, (400, -20) is held to (300, 0) inside the 300 by 300 root.
    const char* Position;
  } Cases[] = {
      {true, {120, 80}, "(120,80)"},
      {true, {400, -20}, "(300,0)"},
      {false, {400, -20}, "(400,-20)"},
  };
  for (const TCase& C : Cases) {
    auto* P = Add<TpxSelectionPoint>(0, 0, 6, 6);
    P->Position()->SetPoint({50, 40});
    P->SetParentBounds(C.ParentBounds);
    Tracks = Changes = 0;
    Press(P, mbLeft, 51, 41);
    EXPECT_EQ(Scene.Captured, P);
    MoveTo(P, {ssLeft}, 60, 60);
    MoveTo(P, {ssLeft}, C.To.X, C.To.Y);
    Release(P, mbLeft, C.To.X, C.To.Y);
    EXPECT_EQ(PointToString(P->Position()->GetPoint()), C.Position) << C.ParentBounds;
    EXPECT_EQ(Tracks, 2);
    EXPECT_EQ(Changes, 1);
    // Capture ended with the first release, so a second release fires no change.
    Release(P, mbLeft, C.To.X, C.To.Y);
    EXPECT_EQ(Changes, 1) << "a second release is no drag";
    Free(P);
  }
}

TEST_F(PaintBoxTest, PointRightPressDoesNotDrag) {
  auto* P = Add<TpxSelectionPoint>(0, 0, 6, 6);
  P->Position()->SetPoint({50, 40});
  Press(P, mbRight, 50, 40);
  MoveTo(P, {ssRight}, 90, 90);
  Release(P, mbRight, 90, 90);
  EXPECT_EQ(PointToString(P->Position()->GetPoint()), "(50,40)");
  EXPECT_EQ(Tracks + Changes, 0);
}

TEST_F(PaintBoxTest, PointIsRedWhenHoveredOrSelected) {
  auto* P = Add<TpxSelectionPoint>(0, 0, 6, 6);
  auto FillOf = [&] {
    const TLog L = PaintLog(P);
    // Each paint is one fill and one outline, and the fill is checked.
    EXPECT_EQ(L.size(), 2u);
    return L.empty() ? std::string() : L[0];
  };
  const std::string White = "FillEllipse (-3,-3,3,3) " + ColorToString(MakeColor(255, 255, 255, 255)) + " 1";
  const std::string Red = "FillEllipse (-3,-3,3,3) " + ColorToString(MakeColor(255, 0, 0, 255)) + " 1";
  EXPECT_EQ(FillOf(), White);

  Scene.UpdateRects.clear();
  // Entering and leaving each ask for a repaint and switch the fill between red and white.
  P->MouseEnter();
  EXPECT_FALSE(Scene.UpdateRects.empty());
  EXPECT_EQ(FillOf(), Red);
  Scene.UpdateRects.clear();
  P->MouseLeave();
  EXPECT_FALSE(Scene.UpdateRects.empty());
  EXPECT_EQ(FillOf(), White);

  // Being the scene's selected object also fills the point red.
  Scene.Selected = P;
  EXPECT_EQ(FillOf(), Red);
  Scene.Selected = nullptr;
}

}  // namespace
