/*
 * Tests the easing functions and the animation base class, on a fake scene and a headless event
 * loop whose clock moves only when a test advances it. The easing tests call the interpolation
 * functions directly with fixed numbers. The animation tests use a probe subclass that records
 * what each ProcessAnimation sees. They drive a pass either by calling ProcessTick themselves or
 * by advancing the loop, which fires the shared timer returned by AniThread. The fixture counts
 * itself as a scene host from SetUp to TearDown, so a timer made by any Start lives until the test
 * ends and is then gone, which TearDown checks.
 */
#include "engine2d/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "engine2d/animations.h"
#include "engine2d/registry.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
#include "host/headless/headless_loop.h"

namespace {

// Records what the animation applies: the eased fraction of every ProcessAnimation.
class TProbeAnimation : public TpxAnimation {
  DECLARE_CLASS(TProbeAnimation, TpxAnimation)
 public:
  using TpxAnimation::TpxAnimation;
  // One entry per ProcessAnimation: Applied gets NormalizedTime() and Times the unscaled Time(),
  // so an entry of 0 or 1 tells which end of a pass was applied.
  std::vector<float> Applied;
  std::vector<float> Times;
  // Runs after the entries are recorded; the tick-order test uses it to log names and to stop and
  // start other animations from inside a step.
  std::function<void()> OnApplied;
  void ProcessAnimation() override {
    Applied.push_back(NormalizedTime());
    Times.push_back(Time());
    if (OnApplied) OnApplied();
  }
};

// A visual object with two Boolean states for triggers, and a number for the trigger test on a
// non-Boolean property.
class TStateObject : public TpxVisualObject {
  DECLARE_PUBLISHED(TStateObject, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  // Public fields, so tests set the states directly before calling StartTrigger instead of going
  // through setters that could start triggers themselves.
  bool IsOver = false;
  bool IsDown = false;
  float Amount = 0;
};

// Publishing the fields lets a trigger's text find them by name; Amount is published as a float so
// that "Amount=true" tests a condition on a property that is not Boolean.
void TStateObject::Publish(TPublisher<TStateObject>& c) {
  c.Bool("IsOver", &TStateObject::IsOver, &TStateObject::IsOver);
  c.Bool("IsDown", &TStateObject::IsDown, &TStateObject::IsDown);
  c.Float("Amount", &TStateObject::Amount, &TStateObject::Amount);
}

// A scene at run time on the manual clock; counts as a scene host so that the timer is freed at the
// end of each test.
class AnimationTest : public ::testing::Test {
 protected:
  // Root is added to the fake scene so that animations under it run over time; with no scene,
  // Start applies the end at once, as the immediate test shows.
  void SetUp() override {
    SceneHostCreated();
    Root = Create<TStateObject>(nullptr);
    Scene.AddObject(Root);
  }
  // The scene host is dropped only after Root is freed; with the count back at zero the shared
  // timer must be gone.
  void TearDown() override {
    Free(Root);
    SceneHostDestroyed();
    EXPECT_EQ(AniThread(), nullptr);
  }
  // Parent defaults to Root. Every animation made here counts into the one Finished, so two
  // animations that each finish once give 2.
  TProbeAnimation* Add(TpxObject* Parent = nullptr) {
    auto* A = Create<TProbeAnimation>(nullptr);
    A->SetParent(Parent ? Parent : Root);
    A->OnFinish = [this](TObject*) { ++Finished; };
    return A;
  }

  THeadlessEventLoop Loop;
  // Installs Loop as the event loop for the test's life; members are destroyed in reverse order,
  // so the scope ends before Loop does.
  TEventLoopScope Scope{&Loop};
  TFakeScene Scene;
  TStateObject* Root = nullptr;
  int Finished = 0;
};

// ---------------------------------------------------------------------------------------------
// Easing

using TEase = double (*)(double, double, double, double, TpxAnimationType);

// Relies on the kinds from linear to bounce being consecutive enum values. With B=2, C=3 and
// D=1.5, each kind and type must give 2 at t=0 and 5 at t=1.5.
TEST(Easing, EveryKindStartsAtBAndEndsAtBPlusC) {
  const double B = 2, C = 3, D = 1.5;
  for (int K = pnInterpolationLinear; K <= pnInterpolationBounce; ++K)
    for (TpxAnimationType T : {pnAnimationIn, pnAnimationOut, pnAnimationInOut}) {
      const auto Kind = static_cast<TpxInterpolationType>(K);
      SCOPED_TRACE(EnumInfoOf(Kind).NameOf(K) + " " + EnumInfoOf(T).NameOf(T));
      EXPECT_NEAR(InterpolateKind(Kind, 0, B, C, D, T), B, 1e-12);
      EXPECT_NEAR(InterpolateKind(Kind, D, B, C, D, T), B + C, 1e-12);
    }
}

TEST(Easing, MidpointsFollowTheFormulas) {
  struct TCase {
    TEase Fn;
    TpxAnimationType Type;
    // With b=0, c=1 and d=1 the result is the eased fraction itself: quadratic in at 0.5 gives
    // 0.25, quadratic out 1-0.25=0.75, and quadratic in-out at 0.75 gives 1-0.25²·2=0.875.
    double T, Expected;  // b = 0, c = 1, d = 1
  };
  const TCase Cases[] = {
      {InterpolateQuadratic, pnAnimationIn, 0.5, 0.25},
      {InterpolateQuadratic, pnAnimationOut, 0.5, 0.75},
      {InterpolateQuadratic, pnAnimationInOut, 0.75, 0.875},
      {InterpolateCubic, pnAnimationIn, 0.5, 0.125},
      {InterpolateCubic, pnAnimationOut, 0.5, 0.875},
      {InterpolateQuartic, pnAnimationOut, 0.5, 1 - 0.0625},
      {InterpolateQuintic, pnAnimationInOut, 0.25, 0.5 * std::pow(0.5, 5)},
      {InterpolateSinusoidal, pnAnimationIn, 0.5, 1 - std::cos(M_PI / 4)},
      {InterpolateSinusoidal, pnAnimationInOut, 0.5, 0.5},
      {InterpolateExponential, pnAnimationIn, 0.5, std::pow(2.0, -5)},
      {InterpolateCircular, pnAnimationOut, 0.5, std::sqrt(0.75)},
      {InterpolateBounce, pnAnimationIn, 0.5, 1 - (7.5625 * std::pow(0.5 - 1.5 / 2.75, 2) + 0.75)},
  };
  // The back case passes an overshoot of 0, and its expected value uses 1.70158, the overshoot the
  // function applies in that case.
  for (const TCase& C : Cases) EXPECT_NEAR(C.Fn(C.T, 0, 1, 1, C.Type), C.Expected, 1e-12) << C.T;
  // The documented overshoot value of back in.
  EXPECT_NEAR(InterpolateBack(0.5, 1, 2, 1, 0, pnAnimationIn), 2 * 0.25 * (2.70158 * 0.5 - 1.70158) + 1, 1e-12);
  // Linear ignores the type; elastic leaves 0 .. 1 near its end.
  EXPECT_EQ(InterpolateLinear(0.3, 0, 1, 1.2), 0.25);
  // Linear over d=1.2 at t=0.3 gives exactly 0.25 whatever the type; elastic out at 0.8 rises
  // above b+c=1.
  EXPECT_GT(InterpolateElastic(0.8, 0, 1, 1, 0, 0, pnAnimationOut), 1.0);
}

TEST(Easing, BounceOutReachesOneAtEachBreakAndIsContinuous) {
  // The breaks of bounce out fall at 1/2.75, 2/2.75 and 2.5/2.75 of the pass; with d=10 these are
  // t≈3.64, 7.27 and 9.09.
  for (double U : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
    EXPECT_NEAR(InterpolateBounce(U * 10, 0, 1, 10, pnAnimationOut), 1, 1e-12);
    // Just before each break the earlier arc already gives 1 within 1e-6, so the curve has no jump
    // there.
    EXPECT_NEAR(InterpolateBounce(U * 10 - 1e-9, 0, 1, 10, pnAnimationOut), 1, 1e-6);
  }
}

// ---------------------------------------------------------------------------------------------
// TpxAnimation

TEST(TpxAnimationDefaults, NewAnimationAndNormalizedTime) {
  auto* A = Create<TProbeAnimation>(nullptr);
  EXPECT_FLOAT_EQ(A->Duration(), 0.2f);
  EXPECT_FALSE(A->Enabled() || A->Loop() || A->AutoReverse() || A->Inverse() || A->Running());
  EXPECT_EQ(A->Interpolation(), pnInterpolationLinear);
  EXPECT_EQ(A->AnimationType(), pnAnimationIn);
  // A duration of 0 or below makes NormalizedTime 0 instead of dividing by it.
  for (float D : {0.0f, -1.0f}) {
    A->SetDuration(D);
    EXPECT_EQ(A->NormalizedTime(), 0);
  }
  Free(A);
}

// With no parent there is no scene: Start applies 1, or 0 when inverse, finishes once, clears
// Enabled, and makes no timer.
TEST(TpxAnimationImmediate, WithoutSceneAppliesTheEndValueAtOnce) {
  for (bool Inverse : {false, true}) {
    auto* A = Create<TProbeAnimation>(nullptr);
    int Finished = 0;
    A->OnFinish = [&](TObject*) { ++Finished; };
    A->SetDuration(2);
    A->SetInverse(Inverse);
    A->Start();
    EXPECT_EQ(A->Applied, std::vector<float>{Inverse ? 0.0f : 1.0f});
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(A->Running());
    EXPECT_FALSE(A->Enabled());
    // The duration survives, so a later start in a scene still runs over time.
    EXPECT_EQ(A->Duration(), 2);
    EXPECT_EQ(AniThread(), nullptr);
    Free(A);
  }
}

// A is applied at once because of its 0.5 ms duration although the scene is at run time; B keeps
// the 0.2 s default and is applied at once only because the scene is now at design time.
TEST_F(AnimationTest, ImmediateAtDesignTimeAndForATinyDuration) {
  auto* A = Add();
  A->SetDuration(0.0005f);
  A->Start();
  Scene.DesignTime = true;
  auto* B = Add();
  B->Start();
  EXPECT_EQ(A->Applied, std::vector<float>{1});
  EXPECT_EQ(B->Applied, std::vector<float>{1});
  EXPECT_EQ(Finished, 2);
  EXPECT_EQ(AniThread(), nullptr);
}

// The Start applies time 0, then each 0.3 s tick adds to it: 0.3, 0.6, 0.90000004 from float
// addition, then 1.2 is clamped to exactly 1. A natural end leaves Enabled true, unlike Stop.
TEST_F(AnimationTest, PassOfOneSecondClampsAtTheEndAndFinishesOnce) {
  auto* A = Add();
  A->SetDuration(1);
  A->Start();
  EXPECT_TRUE(A->Running());
  EXPECT_TRUE(A->Enabled());
  for (int I = 0; I < 4; ++I) A->ProcessTick(0.3f);
  const std::vector<float> Expected = {0, 0.3f, 0.6f, 0.90000004f, 1};
  ASSERT_EQ(A->Times.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_FLOAT_EQ(A->Times[I], Expected[I]);
  EXPECT_EQ(A->Times.back(), 1.0f);
  EXPECT_FALSE(A->Running());
  EXPECT_TRUE(A->Enabled());
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(AniThread()->Contains(A));
}

TEST_F(AnimationTest, LoopAndAutoReverse) {
  struct TCase {
    bool Loop, AutoReverse, Inverse;
    // Times is cleared after Start, so only tick entries are compared. Looping forward, the second
    // tick reaches 1 and wraps to 0; inverse wraps to 1; with AutoReverse the direction flips at
    // each end, toggling Inverse twice back to false.
    std::vector<float> Times;  // after each tick of 0.5 s on a 1 s pass
    bool InverseAfter;
    bool Running;
  };
  const TCase Cases[] = {
      {true, false, false, {0.5f, 0, 0.5f, 0}, false, true},
      {true, false, true, {0.5f, 1, 0.5f, 1}, true, true},
      {true, true, false, {0.5f, 1, 0.5f, 0}, false, true},
      {false, true, false, {0.5f, 1}, false, false},  // AutoReverse alone does nothing
  };
  for (const TCase& C : Cases) {
    auto* A = Add();
    A->SetDuration(1);
    A->SetLoop(C.Loop);
    A->SetAutoReverse(C.AutoReverse);
    A->SetInverse(C.Inverse);
    A->Start();
    A->Times.clear();
    for (size_t I = 0; I < C.Times.size(); ++I) A->ProcessTick(0.5f);
    EXPECT_EQ(A->Times, C.Times) << C.Loop << C.AutoReverse << C.Inverse;
    EXPECT_EQ(A->Inverse(), C.InverseAfter);
    EXPECT_EQ(A->Running(), C.Running);
    Free(A);
  }
}

// Stop on an animation never started applies nothing and finishes nothing. On a running one it
// applies the end of the pass, 0 when inverse, clears Running and Enabled, leaves the timer and
// fires OnFinish, hence 2.
TEST_F(AnimationTest, StopAppliesTheEndOfThePassOnlyWhenRunning) {
  auto* A = Add();
  A->Stop();
  EXPECT_TRUE(A->Applied.empty());
  EXPECT_EQ(Finished, 0);
  for (bool Inverse : {false, true}) {
    A->SetInverse(Inverse);
    A->Start();
    A->Stop();
    EXPECT_EQ(A->Applied.back(), Inverse ? 0.0f : 1.0f);
    EXPECT_FALSE(A->Running() || A->Enabled());
    EXPECT_FALSE(AniThread()->Contains(A));
  }
  EXPECT_EQ(Finished, 2);
}

// Start does nothing while the parent is hidden. Hiding it after a start stops even a looping
// animation at the next 25 ms tick, applying 1 and finishing once.
TEST_F(AnimationTest, HiddenParentBlocksStartAndStopsAtTheNextTick) {
  auto* A = Add();
  A->SetLoop(true);
  Root->SetVisible(false);
  A->Start();
  EXPECT_FALSE(A->Running());
  EXPECT_TRUE(A->Applied.empty());
  Root->SetVisible(true);
  A->Start();
  Root->SetVisible(false);
  Loop.Advance(25);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(A->Applied.back(), 1.0f);
  EXPECT_EQ(Finished, 1);
}

// The first Start makes the shared timer and the second reuses it. After 50 ms A (0.1 s) is at
// 0.5; after another 100 ms it is clamped to 1, finishes and leaves the timer.
TEST_F(AnimationTest, TimerDrivesThePassOnTheManualClock) {
  auto* A = Add();
  auto* B = Add();
  A->SetDuration(0.1f);
  B->SetDuration(1);
  A->Start();
  TAniThread* Timer = AniThread();
  ASSERT_NE(Timer, nullptr);
  B->Start();
  EXPECT_EQ(AniThread(), Timer);
  EXPECT_EQ(Timer->Count(), 2);
  Loop.Advance(50);
  EXPECT_NEAR(A->Applied.back(), 0.5f, 1e-6);
  Loop.Advance(100);
  EXPECT_EQ(A->Applied.back(), 1.0f);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Finished, 1);
  EXPECT_EQ(Timer->Count(), 1);
  // Freed while registered: leaves the list and fires nothing.
  Free(B);
  EXPECT_EQ(Timer->Count(), 0);
  EXPECT_EQ(Finished, 1);
  // Advancing after B is freed shows that the timer no longer reaches it.
  Loop.Advance(100);
}

// After A ends the timer is disabled but kept; 10 s on the clock fire none of its callbacks.
TEST_F(AnimationTest, TheTimerSleepsWhileNothingRunsAndTheNextStartWakesIt) {
  auto* A = Add();
  A->SetDuration(0.1f);
  A->Start();
  Loop.Advance(150);
  ASSERT_FALSE(A->Running());
  TAniThread* Timer = AniThread();
  ASSERT_NE(Timer, nullptr) << "kept until the last scene host goes";
  EXPECT_FALSE(Timer->Enabled());
  const uint64_t Fires = Loop.TimerFires();
  Loop.Advance(10000);
  EXPECT_EQ(Loop.TimerFires(), Fires);
  // The first tick after the sleep moves the pass by one period (25 ms of 100), not by the sleep.
  A->Start();
  EXPECT_TRUE(Timer->Enabled());
  Loop.Advance(25);
  // 25 ms of a 100 ms pass gives 0.25.
  EXPECT_NEAR(A->Applied.back(), 0.25f, 1e-6);
}

// The fixture's host plus one more: dropping the extra keeps the timer, dropping the fixture's
// frees it.
TEST_F(AnimationTest, TimerSurvivesUntilTheLastSceneHostGoes) {
  auto* A = Add();
  A->Start();
  SceneHostCreated();
  SceneHostDestroyed();
  EXPECT_NE(AniThread(), nullptr);
  SceneHostDestroyed();
  EXPECT_EQ(AniThread(), nullptr);
  // Restores the count that TearDown decrements.
  SceneHostCreated();
  A->Start();  // a later start makes a new timer
  EXPECT_TRUE(AniThread() && AniThread()->Contains(A));
}

// All three last 50 ms, so within the 100 ms A and B both end; B's handler frees A before A is
// stepped, and only the looping C stays registered.
TEST_F(AnimationTest, FinishHandlerMayFreeItsOwnAndOtherAnimations) {
  auto* A = Add();
  auto* B = Add();
  auto* C = Add();
  for (auto* X : {A, B, C}) X->SetDuration(0.05f);
  C->SetLoop(true);
  // B ends before A is stepped (the walk runs from the last registered); its handler frees both.
  B->OnFinish = [&](TObject*) {
    Free(A);
    Free(B);
  };
  A->Start();
  B->Start();
  C->Start();
  Loop.Advance(100);
  ASSERT_EQ(AniThread()->Count(), 1);
  EXPECT_TRUE(AniThread()->Contains(C));
  EXPECT_TRUE(C->Running());
}

// A tick steps the animations registered when it began, the last first, each once: one that an earlier
// step stops is passed by, and one that it starts again waits for the next tick, at its new place last.
TEST_F(AnimationTest, ATickStepsWhatWasRegisteredWhenItBeganLastFirst) {
  auto* A = Add();
  auto* B = Add();
  auto* C = Add();
  std::string Order;
  for (auto [P, Name] : {std::pair{A, 'a'}, std::pair{B, 'b'}, std::pair{C, 'c'}}) {
    P->SetDuration(1);
    P->Start();
    // The init-capture copies the binding's character into the lambda.
    P->OnApplied = [&Order, Name = Name] { Order += Name; };
  }
  // One 25 ms tick steps the three from the last registered: "cba".
  Loop.Advance(25);
  EXPECT_EQ(Order, "cba");
  Order.clear();
  bool First = true;
  C->OnApplied = [&] {
    Order += 'c';
    // exchange makes the stops and restart happen only on C's first apply.
    if (!std::exchange(First, false)) return;
    B->Stop();   // applies its end: "b"
    A->Stop();   // "a"
    A->Start();  // "a", registered again after C
  };
  Loop.Advance(25);
  // "cbaa": C's step, B's and A's ends from Stop, and A's restart at 0. Stopped B and A are passed
  // by later in the tick, and the restarted A waits.
  EXPECT_EQ(Order, "cbaa");
  EXPECT_EQ(A->Times.back(), 0.0f);
  Order.clear();
  Loop.Advance(25);
  // A, now registered last, is stepped first, then C; B is gone, leaving two.
  EXPECT_EQ(Order, "ac");
  EXPECT_EQ(AniThread()->Count(), 2);
}

// Start during a pass restarts at 0 without a second entry in the timer.
TEST_F(AnimationTest, RestartDoesNotRegisterTwice) {
  auto* A = Add();
  A->SetDuration(1);
  A->Start();
  Loop.Advance(500);
  A->Start();
  EXPECT_EQ(A->Applied.back(), 0.0f);
  EXPECT_EQ(AniThread()->Count(), 1);
}

// Enabled starts and stops the animation, but while loading it is only stored; Loaded then starts
// it.
TEST_F(AnimationTest, EnabledStartsAndStopsOutsideDesignAndLoading) {
  auto* A = Add();
  A->SetEnabled(true);
  EXPECT_TRUE(A->Running());
  A->SetEnabled(false);
  EXPECT_FALSE(A->Running());
  A->SetLoading(true);
  A->SetEnabled(true);
  EXPECT_FALSE(A->Running());
  A->Loaded();
  EXPECT_TRUE(A->Running());
}

// Conditions are separated by ";" and all must hold. Unknown properties are ignored, the changed
// property must appear in the trigger, and "TRUE" and spacing around a whole condition are
// accepted.
TEST_F(AnimationTest, TriggerConditionsMustAllHold) {
  struct TCase {
    const char* Trigger;
    const char* Property;
    bool Over, Down;
    bool Starts;
  };
  const TCase Cases[] = {
      {"IsOver=true", "IsOver", true, false, true},
      {"IsOver=true", "isover", false, false, false},
      {"IsOver=false", "IsOver", false, false, true},
      {" IsOver=TRUE ; IsDown=true ", "IsDown", true, true, true},
      {"IsOver=true;IsDown=true", "IsDown", false, true, false},
      {"IsOver=true;IsDown=true", "IsDown", true, false, false},
      {"IsOver= true", "IsOver", true, false, false},  // the value is not trimmed
      {"IsOver=yes", "IsOver", true, false, false},
      {"Amount=true", "Amount", true, false, false},    // not a Boolean property
      {"Unknown=true;IsOver=true", "IsOver", true, false, true},
      {"IsOver=true", "IsDown", true, false, false},    // the trigger does not mention the change
  };
  for (const TCase& C : Cases) {
    auto* A = Add();
    A->SetTrigger(C.Trigger);
    Root->IsOver = C.Over;
    Root->IsDown = C.Down;
    A->StartTrigger(Root, C.Property);
    EXPECT_EQ(A->Running(), C.Starts) << C.Trigger << " / " << C.Property;
    A->StartTrigger(nullptr, C.Property);
    Free(A);
  }
}

// ---------------------------------------------------------------------------------------------
// The object's animation operations

TEST_F(AnimationTest, StartAndStopAnimationByNameAmongChildrenOnly) {
  auto* A = Add();
  A->SetName("Fade");
  auto* Child = Create<TpxVisualObject>(nullptr);
  Child->SetParent(Root);
  auto* Grand = Add(Child);
  Grand->SetName("Fade");
  // The name is matched regardless of case and only among direct children, so Grand under Child
  // stays stopped.
  Root->StartAnimation("fADE");
  EXPECT_TRUE(A->Running());
  EXPECT_FALSE(Grand->Running());
  Root->StopAnimation("FADE");
  EXPECT_FALSE(A->Running());
}

TEST_F(AnimationTest, TriggerAnimationsPassThroughStyleParts) {
  // A locked object that is not hit-testable counts as a style part, through which trigger
  // animations are reached.
  auto* Part = Create<TpxVisualObject>(nullptr);
  Part->SetLocked(true);
  Part->SetHitTest(false);
  Part->SetParent(Root);
  auto* Plain = Create<TpxVisualObject>(nullptr);  // hit-testable: not a style part
  Plain->SetParent(Root);
  auto* OnOver = Add(Part);
  OnOver->SetTrigger("IsOver=true");
  OnOver->SetLoop(true);
  auto* OnLeave = Add(Part);
  OnLeave->SetTrigger("IsOver=false");
  OnLeave->SetLoop(true);
  auto* Untriggered = Add(Part);
  Untriggered->SetLoop(true);
  Untriggered->Start();
  auto* InPlain = Add(Plain);
  InPlain->SetTrigger("IsOver=true");

  Root->IsOver = true;
  Root->StartTriggerAnimation(Root, "IsOver");
  EXPECT_TRUE(OnOver->Running());
  EXPECT_FALSE(OnLeave->Running());
  EXPECT_FALSE(InPlain->Running());
  Root->IsOver = false;
  Root->StartTriggerAnimation(Root, "IsOver");
  EXPECT_FALSE(OnOver->Running());  // stopped first
  EXPECT_TRUE(OnLeave->Running());
  // Stops only animations with a trigger; Untriggered keeps running.
  Root->StopTriggerAnimation(Root);
  EXPECT_FALSE(OnLeave->Running());
  EXPECT_TRUE(Untriggered->Running());  // no trigger: left alone
}

TEST_F(AnimationTest, StartTriggerAnimationWaitRunsEachAnimationToItsEnd) {
  // The clock advances by itself, so the wait can make progress.
  Loop.SetAutoAdvance(true);
  auto* First = Add();
  First->SetTrigger("IsDown=true");
  First->SetDuration(0.1f);
  auto* Second = Add();
  Second->SetTrigger("IsDown=true");
  Second->SetDuration(0.1f);
  std::vector<bool> SecondRunningWhenFirstEnds;
  First->OnFinish = [&](TObject*) { SecondRunningWhenFirstEnds.push_back(Second->Running()); };
  Root->IsDown = true;
  const uint64_t Before = Loop.Now();
  // Runs First to its end before Second starts, then Second to its end: two 0.1 s passes, at least
  // 200 ms.
  Root->StartTriggerAnimationWait(Root, "IsDown");
  EXPECT_EQ(SecondRunningWhenFirstEnds, std::vector<bool>{false});
  EXPECT_FALSE(Second->Running());
  EXPECT_EQ(Second->Applied.back(), 1.0f);
  EXPECT_GE(Loop.Now() - Before, 200u);
}

TEST_F(AnimationTest, WaitEndsWhenTheObjectIsFreedMeanwhile) {
  Loop.SetAutoAdvance(true);
  auto* Child = Create<TStateObject>(nullptr);
  Child->SetParent(Root);
  auto* A = Add(Child);
  A->SetTrigger("IsDown=true");
  A->SetLoop(true);  // would never end by itself
  Child->IsDown = true;
  Loop.Post([&] { Free(Child); });
  // The looping animation would never end; the posted free of Child ends the wait, and Root is
  // left with no children.
  Child->StartTriggerAnimationWait(Child, "IsDown");
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

TEST_F(AnimationTest, BecomingVisibleStartsIsVisibleTriggers) {
  auto* A = Add();
  A->SetTrigger("IsVisible=true");
  A->SetLoop(true);
  Root->SetVisible(false);
  EXPECT_FALSE(A->Running());
  // Becoming visible starts triggers on "IsVisible=true".
  Root->SetVisible(true);
  EXPECT_TRUE(A->Running());
}

}  // namespace

namespace {

// A duration of 0 differs from the construction value and must survive a copy through the stream.
TEST(AnimationStreaming, ZeroDurationSurvivesCloning) {
  // Registered for the clones and unregistered at the end of the test.
  RegisterClasses<TpxFloatAnimation>();
  auto* A = Create<TpxFloatAnimation>(nullptr);
  A->SetDuration(0);
  TpxObject* C = CloneObject(A, nullptr);
  EXPECT_EQ(static_cast<TpxAnimation*>(C)->Duration(), 0.0f);
  auto* B = Create<TpxFloatAnimation>(nullptr);
  TpxObject* D = CloneObject(B, nullptr);
  // The 0.2 s default also survives a clone.
  EXPECT_FLOAT_EQ(static_cast<TpxAnimation*>(D)->Duration(), 0.2f);
  Free(D);
  Free(B);
  Free(C);
  Free(A);
  UnRegisterClasses<TpxFloatAnimation>();
}

}  // namespace
