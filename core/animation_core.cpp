#include "core/animation_core.h"

#include <algorithm>
#include <cmath>

#include "host/application.h"
#include "host/delivery.h"
#include "host/sysutils.h"

// ---------------------------------------------------------------------------------------------
// State triggers

std::vector<TpxTriggerCondition> ParseTrigger(std::string_view Trigger) {
  std::vector<TpxTriggerCondition> Result;
  size_t Start = 0;
  while (Start <= Trigger.size()) {
    size_t End = Trigger.find(';', Start);
    if (End == std::string_view::npos) End = Trigger.size();
    const std::string Condition = Trim(Trigger.substr(Start, End - Start));
    Start = End + 1;
    const size_t Eq = Condition.find('=');
    TpxTriggerCondition C;
    C.Name = Trim(std::string_view(Condition).substr(0, Eq));
    if (Eq != std::string::npos) C.Value = Condition.substr(Eq + 1);
    Result.push_back(std::move(C));
  }
  return Result;
}

bool TriggerMentions(std::string_view Trigger, std::string_view PropertyName) {
  return LowerCase(Trigger).find(LowerCase(PropertyName)) != std::string::npos;
}

int TriggerConditionHolds(const TObject* Obj, const std::string& Name, std::string_view Value) {
  const TPropInfo* Prop = Obj ? Obj->ClassType().FindProp(Name) : nullptr;
  if (!Prop || Prop->Kind != pkBool || !Prop->GetOrd) return -1;
  const bool State = Prop->GetOrd(Obj) != 0;
  return ((SameText(Value, "true") && State) || (SameText(Value, "false") && !State)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// TAnimationCore

TAnimationCore::~TAnimationCore() { Unschedule(); }

bool TAnimationCore::Stepped() const {
  const TAnimationClock* C = FClock.Clock();
  return C && C->Contains(this) && C->Enabled();
}

void TAnimationCore::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (SceneDesigning() || ComponentLoading()) return;
  if (Value)
    Start();
  else
    Stop();
}

void TAnimationCore::StartLoaded() {
  if (!SceneDesigning() && FEnabled) Start();
}

float TAnimationCore::NormalizedTime() const {
  if (!(FDuration > 0)) return 0;
  return static_cast<float>(InterpolateKind(FInterpolation, FTime, 0, 1, FDuration, FAnimationType));
}

// The value written runs its property's handlers: whatever they raise, the run starts or stops whole.
void TAnimationCore::Start() {
  if (ParentHidden()) return;
  const TFinishFirst Finish;
  if (std::fabs(FDuration) < 0.001f || !RunsOverTime()) {
    // The end value is applied at once; the duration is given back for a later start.
    const float OldDuration = FDuration;
    FTime = FInverse ? 0 : 1;
    FDuration = 1;
    FRunning = true;
    ProcessAnimation();
    FRunning = false;
    FTime = 0;
    FDuration = OldDuration;
    FEnabled = false;
    Finished();
    return;
  }
  FRunning = true;
  FTime = FInverse ? FDuration : 0;
  ProcessAnimation();
  Schedule();
  FEnabled = true;
}

void TAnimationCore::Stop() {
  if (!FRunning) return;
  const TFinishFirst Finish;
  Unschedule();
  FTime = FInverse ? 0 : FDuration;
  ProcessAnimation();
  FRunning = false;
  FEnabled = false;
  Finished();
}

void TAnimationCore::StartTrigger(const TObject* Instance, const std::string& PropertyName) {
  if (FTrigger.empty() || !Instance) return;
  if (!TriggerMentions(FTrigger, PropertyName)) return;
  bool Holds = false;
  for (const TpxTriggerCondition& C : ParseTrigger(FTrigger)) {
    const int Result = TriggerConditionHolds(Instance, C.Name, FRules.TrimTriggerValues ? Trim(C.Value) : C.Value);
    if (Result < 0) continue;
    Holds = Result > 0;
    if (!Holds) return;
  }
  if (Holds) Start();
}

void TAnimationCore::Advance(float Delta) {
  if (ParentHidden()) {
    // Stop ends with the finish event, which may free the animation.
    Stop();
    return;
  }
  if (!FRunning) return;
  FTime = FInverse ? FTime - Delta : FTime + Delta;
  // Only the end the play moves towards is reached: a step of no time leaves a play that has not
  // yet moved at its start.
  if (!FInverse && FTime >= FDuration) {
    FTime = FDuration;
    if (FLoop) {
      if (FAutoReverse)
        FInverse = true;
      else
        FTime = 0;
    } else {
      FRunning = false;
    }
  } else if (FInverse && FTime <= 0) {
    FTime = 0;
    if (FLoop) {
      if (FAutoReverse)
        FInverse = false;
      else
        FTime = FDuration;
    } else {
      FRunning = false;
    }
  }
  ProcessAnimation();
  if (!FRunning && FinishesInStep()) {
    Unschedule();
    Finished();
  }
}

// ---------------------------------------------------------------------------------------------
// TAnimationClockSlot

void TAnimationClockSlot::Add(TAnimationCore* Animation) {
  // Made first: without an event loop the clock cannot run and the animation stays idle.
  if (!FClock) FClock = FMake();
  if (FClock) FClock->Add(Animation);
}

void TAnimationClockSlot::Remove(TAnimationCore* Animation) {
  if (FClock) FClock->Remove(Animation);
}

void TAnimationClockSlot::Free() {
  TAnimationClock* Clock = FClock;
  FClock = nullptr;
  ::Free(Clock);
}

// ---------------------------------------------------------------------------------------------
// TAnimationClock

TAnimationClock::TAnimationClock(uint32_t IntervalMs, TAnimationClockSlot& Slot) : TTimer(nullptr), FSlot(Slot) {
  SetInterval(IntervalMs);
  OnTimer.Bind(this, &TAnimationClock::TimerTick);
  FStartTime = TimeGetTime64();
}

TAnimationClock::~TAnimationClock() {
  if (FSlot.FClock == this) FSlot.FClock = nullptr;
}

void TAnimationClock::Add(TAnimationCore* Animation) {
  if (!Contains(Animation)) {
    Animation->FClockPlace = static_cast<int>(FAnimations.size());
    FAnimations.push_back(Animation);
    ++FCount;
  }
  if (Enabled()) return;
  // Waking up: the first step after a sleep covers one period, not the sleep.
  FTime = static_cast<double>(TimeGetTime64() - FStartTime) / 1000;
  SetEnabled(true);
}

void TAnimationClock::Remove(TAnimationCore* Animation) {
  if (Contains(Animation)) {
    FAnimations[static_cast<size_t>(Animation->FClockPlace)] = nullptr;
    Animation->FClockPlace = -1;
    --FCount;
    // Closed up once the places left outnumber the animations: each place is moved once, amortised.
    if (FAnimations.size() > 2 * static_cast<size_t>(FCount) + 16) Compact();
  }
  if (FCount == 0) {
    Compact();
    SetEnabled(false);
  }
}

void TAnimationClock::Compact() {
  if (FTicks > 0) return;
  size_t To = 0;
  for (TAnimationCore* A : FAnimations)
    if (A) {
      A->FClockPlace = static_cast<int>(To);
      FAnimations[To++] = A;
    }
  FAnimations.resize(To);
}

std::vector<TAnimationCore*> TAnimationClock::Animations() const {
  std::vector<TAnimationCore*> R;
  for (TAnimationCore* A : FAnimations)
    if (A) R.push_back(A);
  return R;
}

void TAnimationClock::SleepWhenIdle() {
  if (std::none_of(FAnimations.begin(), FAnimations.end(), [](const TAnimationCore* A) { return A && A->Running(); }))
    SetEnabled(false);
}

bool TAnimationClock::Contains(const TAnimationCore* Animation) const {
  const int P = Animation->FClockPlace;
  return P >= 0 && static_cast<size_t>(P) < FAnimations.size() && FAnimations[static_cast<size_t>(P)] == Animation;
}

void TAnimationClock::TimerTick(TObject*) {
  const double T = static_cast<double>(TimeGetTime64() - FStartTime) / 1000;
  FDeltaTime = static_cast<float>(T - FTime);
  FTime = T;
  if (FCount == 0) return SleepWhenIdle();
  // A step may stop, start or free other animations, or free this clock (which stays whole while its tick
  // runs): the places stay put while the tick walks them, so that those there when it began and still
  // registered when reached are stepped, those that came meanwhile are not, and none once the clock's
  // free has begun.
  const float Time = static_cast<float>(FTime);
  const float Delta = FDeltaTime;
  ++FTicks;
  try {
    for (size_t I = FAnimations.size(); I-- > 0 && !Freeing();)
      if (TAnimationCore* A = FAnimations[I]; A && A->Running()) A->ClockStep(Time, Delta);
  } catch (...) {
    --FTicks;
    throw;
  }
  --FTicks;
  if (Freeing()) return;
  Compact();
  SleepWhenIdle();
}

// ---------------------------------------------------------------------------------------------
// Waiting

void WaitWhileRunning(const TAnimationCore* Animation, const TWeak<TComponent>& AnimationLink,
                      const TWeak<TComponent>& Watched) {
  TNestedLoop Waiting;
  while (AnimationLink && Watched && Animation->Running())
    if (!WaitStep()) break;
}
