// What an animation is apart from the tree it lives in, shared by the 2D and 3D animations:
// - TAnimationRules: what the trees do differently, one constant a tree (as core/layout.h does);
// - TAnimationCore: the settings and the run (start, stop, one step of time, looping and reversing,
//   the eased progress). The tree's animation class derives from TTreeAnimation over its object
//   class, and answers the few questions only the tree can (is the parent hidden, may it run over
//   time);
// - PublishAnimationSettings: the settings as both trees publish them, each by its rules;
// - TAnimationClock: a timer that steps the running animations registered with it, last first,
//   and survives an animation that stops others or frees the clock in its step; it sleeps (its timer
//   off) while none of them runs, and an animation registering wakes it. Each animation knows its
//   place in the clock's list, so that registering and leaving cost constant time, amortised. A tree
//   keeps its one clock in a TAnimationClockSlot, which makes it on demand;
// - the state triggers ("IsMouseOver=true;IsPressed=false") of animations and effects;
// - the wait for a running animation, which runs the message loop meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/easing.h"
#include "host/component.h"
#include "host/delivery.h"
#include "host/timer.h"

// ---------------------------------------------------------------------------------------------
// State triggers.

struct TpxTriggerCondition {
  std::string Name;   // trimmed
  std::string Value;  // the text after the first "=", as written
};
// Splits at ";"; each condition is trimmed at both ends before it is split at its first "=".
std::vector<TpxTriggerCondition> ParseTrigger(std::string_view Trigger);
// Whether PropertyName occurs in Trigger, without regard to case.
bool TriggerMentions(std::string_view Trigger, std::string_view PropertyName);
// Whether a condition's value holds for the published Boolean property Name of Obj: 1 holds, 0 fails,
// -1 when Obj publishes no readable Boolean property of that name. Only "true" and "false" (any
// case) can hold.
int TriggerConditionHolds(const TObject* Obj, const std::string& Name, std::string_view Value);

// ---------------------------------------------------------------------------------------------
// The rules.

struct TAnimationRules {
  // The period of the tree's clock.
  uint32_t ClockPeriodMs;
  // A trigger condition's value is compared without its surrounding blanks ("IsPressed = true").
  bool TrimTriggerValues;
  // The final name of a property path is trimmed too ("Position. Y").
  bool TrimTargetName;
  // Published: Duration before Enabled rather than after it.
  bool DurationBeforeEnabled;
  // Published: HideOnFinish, after Inverse.
  bool PublishHideOnFinish;
  // Published: Loop False is left out of component text; otherwise Loop is always written.
  bool LoopDefaultFalse;
};

class TAnimationClock;
class TAnimationCore;

// Where a tree keeps its one clock: nil until an animation registers, then made by Make. Whoever
// frees the clock, the slot reads nil afterwards.
class TAnimationClockSlot {
 public:
  using TMake = TAnimationClock* (*)();
  constexpr explicit TAnimationClockSlot(TMake Make) : FMake(Make) {}
  TAnimationClockSlot(const TAnimationClockSlot&) = delete;
  TAnimationClockSlot& operator=(const TAnimationClockSlot&) = delete;

  TAnimationClock* Clock() const { return FClock; }
  // Makes the clock first when there is none.
  void Add(TAnimationCore* Animation);
  void Remove(TAnimationCore* Animation);
  // Frees the clock; an animation it was stepping stands still until it starts again.
  void Free();

 private:
  friend class TAnimationClock;
  TMake FMake;
  TAnimationClock* FClock = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The animation.

class TAnimationCore {
 public:
  float Duration() const { return FDuration; }
  void SetDuration(float Value) { FDuration = Value; }
  bool Inverse() const { return FInverse; }
  void SetInverse(bool Value) { FInverse = Value; }
  const std::string& Trigger() const { return FTrigger; }
  void SetTrigger(const std::string& Value) { FTrigger = Value; }
  bool Loop() const { return FLoop; }
  void SetLoop(bool Value) { FLoop = Value; }
  TpxInterpolationType Interpolation() const { return FInterpolation; }
  void SetInterpolation(TpxInterpolationType Value) { FInterpolation = Value; }
  TpxAnimationType AnimationType() const { return FAnimationType; }
  void SetAnimationType(TpxAnimationType Value) { FAnimationType = Value; }
  bool AutoReverse() const { return FAutoReverse; }
  void SetAutoReverse(bool Value) { FAutoReverse = Value; }
  // Stored with the animation (where the tree publishes it); nothing reads it.
  bool HideOnFinish() const { return FHideOnFinish; }
  void SetHideOnFinish(bool Value) { FHideOnFinish = Value; }
  bool Running() const { return FRunning; }
  // Whether its tree's clock steps it: registered with the clock, which is awake.
  bool Stepped() const;
  bool Enabled() const { return FEnabled; }
  // Starts or stops, except at design time and while loading (Loaded starts it then).
  void SetEnabled(bool Value);

  // The eased progress, not clamped: 0 at the start value, 1 at the stop value.
  float NormalizedTime() const;
  // Writes the value for the current time to the target.
  virtual void ProcessAnimation() {}
  // A zero duration, or a tree that cannot run it over time, applies the end value at once.
  virtual void Start();
  virtual void Stop();
  // Starts when PropertyName occurs in Trigger and the conditions that name a published Boolean
  // property of Instance hold, up to the last such one.
  virtual void StartTrigger(const TObject* Instance, const std::string& PropertyName);

  // Called by the clock for each running animation: Time seconds since the clock began, Delta since
  // the last step.
  virtual void ClockStep(float Time, float Delta) = 0;

  const TAnimationRules& Rules() const { return FRules; }

 protected:
  // Clock: the slot of the tree's clock.
  TAnimationCore(const TAnimationRules& Rules, TAnimationClockSlot& Clock) : FRules(Rules), FClock(Clock) {}
  // Leaves the clock; OnFinish does not fire.
  virtual ~TAnimationCore();

  // What only the tree can answer.
  virtual bool ParentHidden() const = 0;
  virtual bool SceneDesigning() const = 0;
  virtual bool ComponentLoading() const = 0;
  virtual bool RunsOverTime() const = 0;
  // Registers with the tree's clock (made on demand).
  virtual void Schedule() { FClock.Add(this); }
  void Unschedule() { FClock.Remove(this); }
  // Whether a run that ended inside a step unregisters and reports its end.
  virtual bool FinishesInStep() const = 0;
  // Fires the tree's OnFinish; the handler may free the animation, so it is always the last step.
  virtual void Finished() = 0;

  // The start of Loaded: an enabled animation starts, except at design time.
  void StartLoaded();
  // One step of Delta seconds: a hidden parent stops the run; the time moves, loops or reverses and
  // the value is written; a run that ends is reported when FinishesInStep.
  void Advance(float Delta);

  float FDuration = 0.2f;
  float FTime = 0;  // the position within the pass, in seconds
  bool FInverse = false;
  std::string FTrigger;
  bool FLoop = false;
  bool FRunning = false;
  TpxInterpolationType FInterpolation = pnInterpolationLinear;
  TpxAnimationType FAnimationType = pnAnimationIn;
  bool FEnabled = false;
  bool FAutoReverse = false;
  bool FHideOnFinish = false;

 private:
  const TAnimationRules& FRules;
  TAnimationClockSlot& FClock;
  friend class TAnimationClock;
  int FClockPlace = -1;  // its place in the list of the clock that holds it, or -1
};

// The animation as a child object of the tree whose object class is Object: it starts after loading
// and reports its end through OnFinish. The tree's class names this base TreeAnimation_ in its
// class declaration.
template <class Object>
class TTreeAnimation : public Object, public TAnimationCore {
 public:
  using TreeAnimation_ = TTreeAnimation;

  TTreeAnimation(TComponent* AOwner, const TAnimationRules& Rules, TAnimationClockSlot& Clock)
      : Object(AOwner), TAnimationCore(Rules, Clock) {}
  void Loaded() override {
    Object::Loaded();
    StartLoaded();
  }

  // Whether the animation writes the property at the dotted path PropertyName (ASCII case ignored):
  // a property animation answers from its own path, any other animation writes none.
  virtual bool AnimatesProperty(std::string_view PropertyName) const {
    (void)PropertyName;
    return false;
  }

  // The handler may free the animation: firing it is always the last step.
  TEvent<TObject*> OnFinish;

 protected:
  bool ComponentLoading() const override { return this->IsLoading(); }
  void Finished() override { OnFinish(this); }
};

// Publishes the settings of the animation class C (a TTreeAnimation) as Rules say, after the
// properties of its object class: AnimationType, AutoReverse, Enabled and Duration (in Rules' order),
// Interpolation, Inverse, HideOnFinish (when published), Loop, Trigger, OnFinish.
template <class C>
void PublishAnimationSettings(TPublisher<C>& c, const TAnimationRules& Rules) {
  c.Enum("AnimationType", &C::AnimationType, &C::SetAnimationType).Default(pnAnimationIn);
  c.Bool("AutoReverse", &C::AutoReverse, &C::SetAutoReverse).Default(false);
  // The construction value 0.2 is declared as the default, so that a duration of 0 is written.
  if (Rules.DurationBeforeEnabled) c.Float("Duration", &C::Duration, &C::SetDuration).Default(0.2f);
  c.Bool("Enabled", &C::Enabled, &C::SetEnabled).Default(false);
  if (!Rules.DurationBeforeEnabled) c.Float("Duration", &C::Duration, &C::SetDuration).Default(0.2f);
  c.Enum("Interpolation", &C::Interpolation, &C::SetInterpolation).Default(pnInterpolationLinear);
  c.Bool("Inverse", &C::Inverse, &C::SetInverse);
  if (Rules.PublishHideOnFinish) c.Bool("HideOnFinish", &C::HideOnFinish, &C::SetHideOnFinish);
  TPropRef<C> Loop = c.Bool("Loop", &C::Loop, &C::SetLoop);
  if (Rules.LoopDefaultFalse) Loop.Default(false);
  c.String("Trigger", &C::Trigger, &C::SetTrigger);
  c.Event("OnFinish", static_cast<TEvent<TObject*> C::*>(&C::OnFinish));
}

// ---------------------------------------------------------------------------------------------
// The clock.

class TAnimationClock : public TTimer {
  DECLARE_CLASS(TAnimationClock, TTimer)
 public:
  // Slot: where the tree keeps this clock, cleared when it goes.
  TAnimationClock(uint32_t IntervalMs, TAnimationClockSlot& Slot);
  ~TAnimationClock() override;

  void Add(TAnimationCore* Animation);
  void Remove(TAnimationCore* Animation);
  bool Contains(const TAnimationCore* Animation) const;
  int Count() const { return FCount; }
  // The registered animations, in the order they came.
  std::vector<TAnimationCore*> Animations() const;
  // Milliseconds of the animation clock at creation.
  uint64_t StartTime() const { return FStartTime; }
  // Seconds from creation to the last tick, and between the last two ticks.
  double Time() const { return FTime; }
  float DeltaTime() const { return FDeltaTime; }

  // The clock's OnTimer handler, whose run holds the clock (host/events.h).
  void TimerTick(TObject* Sender);

 private:
  // Turns the timer off when no registered animation runs.
  void SleepWhenIdle();

  // Closes up the places of the animations that left, unless a tick walks the list.
  void Compact();

  // In the order they came, not owned; nil where one left, until the places are closed up.
  std::vector<TAnimationCore*> FAnimations;
  int FCount = 0;
  int FTicks = 0;  // ticks under way (a step may run a nested loop that ticks again)
  TAnimationClockSlot& FSlot;
  uint64_t FStartTime = 0;
  // Kept in double: a single loses whole ticks after a few hours of running.
  double FTime = 0;
  float FDeltaTime = 0;
};

// ---------------------------------------------------------------------------------------------
// Waiting.

// Runs the message loop while the animation (the component AnimationLink reads) runs, until it or
// Watched goes.
void WaitWhileRunning(const TAnimationCore* Animation, const TWeak<TComponent>& AnimationLink,
                      const TWeak<TComponent>& Watched);

// Starts Animation, an animation child of Owner, and waits for its end; then frees it (nothing when
// freeing Owner during the wait freed it already). Both stay whole until then.
template <class A>
void StartAndWait(TComponent* Owner, A* Animation) {
  TNestedLoop Waiting;
  Animation->Start();
  WaitWhileRunning(Animation, Animation, Owner);
  Free(Animation);
}
