/*
 * Tests of 3D float and colour animations on a headless event loop whose clock moves only when a
 * test advances it. A fake scene holds a probe root that publishes two booleans for triggers. Most
 * tests build an animation of the root's Position.Y through the fixture's helper, start it
 * directly or through a trigger, name or Enabled, then move time with Loop.Advance (the timer
 * ticks every 16 ms) or, in real-time scenes, with ProcessTick. They check the value reached,
 * Running, the count of OnFinish calls and whether the shared animation timer holds the animation.
 */
#include "scene3d/animation3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/animation.h"
#include "fake_scene3d.h"
#include "host/headless/headless_loop.h"
#include "scene3d/mesh_data.h"
#include "scene3d/objects3d.h"
#include "scene3d/positions.h"
#include "scene3d/shapes3d.h"

namespace {

// A visual object with a settable trigger state.
class TPressProbe3D : public TolDummy {
  DECLARE_PUBLISHED(TPressProbe3D, TolDummy)
 public:
  using TolDummy::TolDummy;
  bool IsPressed() const { return FIsPressed; }
  void SetIsPressed(bool Value) { FIsPressed = Value; }
  bool IsChecked() const { return FIsChecked; }
  void SetIsChecked(bool Value) { FIsChecked = Value; }

 private:
  // Both start false and are set by the trigger tests before each start, so a trigger's condition
  // is checked against a known state.
  bool FIsPressed = false;
  bool FIsChecked = false;
};

}  // namespace

// The names registered here are the ones trigger strings such as "IsPressed=true" and StartTrigger
// look up, so renaming them breaks the trigger tests.
void TPressProbe3D::Publish(TPublisher<TPressProbe3D>& c) {
  c.Bool("IsPressed", &TPressProbe3D::IsPressed, &TPressProbe3D::SetIsPressed);
  c.Bool("IsChecked", &TPressProbe3D::IsChecked, &TPressProbe3D::SetIsChecked);
}

namespace {

// A scene at run time on the manual clock; the timer goes at the end of each test, as with the last
// scene.
class Animation3DTest : public ::testing::Test {
 protected:
  void SetUp() override { Root = Scene.Add(Create<TPressProbe3D>(nullptr)); }
  void TearDown() override { FreeAnimationTimer3D(); }

  // Makes an animation under Parent without starting it; Start and Stop default to 0 and 1, so a
  // forward play moves Y from 0 to 1.
  TolFloatAnimation* FloatAnimation(TolObject* Parent, float Duration, float Start = 0, float Stop = 1) {
    auto* A = Create<TolFloatAnimation>(nullptr);
    A->SetParent(Parent);
    // A dotted path: the colour test shows such a path resolving to a sub-object as Target and its
    // last part as TargetProperty.
    A->SetPropertyName("Position.Y");
    A->SetDuration(Duration);
    A->SetStartValue(Start);
    A->SetStopValue(Stop);
    // Finished lets each test tell a play that ended through OnFinish (natural end, Stop,
    // disabling, hidden parent) from one that ended silently, as in real time.
    A->OnFinish = [this](TObject*) { ++Finished; };
    return A;
  }
  float Y() const { return Root->Position()->Y(); }

  // Members are built in declaration order, so the loop exists before the scope takes its address,
  // and the scene and its animations come after both and are destroyed before them.
  THeadlessEventLoop Loop;
  TEventLoopScope Scope{&Loop};
  TFakeScene3D Scene;
  TPressProbe3D* Root = nullptr;
  int Finished = 0;
};

TEST_F(Animation3DTest, LinearPlayReachesHalfwayThenExactlyTheStopValue) {
  TolFloatAnimation* A = FloatAnimation(Root, 0.5f);
  A->Start();
  EXPECT_EQ(Y(), 0);
  ASSERT_NE(AnimationTimer3D(), nullptr);
  EXPECT_EQ(AnimationTimer3D()->Interval(), 16u);
  // 256 ms is 16 ticks; 0.256 s of a 0.5 s play gives about 0.512, within 0.05 of halfway.
  Loop.Advance(256);
  EXPECT_NEAR(Y(), 0.5f, 0.05f);
  EXPECT_TRUE(A->Running());
  // 656 ms in all passes the 0.5 s duration, and the value is clamped to exactly the stop value
  // rather than overshooting.
  Loop.Advance(400);
  EXPECT_EQ(Y(), 1);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(AnimationTimer3D()->Contains(A));
}

TEST_F(Animation3DTest, InversePlayRunsDownAndEndsAtTheStartValue) {
  TolFloatAnimation* A = FloatAnimation(Root, 0.5f);
  // An inverse play begins at the stop value, so Y jumps to 1 on Start and runs down.
  A->SetInverse(true);
  A->Start();
  EXPECT_EQ(Y(), 1);
  Loop.Advance(256);
  EXPECT_NEAR(Y(), 0.5f, 0.05f);
  Loop.Advance(400);
  EXPECT_EQ(Y(), 0);
  EXPECT_EQ(A->CurrentTime(), 0);
  EXPECT_EQ(Finished, 1);
}

TEST_F(Animation3DTest, LoopWithAutoReverseSwingsAndNeverFinishes) {
  TolFloatAnimation* A = FloatAnimation(Root, 0.5f);
  A->SetLoop(true);
  A->SetAutoReverse(true);
  A->Start();
  // 496 ms is 31 ticks, just short of one 0.5 s swing, so Y is near the top; the next 496 ms bring
  // it back near 0.
  Loop.Advance(496);
  EXPECT_NEAR(Y(), 1, 0.05f);
  Loop.Advance(496);
  EXPECT_NEAR(Y(), 0, 0.05f);
  // Each turn clamps to the end it reached, so whole ticks shift a little.
  Loop.Advance(528);
  EXPECT_NEAR(Y(), 1, 0.05f);
  EXPECT_TRUE(A->Running());
  EXPECT_EQ(Finished, 0);
  // Stop applies the end of the current direction.
  A->Stop();
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(A->Running());
  EXPECT_FALSE(A->Enabled());
}

TEST_F(Animation3DTest, ZeroDurationOrDesignTimeAppliesTheEndAtOnce) {
  struct Case {
    float Duration;
    bool Designing;
    bool Inverse;
    float Expected;
  };
  // A zero duration, a very short inverse one and a design-time play of 2 s all apply their end
  // value within Start; no timer is ever created, as the check below confirms.
  for (const Case& C : {Case{0, false, false, 1}, Case{0.0005f, false, true, 0}, Case{2, true, false, 1}}) {
    SCOPED_TRACE(C.Duration);
    Scene.Designing = C.Designing;
    Finished = 0;
    // Y starts at 0.5 so the value applied is told apart from both the start and the stop value.
    Root->Position()->SetY(0.5f);
    TolFloatAnimation* A = FloatAnimation(Root, C.Duration);
    A->SetInverse(C.Inverse);
    A->Start();
    EXPECT_EQ(Y(), C.Expected);
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(A->Duration(), C.Duration);
    EXPECT_FALSE(A->Running());
    EXPECT_FALSE(A->Enabled());
    EXPECT_EQ(AnimationTimer3D(), nullptr);
    Free(A);
  }
}

TEST_F(Animation3DTest, EasingIsTheSharedCurveAndIsNotClamped) {
  TolFloatAnimation* A = FloatAnimation(Root, 1);
  // Back easing "in" dips below the start before rising, so after 208 ms (13 ticks) Y is negative,
  // which shows the eased value is not clamped to [0, 1].
  A->SetInterpolation(pnInterpolationBack);
  A->SetAnimationType(pnAnimationIn);
  A->Start();
  Loop.Advance(208);
  const float T = A->CurrentTime();
  EXPECT_FLOAT_EQ(A->NormalizedTime(), static_cast<float>(InterpolateBack(T, 0, 1, 1, 0, pnAnimationIn)));
  EXPECT_LT(Y(), 0);
  // With no duration the normalized time is 0 rather than a division by zero.
  A->SetDuration(0);
  EXPECT_EQ(A->NormalizedTime(), 0);
}

TEST_F(Animation3DTest, TriggerStartsOnlyWhenNamedAndItsBooleanConditionsHold) {
  struct Case {
    const char* Trigger;
    const char* Name;
    bool Pressed;
    bool Checked;
    bool Starts;
  };
  // Trigger names match without regard to case, values must be true or false in any case ("yes"
  // fails), spaces are trimmed, every known condition must hold, a condition on a property the
  // probe doesn't publish doesn't block the start but alone starts nothing.
  const Case Cases[] = {
      {"IsPressed=true", "IsPressed", true, false, true},
      {"IsPressed=true", "IsChecked", true, false, false},
      {"IsPressed=true", "IsPressed", false, false, false},
      {"IsPressed=yes", "IsPressed", true, false, false},
      {"IsPressed=false", "ispressed", false, false, true},
      {" IsPressed = TRUE ; Unknown=1", "IsPressed", true, false, true},
      {"IsPressed=true;IsChecked=true", "IsPressed", true, false, false},
      {"IsChecked=false;IsPressed=true", "IsPressed", true, false, true},
      {"Unknown=true", "Unknown", true, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Trigger);
    Root->SetIsPressed(C.Pressed);
    Root->SetIsChecked(C.Checked);
    TolFloatAnimation* A = FloatAnimation(Root, 1);
    A->SetTrigger(C.Trigger);
    A->StartTrigger(Root, C.Name);
    EXPECT_EQ(A->Running(), C.Starts);
    A->StartTrigger(nullptr, C.Name);
    Free(A);
  }
}

TEST_F(Animation3DTest, OppositeTriggersTakeTurnsAndReachStyleParts) {
  TolFloatAnimation* On = FloatAnimation(Root, 1);
  On->SetTrigger("IsPressed=true");
  TolFloatAnimation* Off = FloatAnimation(Root, 1);
  Off->SetTrigger("IsPressed=false");
  // A locked child that isn't hit-testable is reached by its parent's triggers; a locked
  // hit-testable child, made below, is not.
  auto* Part = Create<TolDummy>(nullptr);
  Part->SetParent(Root);
  Part->SetLocked(true);
  Part->SetHitTest(false);
  TolFloatAnimation* InPart = FloatAnimation(Part, 1);
  InPart->SetTrigger("IsPressed=true");
  auto* Hit = Create<TolDummy>(nullptr);
  Hit->SetParent(Root);
  Hit->SetLocked(true);
  Hit->SetHitTest(true);
  TolFloatAnimation* InHit = FloatAnimation(Hit, 1);
  InHit->SetTrigger("IsPressed=true");

  Root->SetIsPressed(true);
  Root->StartTriggerAnimation(Root, "IsPressed");
  EXPECT_TRUE(On->Running());
  EXPECT_FALSE(Off->Running());
  EXPECT_TRUE(InPart->Running());
  EXPECT_FALSE(InHit->Running());

  // Releasing the press swaps the pair: the true-triggered animations stop and the false-triggered
  // one starts.
  Root->SetIsPressed(false);
  Root->StartTriggerAnimation(Root, "IsPressed");
  EXPECT_FALSE(On->Running());
  EXPECT_TRUE(Off->Running());
  EXPECT_FALSE(InPart->Running());
}

TEST_F(Animation3DTest, ColorAnimationStartsFromTheCurrentDiffuse) {
  auto* Cube = Create<TolCube>(nullptr);
  Cube->SetParent(Root);
  // The cube's material is set up by UpdateScene before its diffuse colour is set.
  Cube->UpdateScene();
  Cube->Material()->SetDiffuseColor(0xFF102030);
  auto* A = Create<TolColorAnimation>(nullptr);
  A->SetParent(Cube);
  A->SetPropertyName("Material.Diffuse");
  // StartFromCurrent makes Start read the diffuse colour as it is then, so StartValue equals the
  // colour set above.
  A->SetStartFromCurrent(true);
  A->SetStopValue(0xFF000000);
  A->SetDuration(0.5f);
  A->Start();
  EXPECT_EQ(A->StartValue(), 0xFF102030u);
  EXPECT_EQ(A->Target(), Cube->Material());
  EXPECT_EQ(A->TargetProperty(), "Diffuse");
  Loop.Advance(600);
  EXPECT_EQ(Cube->Material()->DiffuseColor(), 0xFF000000u);
}

TEST_F(Animation3DTest, EnabledStartsAndStopsWithTheEndValue) {
  TolFloatAnimation* A = FloatAnimation(Root, 1);
  A->SetEnabled(true);
  EXPECT_TRUE(A->Running());
  Loop.Advance(96);
  // After only 96 ms, disabling stops the play, applies the stop value 1 and fires OnFinish once.
  A->SetEnabled(false);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Y(), 1);
  EXPECT_EQ(Finished, 1);
}

TEST_F(Animation3DTest, DesignTimeEnabledOnlyStoresAndLoadedStartsOutsideDesign) {
  for (bool DesigningAtLoad : {true, false}) {
    SCOPED_TRACE(DesigningAtLoad);
    Scene.Designing = true;
    TolFloatAnimation* A = FloatAnimation(Root, 1);
    // At design time, enabling only stores the flag; Loaded starts the play only if the scene is
    // no longer designing.
    A->SetEnabled(true);
    EXPECT_TRUE(A->Enabled());
    EXPECT_FALSE(A->Running());
    Scene.Designing = DesigningAtLoad;
    A->Loaded();
    EXPECT_EQ(A->Running(), !DesigningAtLoad);
    Free(A);
  }
}

TEST_F(Animation3DTest, InvisibleParentBlocksTheStartAndStopsARunningPlay) {
  TolFloatAnimation* A = FloatAnimation(Root, 1);
  Root->SetVisible(false);
  // A hidden parent refuses the start without finishing; hiding a running play stops it at the
  // next 16 ms tick, applying its end value and firing OnFinish.
  A->Start();
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Finished, 0);
  Root->SetVisible(true);
  A->Start();
  EXPECT_TRUE(A->Running());
  Root->SetVisible(false);
  Loop.Advance(16);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Finished, 1);
  EXPECT_EQ(Y(), 1);
}

TEST_F(Animation3DTest, NamedStartMatchesNameOrResourceNameOfDirectChildrenOnly) {
  TolFloatAnimation* ByName = FloatAnimation(Root, 1);
  ByName->SetName("Grow");
  TolFloatAnimation* ByResource = FloatAnimation(Root, 1);
  ByResource->SetResourceName("GROW");
  auto* Child = Create<TolDummy>(nullptr);
  Child->SetParent(Root);
  TolFloatAnimation* Grandchild = FloatAnimation(Child, 1);
  Grandchild->SetName("Grow");

  // Names and resource names match without regard to case, and only animations directly under Root
  // are started.
  Root->StartAnimation("grow");
  EXPECT_TRUE(ByName->Running());
  EXPECT_TRUE(ByResource->Running());
  EXPECT_FALSE(Grandchild->Running());
  Root->StopAnimation("GROW");
  EXPECT_FALSE(ByName->Running());
  EXPECT_FALSE(ByResource->Running());
}

TEST_F(Animation3DTest, AnimateFloatReplacesTheRunningOneAndFreesItself) {
  Root->AnimateFloat("Position.Y", 2, 0.5f);
  // The second call names the same property in other case, so it stops the first (which applies 2)
  // and replaces it, leaving one child.
  Root->AnimateFloat("position.y", 4, 0.5f);
  EXPECT_EQ(Root->GetChildrenCount(), 1);
  // The first, stopped, applied its end value; the second starts from there.
  EXPECT_EQ(As<TolFloatAnimation>(Root->GetChild(0))->StartValue(), 2);
  // After its 0.5 s play the helper animation frees itself, leaving Root with no children.
  Loop.Advance(600);
  EXPECT_EQ(Y(), 4);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

TEST_F(Animation3DTest, AnimateFloatWaitReturnsAfterTheEnd) {
  // Auto-advance lets the clock move while AnimateFloatWait blocks, so the call returns after the
  // play has ended.
  Loop.SetAutoAdvance(true);
  Root->AnimateFloatWait("Position.X", 3, 0.3f);
  EXPECT_EQ(Root->Position()->X(), 3);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

TEST_F(Animation3DTest, BecomingVisibleInASceneFiresTheVisibleTrigger) {
  TolFloatAnimation* A = FloatAnimation(Root, 1);
  A->SetTrigger("IsVisible=true");
  Root->SetVisible(false);
  Root->SetVisible(true);
  EXPECT_TRUE(A->Running());

  // An object outside any scene doesn't fire its visibility trigger.
  auto* Loose = Create<TolDummy>(nullptr);
  TolFloatAnimation* B = FloatAnimation(Loose, 1);
  B->SetTrigger("IsVisible=true");
  Loose->SetVisible(false);
  Loose->SetVisible(true);
  EXPECT_FALSE(B->Running());
  Free(Loose);
}

TEST_F(Animation3DTest, RealTimeScenesTickThroughTheTreeAndFinishSilently) {
  Scene.RealTimeMode = true;
  TolFloatAnimation* A = FloatAnimation(Root, 0.5f);
  A->Start();
  // A real-time scene ticks its animations through the tree, so Start registers nothing with the
  // timer.
  EXPECT_EQ(AnimationTimer3D(), nullptr);
  // 0.25 s of a 0.5 s play gives exactly 0.5; the next tick passes the end, applying 1 without
  // firing OnFinish.
  Root->ProcessTick(0.25f, 0.25f);
  EXPECT_NEAR(Y(), 0.5f, 1e-6f);
  Root->ProcessTick(0.75f, 0.5f);
  EXPECT_EQ(Y(), 1);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Finished, 0);
}

// A real-time frame can take no time (the first frame of the scene's clock, two frames within a
// millisecond): an animation at either end of its play stays where it is and runs on.
TEST_F(Animation3DTest, AStepOfNoTimeLeavesARunningAnimationWhereItIs) {
  Scene.RealTimeMode = true;
  const struct {
    bool Inverse, Loop, AutoReverse;
    float YAfterQuarter;  // 0.25 s into a 1 s play from 0 to 1
  } Cases[] = {{false, false, false, 0.25f}, {true, false, false, 0.75f}, {false, true, false, 0.25f},
               {true, true, false, 0.75f},   {false, true, true, 0.25f}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "inverse " << C.Inverse << " loop " << C.Loop << " reverse " << C.AutoReverse);
    TolFloatAnimation* A = FloatAnimation(Root, 1);
    A->SetInverse(C.Inverse);
    A->SetLoop(C.Loop);
    A->SetAutoReverse(C.AutoReverse);
    A->Start();
    const float Start = Y();
    // A step of no time must neither move nor stop a play, whichever end it starts from.
    Root->ProcessTick(0, 0);
    EXPECT_TRUE(A->Running());
    EXPECT_EQ(Y(), Start);
    Root->ProcessTick(0.25f, 0.25f);
    EXPECT_NEAR(Y(), C.YAfterQuarter, 1e-6f);
    Free(A);
  }
}

// An animation the timer took before the scene went real-time is then ticked by the scene alone, not
// by both: it keeps its pace. Back out of real time, the timer ticks it again.
TEST_F(Animation3DTest, AnAnimationStartedBeforeRealTimeIsTickedByTheSceneAlone) {
  TolFloatAnimation* A = FloatAnimation(Root, 1);
  A->Start();
  ASSERT_TRUE(AnimationTimer3D()->Contains(A));
  Scene.RealTimeMode = true;
  // While the scene is real-time, timer ticks leave this play untouched, so Y stays 0 despite 256
  // ms passing.
  Loop.Advance(256);
  EXPECT_EQ(Y(), 0);
  Root->ProcessTick(0.25f, 0.25f);
  EXPECT_NEAR(Y(), 0.25f, 1e-6f);
  Scene.RealTimeMode = false;
  // Back on the timer, another 256 ms add about 0.256 to the 0.25 reached by the scene tick,
  // giving about 0.5.
  Loop.Advance(256);
  EXPECT_NEAR(Y(), 0.5f, 0.02f);
}

TEST_F(Animation3DTest, FreeingARunningAnimationLeavesTheTimer) {
  TolFloatAnimation* A = FloatAnimation(Root, 1);
  A->Start();
  ASSERT_TRUE(AnimationTimer3D()->Contains(A));
  // Freeing removes the animation from the timer; the later advance would otherwise tick a freed
  // animation.
  Free(A);
  EXPECT_TRUE(AnimationTimer3D()->Animations().empty());
  Loop.Advance(50);
}

}  // namespace
