/*
 * Checks the property animations, the AnimateFloat helpers and the spline used by path animations.
 * The fixture registers a TTarget in a fake scene under a headless event loop, and most animations
 * are attached as its children and name their target through a dotted property path. Tests drive
 * them by advancing the loop's clock in milliseconds, or by calling ProcessTick with a time in
 * seconds. Path, values and flags are set before Start, because Start resolves the target and
 * writes the first value.
 */
#include "engine2d/animations.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/path_data.h"
#include "platform/gdiplus/text.h"
#include "recording_canvas.h"
#include "engine2d/value_types.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
#include "host/headless/headless_loop.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// A visual object with the kinds of property that animations write.
class TTarget : public TpxVisualObject {
  DECLARE_PUBLISHED(TTarget, TpxVisualObject)
 public:
  // Creates a brush, a gradient and a 1x1 bitmap that the target owns, and frees them in the
  // destructor. GradientChanges counts the gradient's OnChanged, so a test can see how many
  // notifications one animation step causes.
  explicit TTarget(TComponent* AOwner)
      : TpxVisualObject(AOwner),
        FFill(Create<TpxBrush>(pnBrushSolid, 0xFF000000)),
        FGradient(Create<TpxGradient>()),
        FPicture(Create<TpxBitmap>(1, 1)) {
    FGradient->OnChanged = [this](TObject*) { ++GradientChanges; };
  }
  ~TTarget() override {
    Free(FFill);
    Free(FGradient);
    Free(FPicture);
  }
  TpxBitmap* Picture() const { return FPicture; }
  // The setters copy through Assign instead of replacing the pointer, so the target keeps owning
  // the same objects.
  void SetPicture(TpxBitmap* Value) { FPicture->Assign(Value); }
  TpxBrush* Fill() const { return FFill; }
  void SetFill(TpxBrush* Value) { FFill->Assign(Value); }
  TpxGradient* Gradient() const { return FGradient; }
  void SetGradient(TpxGradient* Value) { FGradient->Assign(Value); }
  uint32_t Tint = 0;
  float Amount = 0;
  int GradientChanges = 0;

 private:
  TpxBrush* FFill;
  TpxGradient* FGradient;
  TpxBitmap* FPicture;
};

// Animations find properties by these published names: Fill, Gradient and Picture can be path
// segments or object targets, Tint is an integer property and Amount a float.
void TTarget::Publish(TPublisher<TTarget>& c) {
  c.Object("Fill", &TTarget::Fill, &TTarget::SetFill);
  c.Object("Gradient", &TTarget::Gradient, &TTarget::SetGradient);
  c.Object("Picture", &TTarget::Picture, &TTarget::SetPicture);
  c.Int("Tint", &TTarget::Tint, &TTarget::Tint);
  c.Float("Amount", &TTarget::Amount, &TTarget::Amount);
}

class AnimationsTest : public ::testing::Test {
 protected:
  // Creation and destruction are mirrored: the scene host exists before Root is created and is
  // destroyed only after Root is freed.
  void SetUp() override {
    SceneHostCreated();
    Root = Create<TTarget>(nullptr);
    Scene.AddObject(Root);
  }
  void TearDown() override {
    Free(Root);
    SceneHostDestroyed();
  }
  // Builds an animation parented to Root with the given property path; Duration is in seconds, so
  // the default 1 s makes Loop.Advance(500) the midpoint.
  template <class T>
  T* Add(const std::string& PropertyName, float Duration = 1) {
    auto* A = Create<T>(nullptr);
    A->SetParent(Root);
    A->SetPropertyName(PropertyName);
    A->SetDuration(Duration);
    return A;
  }

  // Members are built in declaration order, so Scope installs Loop before the scene exists and is
  // destroyed before Loop.
  THeadlessEventLoop Loop;
  TEventLoopScope Scope{&Loop};
  TFakeScene Scene;
  TTarget* Root = nullptr;
};

// Start writes the start value at once. After 500 ms of 1 s the value is 10 + (20 - 10) * 0.5 =
// 15; the next 600 ms pass the end, which lands exactly on 20 and stops the animation.
TEST_F(AnimationsTest, FloatAnimationRunsFromStartToStopOverTime) {
  auto* A = Add<TpxFloatAnimation>("Amount");
  A->SetStartValue(10);
  A->SetStopValue(20);
  A->Start();
  EXPECT_EQ(Root->Amount, 10);
  Loop.Advance(500);
  EXPECT_NEAR(Root->Amount, 15, 1e-4);
  Loop.Advance(600);
  EXPECT_EQ(Root->Amount, 20);
  EXPECT_FALSE(A->Running());
}

// StartFromCurrent replaces the set start value 100 with the current 4; after a quarter of the
// duration the value is 4 + (8 - 4) * 0.25 = 5.
TEST_F(AnimationsTest, StartFromCurrentOverwritesStartValue) {
  Root->Amount = 4;
  auto* A = Add<TpxFloatAnimation>("Amount");
  A->SetStartValue(100);
  A->SetStopValue(8);
  A->SetStartFromCurrent(true);
  A->Start();
  EXPECT_EQ(A->StartValue(), 4);
  Loop.Advance(250);
  EXPECT_NEAR(Root->Amount, 5, 1e-4);
}

TEST_F(AnimationsTest, PathSegmentsAndTargetKinds) {
  struct TCase {
    const char* Path;
    float Opacity;  // the parent's opacity at the end, 0.5 when untouched
  };
  // Each case uses a zero duration, so Start writes the stop value 0.25 at once when the path
  // resolves to a float property.
  const TCase Cases[] = {
      {"Opacity", 0.25f},
      {"Nothing.Opacity", 0.25f},  // a segment that is no object property is skipped
      {"Fill.Opacity", 0.5f},      // the brush has no such property
      {"Fill", 0.5f},              // an object property is not a number
      {"", 0.5f},
  };
  // Opacity is reset and the animation freed on every pass, so cases don't see each other's
  // result.
  for (const TCase& C : Cases) {
    Root->SetOpacity(0.5f);
    auto* A = Add<TpxFloatAnimation>(C.Path, 0);
    A->SetStopValue(0.25f);
    A->Start();
    EXPECT_EQ(Root->Opacity(), C.Opacity) << C.Path;
    Free(A);
  }
}

// The Parent segment is resolved from the animation's own parent Part, so the value lands on
// Root's position and Part's is untouched.
TEST_F(AnimationsTest, ParentSegmentReachesTheGrandparent) {
  auto* Part = Create<TpxVisualObject>(nullptr);
  Part->SetParent(Root);
  auto* A = Create<TpxFloatAnimation>(nullptr);
  A->SetParent(Part);
  A->SetPropertyName("Parent.Position.Y");
  A->SetDuration(0);
  A->SetStopValue(7);
  A->Start();
  EXPECT_EQ(Root->Position()->Y(), 7);
  EXPECT_EQ(Part->Position()->Y(), 0);
}

// The second Start, after renaming, still writes Amount with the new stop value 0.5, and Opacity
// keeps its default 1.
TEST_F(AnimationsTest, TargetIsResolvedOnlyOnce) {
  auto* A = Add<TpxFloatAnimation>("Amount", 0);
  A->SetStopValue(3);
  A->Start();
  A->SetPropertyName("Opacity");
  A->SetStopValue(0.5f);
  A->Start();
  EXPECT_EQ(Root->Amount, 0.5f);
  EXPECT_EQ(Root->Opacity(), 1.0f);
}

// Fill.Color is a text colour in "#AARRGGBB" form and Tint an integer; both interpolate the same
// way. Halfway from 0x00 to 0xFF each channel is 127.5, stored as 0x7F.
TEST_F(AnimationsTest, ColorAnimationWritesTextAndIntegerTargets) {
  auto* Text = Add<TpxColorAnimation>("Fill.Color");
  auto* Int = Add<TpxColorAnimation>("Tint");
  for (auto* A : {Text, Int}) {
    A->SetStartValue(0xFF000000);
    A->SetStopValue(0xFFFFFFFF);
    A->Start();
  }
  Loop.Advance(500);
  EXPECT_EQ(Root->Fill()->GetColor(), "#FF7F7F7F");
  EXPECT_EQ(Root->Tint, 0xFF7F7F7Fu);
  // Start from the current colour, of either kind.
  auto* FromText = Add<TpxColorAnimation>("Fill.Color");
  auto* FromInt = Add<TpxColorAnimation>("Tint");
  for (auto* A : {FromText, FromInt}) {
    A->SetStartFromCurrent(true);
    A->Start();
    EXPECT_EQ(A->StartValue(), 0xFF7F7F7Fu);
  }
}

// A new colour animation holds opaque white for both values and streams them as text.
TEST(TpxColorAnimation, NewAnimationStreamsOpaqueWhite) {
  auto* A = Create<TpxColorAnimation>(nullptr);
  EXPECT_EQ(GetPropText(A, "StartValue"), "#FFFFFFFF");
  EXPECT_EQ(GetPropText(A, "StopValue"), "#FFFFFFFF");
  Free(A);
}

// The animation's gradient has two points and Root's three. With zero duration the two shared
// points take the stop colours, the third keeps its colour and offset, offsets are not
// interpolated, and the whole step raises the gradient's OnChanged once.
TEST_F(AnimationsTest, GradientAnimationChangesOnlyCommonPointColours) {
  auto* A = Add<TpxGradientAnimation>("Gradient", 0);
  A->StartValue()->Points()->GetPoint(0)->SetIntColor(0xFF000000);
  A->StartValue()->Points()->GetPoint(1)->SetIntColor(0xFF000000);
  A->StopValue()->Points()->GetPoint(0)->SetIntColor(0xFF0000FF);
  A->StopValue()->Points()->GetPoint(1)->SetIntColor(0xFF00FF00);
  auto* Third = static_cast<TpxGradientPoint*>(Root->Gradient()->Points()->Add());
  Third->SetIntColor(0x11223344);
  Third->SetOffset(0.7f);
  Root->GradientChanges = 0;
  A->Start();
  TpxGradientPoints* P = Root->Gradient()->Points();
  EXPECT_EQ(P->GetPoint(0)->IntColor(), 0xFF0000FFu);
  EXPECT_EQ(P->GetPoint(1)->IntColor(), 0xFF00FF00u);
  EXPECT_EQ(P->GetPoint(2)->IntColor(), 0x11223344u);
  EXPECT_EQ(P->GetPoint(2)->Offset(), 0.7f);
  EXPECT_EQ(P->GetPoint(1)->Offset(), 1.0f);
  EXPECT_EQ(Root->GradientChanges, 1);
}

// Starting from the zero rect, each edge at 500 ms is half its stop value: 10, 20, 30, 40 become
// 5, 10, 15, 20. B then copies the current rect as its start.
TEST_F(AnimationsTest, RectAnimationMovesAllFourEdges) {
  auto* A = Add<TpxRectAnimation>("Margins");
  A->StopValue()->SetRect(TpxRect{10, 20, 30, 40});
  A->Start();
  Loop.Advance(500);
  const TpxRect R = Root->Margins()->GetRect();
  EXPECT_NEAR(R.Left, 5, 1e-4);
  EXPECT_NEAR(R.Top, 10, 1e-4);
  EXPECT_NEAR(R.Right, 15, 1e-4);
  EXPECT_NEAR(R.Bottom, 20, 1e-4);
  auto* B = Add<TpxRectAnimation>("Margins");
  B->SetStartFromCurrent(true);
  B->Start();
  EXPECT_EQ(B->StartValue()->GetRect().Top, R.Top);
}

// Appends a key; keys stay in the order added and are not sorted.
TpxFloatKey* AddKey(TpxFloatKeyAnimation* A, float Key, float Value) {
  auto* K = static_cast<TpxFloatKey*>(A->Keys()->Add());
  K->SetKey(Key);
  K->SetValue(Value);
  return K;
}

// Time is in seconds of a 1 s pass. The animation takes the first consecutive pair in collection
// order that encloses the time. At 0.75 the unsorted case uses (0, 0) and (1, 30), giving 30 *
// 0.75 = 22.5, and the fourth case has no enclosing pair.
TEST_F(AnimationsTest, FloatKeysInterpolateBetweenTheSurroundingPair) {
  struct TCase {
    std::vector<std::pair<float, float>> Keys;  // key, value, in collection order
    float Time;                                 // seconds of a 1 s pass
    float Expected;                             // -1: the target stays unchanged
  };
  const TCase Cases[] = {
      {{{0, 0}, {0.5f, 10}, {1, 30}}, 0.25f, 5},
      {{{0, 0}, {0.5f, 10}, {1, 30}}, 0.75f, 20},
      {{{0, 0}, {1, 30}, {0.5f, 10}}, 0.75f, 22.5f},  // not sorted: the first pair encloses 0.75
      {{{0, 0}, {0.5f, 10}, {0.25f, 30}}, 0.75f, -1},
      {{{0, 7}}, 0.5f, -1},                        // a single key never changes the target
      {{{0.5f, 1}, {0.5f, 2}}, 0.5f, -1},          // equal times
  };
  for (const TCase& C : Cases) {
    Root->Amount = -1;
    auto* A = Create<TpxFloatKeyAnimation>(nullptr);
    A->SetParent(Root);
    A->SetPropertyName("Amount");
    A->SetDuration(1);
    for (auto [K, V] : C.Keys) AddKey(A, K, V);
    A->Start();
    // Start can write the first key, so Amount is reset again and the check sees only what
    // ProcessTick wrote.
    Root->Amount = -1;
    A->ProcessTick(C.Time);
    EXPECT_NEAR(Root->Amount, C.Expected, 1e-5) << C.Time;
    Free(A);
  }
}

// Keys are clamped to [0, 1], and NaN becomes 0.
TEST(TpxKey, KeyIsClampedToTheUnitRange) {
  TpxFloatKey K;
  const std::pair<float, float> Cases[] = {
      {1.5f, 1}, {-2, 0}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (auto [In, Out] : Cases) {
    K.SetKey(In);
    EXPECT_EQ(K.Key(), Out);
  }
}

// StartFromCurrent replaces only the first key's value (9 here); the last key keeps its 2.
TEST_F(AnimationsTest, KeyAnimationsStartFromCurrentSetOnlyTheFirstKey) {
  Root->Amount = 9;
  auto* A = Create<TpxFloatKeyAnimation>(nullptr);
  A->SetParent(Root);
  A->SetPropertyName("Amount");
  AddKey(A, 0, 1);
  AddKey(A, 1, 2);
  A->SetStartFromCurrent(true);
  A->Start();
  EXPECT_EQ(static_cast<TpxFloatKey*>(A->Keys()->Key(0))->Value(), 9);
  EXPECT_EQ(static_cast<TpxFloatKey*>(A->Keys()->Key(1))->Value(), 2);

  Root->Fill()->SetColor("#FF204060");
  auto* C = Create<TpxColorKeyAnimation>(nullptr);
  C->SetParent(Root);
  C->SetPropertyName("Fill.Color");
  C->SetDuration(1);
  for (const char* V : {"#FF000000", "#FFFFFFFF"}) {
    auto* K = static_cast<TpxColorKey*>(C->Keys()->Add());
    // After Add the count is 1 for the first key and 2 for the second, so the keys get times 0 and
    // 1.
    K->SetKey(C->Keys()->Count() == 1 ? 0 : 1);
    K->SetValue(V);
  }
  C->SetStartFromCurrent(true);
  C->Start();
  EXPECT_EQ(static_cast<TpxColorKey*>(C->Keys()->Key(0))->Value(), "#FF204060");
  // A tick at the full duration gives the last key's value.
  C->ProcessTick(1);
  EXPECT_EQ(Root->Fill()->GetColor(), "#FFFFFFFF");
}

// ---------------------------------------------------------------------------------------------
// AnimateFloat

TEST_F(AnimationsTest, AnimateFloatReturnsAtOnceAndFreesItselfAtTheEnd) {
  // AnimateFloat adds one child animation and returns before changing the value; 50 ms of 0.1 s
  // gives 0 + 8 * 0.5 = 4. At the end the animation frees itself, leaving no child and no owned
  // component.
  Root->AnimateFloat("Amount", 8, 0.1f);
  EXPECT_EQ(Root->GetChildrenCount(), 1);
  EXPECT_EQ(Root->Amount, 0);
  Loop.Advance(50);
  EXPECT_NEAR(Root->Amount, 4, 1e-4);
  Loop.Advance(100);
  EXPECT_EQ(Root->Amount, 8);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
  EXPECT_EQ(Root->ComponentCount(), 0);
}

// This target is outside the scene, so the value is set to 3 at once and no animation child
// remains.
TEST_F(AnimationsTest, AnimateFloatWithoutSceneFinishesAndFreesAtOnce) {
  auto* Free_ = Create<TTarget>(nullptr);
  Free_->AnimateFloat("Amount", 3);
  EXPECT_EQ(Free_->Amount, 3);
  EXPECT_EQ(Free_->GetChildrenCount(), 0);
  Free(Free_);
}

// With auto-advance, AnimateFloatWait pumps the loop until the end; the clock moves at least the
// 0.2 s duration, and the final value is exact whatever the easing.
TEST_F(AnimationsTest, AnimateFloatWaitRunsTheMessageLoopUntilTheEnd) {
  Loop.SetAutoAdvance(true);
  Root->Amount = 2;
  const uint64_t Before = Loop.Now();
  Root->AnimateFloatWait("Amount", 6, 0.2f, pnAnimationOut, pnInterpolationQuadratic);
  EXPECT_EQ(Root->Amount, 6);
  EXPECT_GE(Loop.Now() - Before, 200u);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
  EXPECT_EQ(Root->ComponentCount(), 0);
}

// The posted task frees Child while AnimateFloatWait is pumping the loop; the call still returns
// and Root has no child left.
TEST_F(AnimationsTest, AnimateFloatWaitSurvivesTheObjectBeingFreed) {
  Loop.SetAutoAdvance(true);
  auto* Child = Create<TTarget>(nullptr);
  Child->SetParent(Root);
  Loop.Post([&] { Free(Child); });
  Child->AnimateFloatWait("Amount", 6, 1);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Spline and path

TEST(TpxSpline, PassesThroughItsPointsAndExtrapolatesTheEnds) {
  // The spline parameter is the point index. At 0.5 X is 0.5 and Y lies above the chord value 0.5,
  // curving toward the peak at (1, 1).
  const TpxSpline S(TpxPolygon{{0, 0}, {1, 1}, {2, 0}});
  const std::pair<float, TpxPoint> Cases[] = {{0, {0, 0}}, {1, {1, 1}}, {2, {2, 0}}};
  for (auto [T, P] : Cases) {
    float X, Y;
    S.Evaluate(T, X, Y);
    EXPECT_NEAR(X, P.X, 1e-5) << T;
    EXPECT_NEAR(Y, P.Y, 1e-5) << T;
  }
  float X, Y;
  S.Evaluate(0.5f, X, Y);
  EXPECT_NEAR(X, 0.5f, 1e-5);
  EXPECT_GT(Y, 0.5f);
  // The end parameter uses the last segment; -1 extrapolates the first cubic.
  const std::vector<TpxSpline::TSegment> T = CalcSplineCoefficients({0, 1, 0});
  ASSERT_EQ(T.size(), 2u);
  const TpxSpline::TSegment& L = T[1];
  EXPECT_EQ(EvaluateSplineCubic(3, 2, T), ((L.A * 2 + L.B) * 2 + L.C) * 2 + L.D);
  const TpxSpline::TSegment& F = T[0];
  EXPECT_EQ(EvaluateSplineCubic(3, -1, T), ((F.A * -1 + F.B) * -1 + F.C) * -1 + F.D);
  EXPECT_EQ(EvaluateSplineCubic(1, 0.5f, CalcSplineCoefficients({4})), 0);
}

// The path is added to the start position (10, 20): halfway X is 10 + 50 = 60 and at the end 110.
// Scene.Canvas points to a local, so it is cleared before the test returns.
TEST_F(AnimationsTest, PathAnimationMovesRelativeToTheStartPosition) {
  TRecordingCanvas Canvas(10, 10);
  Scene.Canvas = &Canvas;
  Root->Position()->SetX(10);
  Root->Position()->SetY(20);
  auto* A = Create<TpxPathAnimation>(nullptr);
  A->SetParent(Root);
  A->SetDuration(1);
  A->SetRotate(true);
  A->Path()->MoveTo(TpxPoint{0, 0});
  A->Path()->LineTo(TpxPoint{100, 0});
  A->Start();
  EXPECT_EQ(Root->Position()->X(), 10);
  EXPECT_EQ(Root->Position()->Y(), 20);
  Loop.Advance(500);
  EXPECT_NEAR(Root->Position()->X(), 60, 1e-3);
  Loop.Advance(600);
  EXPECT_NEAR(Root->Position()->X(), 110, 1e-3);
  EXPECT_EQ(Root->Position()->Y(), 20);
  EXPECT_EQ(Root->RotateAngle(), 0);  // Y never changed
  Scene.Canvas = nullptr;
}

TEST_F(AnimationsTest, PathAnimationTurnsAlongADiagonal) {
  TRecordingCanvas Canvas(10, 10);
  Scene.Canvas = &Canvas;
  // Moving right and down: 45 degrees from (0, 1), turned the negative way. Run backwards (left and
  // up) the object keeps the same facing along the path.
  for (auto [Inverse, Angle] : {std::pair{false, -45.0f}, std::pair{true, 315.0f}}) {
    auto* A = Create<TpxPathAnimation>(nullptr);
    A->SetParent(Root);
    A->SetDuration(1);
    A->SetRotate(true);
    A->SetInverse(Inverse);
    A->Path()->MoveTo(TpxPoint{0, 0});
    A->Path()->LineTo(TpxPoint{100, 100});
    A->Start();
    Loop.Advance(500);
    EXPECT_NEAR(Root->RotateAngle(), Angle, 1e-3) << Inverse;
    Free(A);
  }
  Scene.Canvas = nullptr;
}

// With zero duration the animation finishes inside Start, and OnFinish frees it there; Root ends
// with no child.
TEST_F(AnimationsTest, PathAnimationWhoseFinishFreesItDuringStart) {
  auto* A = Create<TpxPathAnimation>(nullptr);
  A->SetParent(Root);
  A->SetDuration(0);
  A->OnFinish = [A](TObject*) { Free(A); };
  A->Start();
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

// The cross-fade draws through a GDI+ canvas, so GDI+ is started and the scoped global sets the
// canvas class for this test. "Self" names the parent itself.
TEST_F(AnimationsTest, BitmapAnimationCrossFades) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  TOwned<TpxBitmapAnimation> A(Create<TpxBitmapAnimation>(nullptr));
  A->SetParent(Root);
  A->SetPropertyName("Self.Picture");
  A->SetDuration(1);
  A->StartValue()->SetSize(2, 2);
  A->StartValue()->Clear(0xFFFF0000);
  A->StopValue()->SetSize(2, 2);
  A->StopValue()->Clear(0xFF0000FF);
  // Start copies the red 2x2 start bitmap into Root's picture, and a tick at 1 s gives the blue
  // stop bitmap.
  A->Start();
  ASSERT_EQ(Root->Picture()->Width(), 2);
  EXPECT_EQ(Root->Picture()->Bits()[0], 0xFFFF0000u);
  A->ProcessTick(1);
  EXPECT_EQ(Root->Picture()->Bits()[3], 0xFF0000FFu);
  // Restarting and ticking halfway blends red and blue, so both channels come out near 128 of 255.
  A->Start();
  A->ProcessTick(0.5f);
  const uint32_t P = Root->Picture()->Bits()[0];
  EXPECT_NEAR(static_cast<int>((P >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(P & 0xFF), 128, 2);
  EXPECT_EQ(A->PropertyName(), "Self.Picture");
}

}  // namespace
