// What an animation is apart from the tree it lives in, shared by the 2D and 3D animations:
// - TAnimationCore: the settings and the run (start, stop, one step of time, looping and reversing,
//   the eased progress). The tree's animation class derives from its object class and from this,
//   and answers the few questions only the tree can (is the parent hidden, may it run over time,
//   where is its clock);
// - TAnimationClock: a timer that steps the running animations registered with it, last first,
//   and survives an animation that stops others or frees the clock in its step; it sleeps (its timer
//   off) while none of them runs, and an animation registering wakes it;
// - the state triggers ("IsMouseOver=true;IsPressed=false") of animations and effects;
// - the wait for a running animation, which runs the message loop meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/easing.h"
#include "host/component.h"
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
  bool Running() const { return FRunning; }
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

 protected:
  // TrimTriggerValues: a condition's value is compared without its surrounding blanks.
  explicit TAnimationCore(bool TrimTriggerValues) : FTrimTriggerValues(TrimTriggerValues) {}
  virtual ~TAnimationCore() = default;

  // What only the tree can answer.
  virtual bool ParentHidden() const = 0;
  virtual bool SceneDesigning() const = 0;
  virtual bool ComponentLoading() const = 0;
  virtual bool RunsOverTime() const = 0;
  // Registers with the clock (made on demand), and unregisters.
  virtual void Schedule() = 0;
  virtual void Unschedule() = 0;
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

 private:
  bool FTrimTriggerValues;
};

// ---------------------------------------------------------------------------------------------
// The clock.

class TAnimationClock : public TTimer {
  DECLARE_CLASS(TAnimationClock, TTimer)
 public:
  explicit TAnimationClock(uint32_t IntervalMs);

  void Add(TAnimationCore* Animation);
  void Remove(TAnimationCore* Animation);
  bool Contains(const TAnimationCore* Animation) const;
  int Count() const { return static_cast<int>(FAnimations.size()); }
  const std::vector<TAnimationCore*>& Animations() const { return FAnimations; }
  // Milliseconds of the animation clock at creation.
  uint64_t StartTime() const { return FStartTime; }
  // Seconds from creation to the last tick, and between the last two ticks.
  double Time() const { return FTime; }
  float DeltaTime() const { return FDeltaTime; }

  void TimerTick(TObject* Sender);

 private:
  // Turns the timer off when no registered animation runs.
  void SleepWhenIdle();

  std::vector<TAnimationCore*> FAnimations;  // not owned
  uint64_t FStartTime = 0;
  // Kept in double: a single loses whole ticks after a few hours of running.
  double FTime = 0;
  float FDeltaTime = 0;
};

// ---------------------------------------------------------------------------------------------
// Waiting.

// Runs the message loop while the animation runs; false when Watched was freed meanwhile.
bool WaitWhileRunning(const TAnimationCore* Animation, TComponentWatch& AnimationWatch, TComponentWatch& Watched);

// Starts Animation, an animation child of Owner, and waits for its end; then frees it, unless
// freeing Owner during the wait freed it already.
template <class A>
void StartAndWait(TComponent* Owner, A* Animation) {
  TComponentWatch Self(Owner);
  TComponentWatch AnimationWatch(Animation);
  Animation->Start();
  WaitWhileRunning(Animation, AnimationWatch, Self);
  if (AnimationWatch.Target) Free(Animation);
}
