// The activity indicator: its inner clock and animation, what it draws idle and enabled, and a sweep
// that stops when the indicator is hidden or freed.
#include "controls2d/ani_indicator.h"

#include <string>

#include "controls2d/layouts.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/registry.h"
#include "host/headless/headless_loop.h"
#include "host/streams.h"
#include "tests/controls2d/style_fixture.h"

namespace {

// A scene at run time on the manual clock.
class AniIndicatorTest : public StyledTest {
 protected:
  void SetUp() override {
    StyledTest::SetUp();
    SceneHostCreated();
  }
  void TearDown() override {
    StyledTest::TearDown();
    SceneHostDestroyed();
    EXPECT_EQ(AniThread(), nullptr);
  }
  static int Running() { return AniThread() ? AniThread()->Count() : 0; }
  // The straight colours painted, counted by kind.
  struct TInk {
    int Grey = 0, Dark = 0, Outside = 0;
  };
  static TInk Paint(TpxAniIndicator* A, float Radius) {
    TpxBitmap* B = Create<TpxBitmap>(Trunc(A->Width()), Trunc(A->Height()));
    A->PaintTo(B->GetCanvas(), TpxRect{0, 0, A->Width(), A->Height()}, nullptr);
    TInk Ink;
    for (int Y = 0; Y < B->Height(); ++Y)
      for (int X = 0; X < B->Width(); ++X) {
        const TpxColor C = UnpremultiplyColor(B->GetScanLine(Y)[X]);
        if ((C >> 24) < 40) continue;
        const float Dx = X + 0.5f - A->Width() / 2, Dy = Y + 0.5f - A->Height() / 2;
        if (Dx * Dx + Dy * Dy > (Radius + 1) * (Radius + 1)) ++Ink.Outside;
        if ((C & 0xFF) < 0x90)
          ++Ink.Dark;
        else
          ++Ink.Grey;
      }
    Free(B);
    return Ink;
  }

  THeadlessEventLoop Loop;
  TEventLoopScope Scope{&Loop};
};

TEST_F(AniIndicatorTest, NewIndicatorHasAnIdleClock) {
  auto* A = Make<TpxAniIndicator>(40, 40);
  EXPECT_FALSE(A->Enabled());
  EXPECT_EQ(A->Style(), pnAniIndicatorLine);
  TpxVisualObject* L = A->InnerLayout();
  ASSERT_EQ(L->Parent(), A);
  EXPECT_EQ(L->Owner(), A);
  EXPECT_EQ(L->Align(), vaContents);
  EXPECT_TRUE(L->Locked());
  EXPECT_FALSE(L->Stored());
  TpxFloatAnimation* Ani = A->Animation();
  EXPECT_EQ(Ani->Parent(), L);
  EXPECT_TRUE(Ani->Loop());
  EXPECT_EQ(Ani->StartValue(), 0);
  EXPECT_EQ(Ani->StopValue(), 360);
  EXPECT_EQ(Ani->Duration(), 10);
  EXPECT_EQ(Ani->PropertyName(), "RotateAngle");
  EXPECT_FALSE(Ani->Running());
  // Both published values are written, idle or not; the inner layout is not.
  TMemoryStream S;
  SaveObjectToText(A, S);
  const std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  EXPECT_NE(Text.find("Enabled = False"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Style = pnAniIndicatorLine"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("TpxVisualObject"), std::string::npos) << Text;
}

TEST_F(AniIndicatorTest, EnabledSweepsTheClockOnceRoundInTenSecondsAndStops) {
  auto* A = Make<TpxAniIndicator>(40, 40);
  A->SetEnabled(true);
  A->SetEnabled(true);
  EXPECT_TRUE(A->Animation()->Running());
  EXPECT_EQ(Running(), 1);
  Loop.Advance(2500);
  EXPECT_NEAR(A->InnerLayout()->RotateAngle(), 90, 2);
  Loop.Advance(10000);
  EXPECT_NEAR(A->InnerLayout()->RotateAngle(), 90, 2);  // it loops
  Scene.UpdateRects.clear();
  A->SetEnabled(false);
  EXPECT_FALSE(A->Animation()->Running());
  EXPECT_EQ(Running(), 0);
  // The highlight goes at the next paint.
  EXPECT_FALSE(Scene.UpdateRects.empty());
}

TEST_F(AniIndicatorTest, IdleItDrawsGreySegmentsWithinTheRadiusEnabledAHighlightTooInBothStyles) {
  // 40 by 20: a radius of 10.
  auto* A = Make<TpxAniIndicator>(40, 20);
  for (TpxAniIndicatorStyle Style : {pnAniIndicatorLine, pnAniIndicatorCircle}) {
    SCOPED_TRACE(static_cast<int>(Style));
    A->SetStyle(Style);
    A->SetEnabled(false);
    TInk Idle = Paint(A, 10);
    EXPECT_GT(Idle.Grey, 20);
    EXPECT_EQ(Idle.Dark, 0);
    EXPECT_EQ(Idle.Outside, 0);
    A->SetEnabled(true);
    TInk Busy = Paint(A, 10);
    EXPECT_GT(Busy.Dark, 0);
    EXPECT_EQ(Busy.Outside, 0);
  }
}

TEST_F(AniIndicatorTest, HiddenTheSweepStopsAndShownAgainItGoesOn) {
  auto* Box = Make<TpxLayout>(100, 100);
  auto* A = Create<TpxAniIndicator>(nullptr);
  A->SetParent(Box);
  A->SetEnabled(true);
  EXPECT_EQ(Running(), 1);
  // Hidden itself, or through its parent: stopped at the next step, and not started while hidden.
  for (TpxVisualObject* Hidden : {static_cast<TpxVisualObject*>(A), static_cast<TpxVisualObject*>(Box)}) {
    Hidden->SetVisible(false);
    Loop.Advance(50);
    EXPECT_EQ(Running(), 0);
    EXPECT_TRUE(A->Enabled());
    A->SetEnabled(false);
    A->SetEnabled(true);
    EXPECT_EQ(Running(), 0);
    // Shown and painted again, it goes on.
    Hidden->SetVisible(true);
    Paint(A, 25);
    EXPECT_EQ(Running(), 1);
  }
  // Disabled, a paint does not start it.
  A->SetEnabled(false);
  Paint(A, 25);
  EXPECT_EQ(Running(), 0);
}

TEST_F(AniIndicatorTest, FreedWhileRunningItLeavesTheTimer) {
  auto* Box = Make<TpxLayout>(100, 100);
  auto* A = Create<TpxAniIndicator>(nullptr);
  A->SetParent(Box);
  A->SetEnabled(true);
  Loop.Advance(100);
  Free(A);
  EXPECT_EQ(Running(), 0);
  Loop.Advance(100);
  // Freed with its parent, the same.
  A = Create<TpxAniIndicator>(nullptr);
  A->SetParent(Box);
  A->SetEnabled(true);
  Roots.clear();
  Free(Box);
  EXPECT_EQ(Running(), 0);
  Loop.Advance(100);
}

}  // namespace
