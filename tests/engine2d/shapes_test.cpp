// Shapes: the rectangles they draw through the canvas, their stroke settings, hit tests, text sizing
// and the cached blur of the soft rectangles.
#include "engine2d/shapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/registry.h"
#include "host/utf.h"
#include "platform/gdiplus/text.h"
#include "recording_canvas.h"
#include "shape_paint_fixture.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// Formats a float the way the log entries expect it; the expected strings show 0.5 written as
// 0.500 and 1 written as 1.
std::string F(float V) { return FloatToString(V); }

// Logs the geometry and opacity of every drawing call.
class TShapeCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TShapeCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // Collects the matrices passed to MultiplyMatrix instead of applying them, so the stretch test
  // can read the scale factors afterwards.
  std::vector<TpxMatrix> Multiplied;

  // Each override logs its call name, geometry and opacity instead of drawing, so a paint can be
  // compared as a list of strings.
  void DrawLine(const TpxPoint& A, const TpxPoint& B, float O) override {
    Log.push_back("DrawLine " + PointToString(A) + " " + PointToString(B) + " " + F(O));
  }
  // FillRect and DrawRect share the Rect formatter, so a test can expect the fill and the stroke
  // call to carry the same argument string.
  void FillRect(const TpxRect& R, float XR, float YR, TpxCorners C, float O, TpxCornerType T) override {
    Log.push_back("FillRect " + Rect(R, XR, YR, C, O, T));
  }
  void DrawRect(const TpxRect& R, float XR, float YR, TpxCorners C, float O, TpxCornerType T) override {
    Log.push_back("DrawRect " + Rect(R, XR, YR, C, O, T));
  }
  void FillEllipse(const TpxRect& R, float O) override { Log.push_back("FillEllipse " + RectToString(R) + " " + F(O)); }
  void DrawEllipse(const TpxRect& R, float O) override { Log.push_back("DrawEllipse " + RectToString(R) + " " + F(O)); }
  void DrawBitmap(TpxBitmap* B, const TpxRect& S, const TpxRect& D, float O, bool HighSpeed) override {
    Log.push_back(DrawBitmapEntry(B, S, D, O, HighSpeed));
  }
  void FillText(const TpxRect& R, const TpxRect& Clip, const std::u16string& Text, bool Wrap, float O, TpxTextAlign H,
                TpxTextAlign V) override {
    Log.push_back("FillText " + RectToString(R) + " " + RectToString(Clip) + " " + Utf16ToUtf8(Text) +
                  (Wrap ? " wrap " : " nowrap ") + F(O) + " " + std::to_string(H) + std::to_string(V));
  }
  // The base is not called, so a multiplied matrix never reaches the canvas state; it is only
  // recorded.
  void MultiplyMatrix(const TpxMatrix& M) override { Multiplied.push_back(M); }
  // Goes straight to TpxCanvas::SetMatrix, bypassing any handling in TRecordingCanvas, so set
  // matrices still take effect while multiplied ones are only recorded.
  void SetMatrix(const TpxMatrix& M) override { TpxCanvas::SetMatrix(M); }

 private:
  // Writes rect, then the radii as "r<x>,<y>", the corner bits as "c<n>", the corner type as
  // "t<n>" and the opacity. For example, "(2,2,98,48) r3,5 c1 t1 0.500".
  static std::string Rect(const TpxRect& R, float XR, float YR, TpxCorners C, float O, TpxCornerType T) {
    return RectToString(R) + " r" + F(XR) + "," + F(YR) + " c" + std::to_string(C.Bits()) + " t" + std::to_string(T) +
           " " + F(O);
  }
};

// Gives tests access to the effect-image mark.
class TOpenRectangle : public TpxRectangle {
  DECLARE_CLASS(TOpenRectangle, TpxRectangle)
 public:
  using TpxRectangle::TpxRectangle;
  // Resets the protected mark so a setter test can see whether the setter alone sets it again.
  void ClearEffectStale() { FEffectImageStale = false; }
};

// Creates with no owner; the caller must pass the result to Own or free it.
template <class T>
T* Make() {
  return Create<T>(nullptr);
}

using ShapesTest = ShapePaintTest<TShapeCanvas>;

using TLog = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// The shape rectangle and the paint calls.

TEST_F(ShapesTest, RectangleDrawsTheShapeRectInsetByHalfTheStroke) {
  // A solid stroke of 4 insets the rect by half of it on each side, so 100x50 becomes (2,2,98,48).
  // With no stroke the full bounds are used, although DrawRect is still called.
  struct TCase {
    TpxBrushStyle Stroke;
    const char* Rect;
  } Cases[] = {{pnBrushSolid, "(2,2,98,48)"}, {pnBrushNone, "(0,0,100,50)"}};
  for (const TCase& C : Cases) {
    auto* R = Add<TpxRectangle>(100, 50);
    R->SetStrokeThickness(4);
    R->Stroke()->SetStyle(C.Stroke);
    R->SetxRadius(3);
    R->SetyRadius(5);
    R->SetCorners(TpxCorners{pnCornerTopLeft});
    R->SetCornerType(pnCornerBevel);
    R->SetOpacity(0.5f);
    // c1 is the bit set of the top-left corner alone, t1 the bevel corner type and 0.500 the
    // opacity.
    const std::string Args = std::string(C.Rect) + " r3,5 c1 t1 0.500";
    EXPECT_EQ(PaintLog(R), (TLog{"FillRect " + Args, "DrawRect " + Args})) << C.Rect;
  }
}

// On a 100x20 round rect both radii come out as half the height, 10. c10 is the bit set of the two
// right-hand corners.
TEST_F(ShapesTest, RoundRectEndsAreHalfCircles) {
  auto* R = Add<TpxRoundRect>(100, 20);
  R->Stroke()->SetStyle(pnBrushNone);
  R->SetCorners(TpxCorners{pnCornerTopRight, pnCornerBottomRight});
  EXPECT_EQ(PaintLog(R), (TLog{"FillRect (0,0,100,20) r10,10 c10 t0 1", "DrawRect (0,0,100,20) r10,10 c10 t0 1"}));
}

TEST_F(ShapesTest, EllipseAndLinesDrawInTheShapeRect) {
  auto* E = Add<TpxEllipse>(40, 20);
  E->SetStrokeThickness(2);
  // A stroke of 2 insets the ellipse by 1 on each side, so 40x20 becomes (1,1,39,19).
  EXPECT_EQ(PaintLog(E), (TLog{"FillEllipse (1,1,39,19) 1", "DrawEllipse (1,1,39,19) 1"}));

  // The line type picks the endpoints inside the same inset rect: the diagonal, the top edge, or
  // the left edge.
  struct TCase {
    TpxLineType Type;
    const char* Call;
  } Cases[] = {{pnLineNormal, "DrawLine (1,1) (39,19) 1"},
               {pnLineHorizontal, "DrawLine (1,1) (39,1) 1"},
               {pnLineVertical, "DrawLine (1,1) (1,19) 1"}};
  // One line is reused for all cases; PaintLog clears the log before each paint.
  auto* L = Add<TpxLine>(40, 20);
  L->SetStrokeThickness(2);
  for (const TCase& C : Cases) {
    L->SetLineType(C.Type);
    EXPECT_EQ(PaintLog(L), TLog{C.Call});
  }
}

TEST_F(ShapesTest, PaintCopiesTheStrokeSettingsAndResetsThemAfterwards) {
  auto* R = Add<TpxRectangle>(10, 10);
  R->Fill()->SetSolidColor(0xFF112233);
  R->Stroke()->SetSolidColor(0xFF445566);
  R->SetStrokeThickness(3);
  R->SetStrokeCap(pnCapRound);
  R->SetStrokeJoin(pnJoinBevel);
  R->SetStrokeDash(pnDashDot);
  // Called on its own rather than through PaintLog, so the canvas state can be read between
  // BeforePaint and AfterPaint.
  R->BeforePaint();
  EXPECT_EQ(Canvas->Fill()->GetSolidColor(), 0xFF112233u);
  EXPECT_EQ(Canvas->Stroke()->GetSolidColor(), 0xFF445566u);
  EXPECT_EQ(Canvas->StrokeThickness(), 3);
  EXPECT_EQ(Canvas->StrokeCap(), pnCapRound);
  EXPECT_EQ(Canvas->StrokeJoin(), pnJoinBevel);
  EXPECT_EQ(Canvas->StrokeDash(), pnDashDot);
  // AfterPaint puts dash and thickness back to solid and 1, so the next shape painted on the
  // shared canvas does not inherit them.
  R->AfterPaint();
  EXPECT_EQ(Canvas->StrokeDash(), pnDashSolid);
  EXPECT_EQ(Canvas->StrokeThickness(), 1);
}

// ---------------------------------------------------------------------------------------------
// Setters: each repaints and marks the effect image.

TEST_F(ShapesTest, SettersRepaintAndMarkTheEffectImage) {
  // Each case moves one property off its default. Calling it a second time with the same value
  // must request no repaint.
  struct TCase {
    const char* Name;
    std::function<void(TpxRectangle*)> Set;
  } Cases[] = {
      {"StrokeThickness", [](TpxRectangle* R) { R->SetStrokeThickness(2); }},
      {"StrokeCap", [](TpxRectangle* R) { R->SetStrokeCap(pnCapRound); }},
      {"StrokeJoin", [](TpxRectangle* R) { R->SetStrokeJoin(pnJoinRound); }},
      {"StrokeDash", [](TpxRectangle* R) { R->SetStrokeDash(pnDashDash); }},
      {"xRadius", [](TpxRectangle* R) { R->SetxRadius(2); }},
      {"yRadius", [](TpxRectangle* R) { R->SetyRadius(2); }},
      {"CornerType", [](TpxRectangle* R) { R->SetCornerType(pnCornerInnerLine); }},
      {"Fill", [](TpxRectangle* R) { R->Fill()->SetSolidColor(0xFF0000FF); }},
      {"Stroke", [](TpxRectangle* R) { R->Stroke()->SetSolidColor(0xFF0000FF); }},
      {"Corners", [](TpxRectangle* R) { R->SetCorners(TpxCorners{}); }},
  };
  for (const TCase& C : Cases) {
    // A new rectangle per case, so each setter starts from the defaults.
    auto* R = Add<TOpenRectangle>(10, 10);
    R->GetAbsoluteMatrix();  // the first matrix computation repaints by itself
    // Cleared after the first matrix computation, so the mark checked below can only come from the
    // setter.
    R->ClearEffectStale();
    Scene.UpdateRects.clear();
    C.Set(R);
    // Exactly one update rect means the change asks for one repaint.
    EXPECT_EQ(Scene.UpdateRects.size(), 1u) << C.Name;
    EXPECT_TRUE(R->EffectImageStale()) << C.Name;
    // The same value again changes nothing.
    Scene.UpdateRects.clear();
    C.Set(R);
    EXPECT_TRUE(Scene.UpdateRects.empty()) << C.Name;
  }
}

// IsDefaultValue tells whether a published property would be skipped when streaming.
TEST_F(ShapesTest, PublishedDefaultsDecideWhatIsStored) {
  auto* R = Own(Make<TpxRectangle>());
  auto* T = Own(Make<TpxText>());
  auto* B = Own(Make<TpxBlurRectangle>());
  const TClassInfo& RC = R->ClassType();
  for (const char* Name : {"StrokeThickness", "Corners", "CornerType", "xRadius", "StrokeCap"})
    EXPECT_TRUE(RC.FindProp(Name)->IsDefaultValue(R)) << Name;
  // FindProp returns nullptr for a name the class does not publish.
  EXPECT_EQ(RC.FindProp("Font"), nullptr);
  // Once these are moved off their defaults, IsDefaultValue turns false, so they would be written.
  R->SetStrokeThickness(2);
  R->SetCorners(TpxCorners{pnCornerTopLeft});
  EXPECT_FALSE(RC.FindProp("StrokeThickness")->IsDefaultValue(R));
  EXPECT_FALSE(RC.FindProp("Corners")->IsDefaultValue(R));
  // A line publishes no fill; a text no stroke.
  EXPECT_EQ(TpxLine::StaticClass().FindProp("Fill"), nullptr);
  EXPECT_EQ(T->ClassType().FindProp("Stroke"), nullptr);
  // The text's own brushes are its streaming reference.
  EXPECT_EQ(T->Fill()->DefaultColor(), 0xFF000000u);
  EXPECT_EQ(T->Fill()->GetSolidColor(), 0xFF000000u);
  EXPECT_EQ(T->Stroke()->DefaultStyle(), pnBrushNone);
  EXPECT_EQ(T->Text(), u"text");
  EXPECT_EQ(B->Stroke()->Style(), pnBrushNone);
  EXPECT_TRUE(B->ClassType().FindProp("Softness")->IsDefaultValue(B));
}

TEST_F(ShapesTest, ShapesRoundTripThroughComponentTextWritingOnlyChangedValues) {
  // The classes must be registered for LoadObjectFromText to create them by name. TAtScopeEnd
  // unregisters them even when an ASSERT returns early.
  RegisterClasses<TpxRectangle, TpxText>();
  const TAtScopeEnd Unregister([] { UnRegisterClasses<TpxRectangle, TpxText>(); });
  auto Save = [](TpxObject* O) {
    TMemoryStream S;
    SaveObjectToText(O, S);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  };
  // The position is reset to 0 because Write leaves it at the end of the data.
  auto Load = [](const std::string& Text) {
    TMemoryStream S;
    S.Write(Text.data(), static_cast<int64_t>(Text.size()));
    S.SetPosition(0);
    return LoadObjectFromText(nullptr, S);
  };
  auto* T = Own(Make<TpxText>());
  auto* R = Own(Make<TpxRectangle>());
  // A fresh text has every listed property at its default, so none of their names may appear in
  // its saved text.
  const std::string Plain = Save(T);
  for (const char* Absent : {"Fill", "Stroke", "WordWrap", "AutoSize", "Align"})
    EXPECT_EQ(Plain.find(Absent), std::string::npos) << Absent << "\n" << Plain;

  R->Fill()->SetSolidColor(0xFF102030);
  R->SetCorners(TpxCorners{pnCornerTopLeft, pnCornerBottomRight});
  R->SetCornerType(pnCornerInnerRound);
  R->SetStrokeThickness(2.5f);
  R->SetxRadius(6);
  const std::string Text = Save(R);
  // As yields nullptr if the loaded object is not a rectangle, which the ASSERT catches. Own frees
  // it after the test.
  auto* Back = Own(As<TpxRectangle>(Load(Text)));
  ASSERT_NE(Back, nullptr) << Text;
  EXPECT_EQ(Back->Fill()->GetSolidColor(), 0xFF102030u);
  EXPECT_EQ(Back->Corners(), (TpxCorners{pnCornerTopLeft, pnCornerBottomRight}));
  EXPECT_EQ(Back->CornerType(), pnCornerInnerRound);
  EXPECT_EQ(Back->StrokeThickness(), 2.5f);
  EXPECT_EQ(Back->xRadius(), 6);
  // yRadius was never set, so it was not written and reads back as its default, 0.
  EXPECT_EQ(Back->yRadius(), 0);
}

// ---------------------------------------------------------------------------------------------
// Hit test of the ellipse.

TEST_F(ShapesTest, EllipseIsHitInsideTheInscribedEllipseOnly) {
  // The ellipse is moved to (10,20); the cases are given in local coordinates and offset when
  // tested.
  auto* E = Add<TpxEllipse>(100, 50);
  E->Position()->SetPoint({10, 20});
  struct TCase {
    float X, Y;
    bool Hit;
  } Cases[] = {{50, 25, true}, {100, 25, true}, {0, 25, true}, {1, 1, false}, {99, 49, false}, {50, 51, false}};
  // The centre (50,25) and the side midpoints (0,25) and (100,25) hit. (1,1) and (99,49) lie
  // inside the bounds but outside the inscribed ellipse. (50,51) is below the bounds.
  for (const TCase& C : Cases) EXPECT_EQ(E->PointInObject(C.X + 10, C.Y + 20), C.Hit) << C.X << "," << C.Y;
  // With zero width nothing hits, not even the former left-edge midpoint (10,45).
  E->SetWidth(0);
  EXPECT_FALSE(E->PointInObject(10, 45));
}

// ---------------------------------------------------------------------------------------------
// Text.

TEST_F(ShapesTest, AutoSizeFitsTheTextPlusFour) {
  // The logging canvas reports this size for any text it measures.
  Canvas->TextSize = TpxPoint{30, 12};
  struct TCase {
    bool WordWrap;
    std::u16string Text;
    float W, H;
  } Cases[] = {{false, u"abc", 34, 16}, {true, u"abc", 80, 16}, {false, u"", 80, 40}};
  // Without wrap, the fit is 30+4 by 12+4 = 34x16. With wrap, the width 80 is kept and only the
  // height fits. Empty text keeps 80x40.
  for (const TCase& C : Cases) {
    auto* T = Add<TpxText>(80, 40);
    T->SetWordWrap(C.WordWrap);
    T->SetText(C.Text);
    T->SetAutoSize(true);
    EXPECT_EQ(T->Width(), C.W) << C.WordWrap << Utf16ToUtf8(C.Text);
    EXPECT_EQ(T->Height(), C.H) << C.WordWrap << Utf16ToUtf8(C.Text);
  }
}

TEST_F(ShapesTest, AutoSizeRefitsOnTextAndFontChangesAndAddsTheStrokeInset) {
  auto* T = Add<TpxText>(80, 40);
  T->SetWordWrap(false);
  T->Stroke()->SetStyle(pnBrushSolid);
  T->SetStrokeThickness(2);
  Canvas->TextSize = TpxPoint{30, 12};
  T->SetAutoSize(true);
  // A stroke of 2 adds its thickness on top of the +4: 30+4+2 = 36. Later the height is 20+4+2 =
  // 26 and the width 60+6 = 66.
  EXPECT_EQ(T->Width(), 36);
  Canvas->TextSize = TpxPoint{50, 20};
  T->SetText(u"longer");
  EXPECT_EQ(T->Width(), 56);
  EXPECT_EQ(T->Height(), 26);
  Canvas->TextSize = TpxPoint{60, 20};
  T->Font()->SetSize(20);
  EXPECT_EQ(T->Width(), 66);
}

TEST_F(ShapesTest, StretchTurnsAutoSizeOffAndScalesTheTextToTheObject) {
  auto* T = Add<TpxText>(100, 40);
  T->SetAutoSize(true);
  // Turning Stretch on clears AutoSize.
  T->SetStretch(true);
  EXPECT_FALSE(T->AutoSize());
  T->SetBounds(0, 0, 100, 40);
  T->Font()->SetSize(12);
  Canvas->TextSize = TpxPoint{50, 10};
  // The returned log is ignored; the checks read the canvas directly.
  PaintLog(T);
  ASSERT_EQ(Canvas->Multiplied.size(), 1u);
  // The scale is the object size over the measured text: 100/50 = 2 and 40/10 = 4.
  EXPECT_EQ(Canvas->Multiplied[0].m00, 2);
  EXPECT_EQ(Canvas->Multiplied[0].m11, 4);
  // With Stretch the text is drawn unwrapped into the measured size grown by 4 on each side. "00"
  // is the horizontal and vertical alignment values written together.
  EXPECT_EQ(Canvas->Log.back(), "FillText (-4,-4,54,14) (-4,-4,54,14) text nowrap 1 00");
  // Without Stretch the local rectangle is both target and clip.
  T->SetStretch(false);
  T->SetHorzTextAlign(pnTextAlignNear);
  EXPECT_EQ(PaintLog(T), TLog{"FillText (0,0,100,40) (0,0,100,40) text wrap 1 10"});
}

TEST_F(ShapesTest, TextIsTheObjectsValue) {
  auto* T = Add<TpxText>(10, 10);
  // SetData with a string sets Text, and GetData returns the same text as a wide string.
  T->SetData(TVariant(std::string("hello")));
  EXPECT_EQ(T->Text(), u"hello");
  EXPECT_EQ(T->GetData().AsWString(), u"hello");
}

// ---------------------------------------------------------------------------------------------
// Blurred rectangles.

TEST_F(ShapesTest, BlurredRectangleDrawsItsCacheOnceUntilMarkedStale) {
  auto* B = Add<TpxBlurRectangle>(50, 50);
  B->SetOpacity(0.5f);
  B->SetxRadius(2);
  // The shape draws its cache as a 50x50 bitmap with the shape's opacity 0.5 and fast quality.
  EXPECT_EQ(PaintLog(B), TLog{"DrawBitmap 50x50 (0,0,50,50) (0,0,50,50) 0.500 fast"});
  // The static_cast relies on the cache canvas being a TShapeCanvas, which holds because the
  // fixture made it the default canvas class.
  auto* CacheCanvas = static_cast<TShapeCanvas*>(B->Cache()->Canvas());
  // 15 x 0.3 = 4.5 truncates to a radius of 4; the cache is opaque, the opacity applies once.
  EXPECT_EQ(CacheCanvas->Log, (TLog{"FillRect (4,4,46,46) r2,0 c15 t0 1", "DrawRect (4,4,46,46) r2,0 c15 t0 1"}));

  // Redraws says whether the cache must draw again. Opacity and StrokeThickness leave it as it is.
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    bool Redraws;
  } Cases[] = {
      {"Opacity", [B] { B->SetOpacity(0.25f); }, false},
      {"StrokeThickness", [B] { B->SetStrokeThickness(3); }, false},
      {"Stroke", [B] { B->Stroke()->SetSolidColor(0xFF00FF00); }, true},
      {"Fill", [B] { B->Fill()->SetSolidColor(0xFF00FF00); }, true},
      {"Softness", [B] { B->SetSoftness(0); }, true},
      {"xRadius", [B] { B->SetxRadius(4); }, true},
      {"yRadius", [B] { B->SetyRadius(4); }, true},
      {"Corners", [B] { B->SetCorners(TpxCorners{}); }, true},
      {"CornerType", [B] { B->SetCornerType(pnCornerBevel); }, true},
      {"Size", [B] { B->SetBounds(0, 0, 60, 40); }, true},
  };
  for (const TCase& C : Cases) {
    // The changes accumulate, so the final checks see size 60x40, radii 4, no corners, the bevel
    // type and softness 0.
    C.Change();
    // A resize replaces the cache's canvas.
    if (auto* Old = static_cast<TShapeCanvas*>(B->Cache()->Canvas())) Old->Log.clear();
    PaintLog(B);
    CacheCanvas = static_cast<TShapeCanvas*>(B->Cache()->Canvas());
    // A missing cache canvas counts as no redraw.
    EXPECT_EQ(CacheCanvas && !CacheCanvas->Log.empty(), C.Redraws) << C.Name;
  }
  EXPECT_EQ(B->Cache()->Width(), 60);
  EXPECT_EQ(B->Cache()->Height(), 40);
  // Softness 0 leaves no inset, so the rect is the full (0,0,60,40). It has radii 4,4, no corner
  // bits (c0) and the bevel type (t1).
  EXPECT_EQ(CacheCanvas->Log.front(), "FillRect (0,0,60,40) r4,4 c0 t1 1");
}

// Softness 0.2 gives 15 x 0.2 = 3, so 60x30 shrinks to (3,3,57,27). Its inner height is 24, so the
// radius is 12.
TEST_F(ShapesTest, BlurredRoundRectUsesHalfTheInnerHeightAsRadius) {
  auto* B = Add<TpxBlurRoundRect>(60, 30);
  B->SetSoftness(0.2f);
  PaintLog(B);
  EXPECT_EQ(static_cast<TShapeCanvas*>(B->Cache()->Canvas())->Log,
            (TLog{"FillRect (3,3,57,27) r12,12 c15 t0 1", "DrawRect (3,3,57,27) r12,12 c15 t0 1"}));
  auto* CacheCanvas = static_cast<TShapeCanvas*>(B->Cache()->Canvas());
  CacheCanvas->Log.clear();
  B->SetCorners(TpxCorners{pnCornerTopLeft});
  PaintLog(B);
  // The corners change redraws into the same cache canvas: one fill and one stroke call.
  EXPECT_EQ(CacheCanvas->Log.size(), 2u);
}

// The blur itself, on real pixels.
TEST(ShapesBlur, SoftnessZeroLeavesTheEdgeSharpAndSoftnessBlursIt) {
  GpStartup();
  // Real GDI+ canvases make the cache hold actual pixels. TScopedGlobal restores the previous
  // default class when the test ends.
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TFakeScene Scene;
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(40, 40));
  Scene.Canvas = Target->GetCanvas();
  TOwned<TpxBlurRectangle> B(Create<TpxBlurRectangle>(nullptr));
  B->SetBounds(0, 0, 40, 40);
  B->Fill()->SetSolidColor(0xFFFF0000);
  Scene.AddObject(B.get());
  auto Paint = [&] {
    Target->Clear(0);
    B->BeforePaint();
    B->Paint();
    B->AfterPaint();
  };
  B->SetSoftness(0);
  Paint();
  // With softness 0 the cache is filled edge to edge, so its first pixel is opaque red.
  EXPECT_EQ(B->Cache()->Bits()[0], 0xFFFF0000u);
  B->SetSoftness(0.3f);
  Paint();
  const uint32_t* Bits = B->Cache()->Bits();
  // The centre, well inside the radius-4 blur, stays opaque red.
  EXPECT_EQ(Bits[20 * 40 + 20], 0xFFFF0000u);
  // Radius 4 around the rectangle (4, 4, 36, 36): alpha rises across the edge.
  const uint32_t Outside = Bits[20 * 40 + 1] >> 24, Edge = Bits[20 * 40 + 4] >> 24, Inside = Bits[20 * 40 + 8] >> 24;
  EXPECT_LT(Outside, Edge);
  EXPECT_LT(Edge, Inside);
  EXPECT_EQ(Inside, 255u);
  // The target received the cache: its centre pixel is opaque red too.
  EXPECT_EQ(Target->Bits()[20 * 40 + 20], 0xFFFF0000u);
}

}  // namespace

namespace {

// A rectangle on real pixels: the stroke lies inside the bounds, the fill inside the stroke.
TEST(ShapesPixels, RectangleStrokeStaysInsideItsBounds) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TFakeScene Scene;
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(20, 20));
  Scene.Canvas = Target->GetCanvas();
  TOwned<TpxRectangle> R(Create<TpxRectangle>(nullptr));
  // No stroke colour is set; the expected pixels show the stroke painting opaque black in columns
  // 0 and 19, with the red fill starting at column 2.
  R->SetBounds(0, 0, 20, 20);
  R->Fill()->SetSolidColor(0xFFFF0000);
  R->SetStrokeThickness(2);
  Scene.AddObject(R.get());
  R->BeforePaint();
  R->Paint();
  R->AfterPaint();
  // Pixels are indexed as row times width plus column, so 10 * 20 + 0 is the left end of row 10.
  const uint32_t* Px = Target->Bits();
  EXPECT_EQ(Px[10 * 20 + 0], 0xFF000000u);
  EXPECT_EQ(Px[10 * 20 + 19], 0xFF000000u);
  EXPECT_EQ(Px[10 * 20 + 2], 0xFFFF0000u);
  EXPECT_EQ(Px[10 * 20 + 10], 0xFFFF0000u);
}

}  // namespace
