// Animations of 3D objects: children that change a property of their parent over time, advanced by
// one shared 16 ms timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine2d/animation_types.h"
#include "host/timer.h"
#include "scene3d/object3d.h"
#include "scene3d/vectors.h"

class TolAnimation;

class TolAniThread : public TTimer {
  DECLARE_CLASS(TolAniThread, TTimer)
 public:
  TolAniThread();
  ~TolAniThread() override;

  void Add(TolAnimation* Animation);
  void Remove(TolAnimation* Animation);
  bool Contains(const TolAnimation* Animation) const;
  const std::vector<TolAnimation*>& Animations() const { return FAnimations; }
  // Milliseconds of the animation clock at creation.
  uint64_t StartTime() const { return FStartTime; }
  // Seconds since creation at the last tick, and between the last two ticks.
  float Time() const { return static_cast<float>(FTime); }
  float DeltaTime() const { return FDeltaTime; }

  void Tick(TObject* Sender);

 private:
  std::vector<TolAnimation*> FAnimations;  // not owned
  // Kept wide: in singles the clock loses whole ticks after a few hours of uptime.
  uint64_t FStartTime = 0;
  double FTime = 0;
  float FDeltaTime = 0;
};

// Nil until the first animation starts outside real-time mode.
TolAniThread* AnimationTimer3D();
// Called by the last scene that goes away.
void FreeAnimationTimer3D();

class TolAnimation : public TolObject {
  DECLARE_PUBLISHED(TolAnimation, TolObject)
 public:
  explicit TolAnimation(TComponent* AOwner);
  ~TolAnimation() override;
  void Loaded() override;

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
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool AutoReverse() const { return FAutoReverse; }
  void SetAutoReverse(bool Value) { FAutoReverse = Value; }
  bool Running() const { return FRunning; }
  float CurrentTime() const { return FCurrentTime; }

  // The handler may free the animation: firing it is always the last step.
  TEvent<TObject*> OnFinish;

  // The eased progress, not clamped: 0 at the start value, 1 at the stop value.
  float NormalizedTime() const;
  virtual void ProcessAnimation() {}
  virtual void Start();
  virtual void Stop();
  // Starts when TriggerName occurs in Trigger and the last condition naming a published Boolean
  // property of Instance holds, all earlier ones holding too.
  virtual void StartTrigger(TolObject* Instance, const std::string& TriggerName);
  void ProcessTick(float Time, float DeltaTime) override;

 protected:
  float FDuration = 0.2f;
  bool FInverse = false;
  std::string FTrigger;
  bool FLoop = false;
  TpxInterpolationType FInterpolation = pnInterpolationLinear;
  TpxAnimationType FAnimationType = pnAnimationIn;
  bool FEnabled = false;
  bool FAutoReverse = false;
  bool FRunning = false;
  float FCurrentTime = 0;

 private:
  bool SceneDesigning() const;
  bool SceneRealTime() const;
  bool ParentHidden() const;
};

// The property an animation writes, named by a dotted path from the parent; resolved once.
struct TolAnimationTarget {
  TObject* Target = nullptr;
  std::string TargetProperty;
  bool Resolved = false;

  void Resolve(TolObject* Parent, const std::string& PropertyName);
  // The target property when it has one of the kinds, else nil.
  const TPropInfo* Prop(std::initializer_list<TPropKind> Kinds) const;
};

class TolFloatAnimation : public TolAnimation {
  DECLARE_PUBLISHED(TolFloatAnimation, TolAnimation)
 public:
  using TolAnimation::TolAnimation;

  float StartValue() const { return FStartValue; }
  void SetStartValue(float Value) { FStartValue = Value; }
  float StopValue() const { return FStopValue; }
  void SetStopValue(float Value) { FStopValue = Value; }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TObject* Target() const { return FTarget.Target; }
  const std::string& TargetProperty() const { return FTarget.TargetProperty; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  float FStartValue = 0;
  float FStopValue = 0;
  TolAnimationTarget FTarget;
  std::string FPropertyName;
  bool FStartFromCurrent = false;
};

class TolColorAnimation : public TolAnimation {
  DECLARE_PUBLISHED(TolColorAnimation, TolAnimation)
 public:
  using TolAnimation::TolAnimation;

  TolColor StartValue() const { return FStartValue; }
  void SetStartValue(TolColor Value) { FStartValue = Value; }
  TolColor StopValue() const { return FStopValue; }
  void SetStopValue(TolColor Value) { FStopValue = Value; }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TObject* Target() const { return FTarget.Target; }
  const std::string& TargetProperty() const { return FTarget.TargetProperty; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  std::string StartText() const { return ColorToString3D(FStartValue); }
  void SetStartText(const std::string& Value) { FStartValue = StringToColor3D(Value); }
  std::string StopText() const { return ColorToString3D(FStopValue); }
  void SetStopText(const std::string& Value) { FStopValue = StringToColor3D(Value); }

  TolColor FStartValue = 0xFFFFFFFF;
  TolColor FStopValue = 0xFFFFFFFF;
  TolAnimationTarget FTarget;
  std::string FPropertyName;
  bool FStartFromCurrent = false;
};
