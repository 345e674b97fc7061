// Animations of 3D objects: children that change a property of their parent over time, advanced by
// one shared 16 ms timer.
#pragma once

#include <string>
#include <vector>

#include "core/animation_core.h"
#include "core/property_path.h"
#include "engine2d/animation_types.h"
#include "host/modules.h"
#include "host/timer.h"
#include "scene3d/object3d.h"
#include "scene3d/vectors.h"

class TolAnimation;

// The shared 16 ms timer of the 3D animations.
class TolAniThread : public TAnimationClock {
  DECLARE_CLASS(TolAniThread, TAnimationClock)
 public:
  TolAniThread();
  ~TolAniThread() override;

  float Time() const { return static_cast<float>(TAnimationClock::Time()); }
  void Tick(TObject* Sender) { TimerTick(Sender); }
};

// Nil until the first animation starts outside real-time mode.
TolAniThread* AnimationTimer3D();
// Called by the last scene that goes away.
void FreeAnimationTimer3D();

class TolAnimation : public TolObject, public TAnimationCore {
  DECLARE_PUBLISHED(TolAnimation, TolObject)
 public:
  explicit TolAnimation(TComponent* AOwner);
  ~TolAnimation() override;
  void Loaded() override;

  float CurrentTime() const { return FTime; }

  // The handler may free the animation: firing it is always the last step.
  TEvent<TObject*> OnFinish;

  // In real-time mode the scene's own tick reaches the animation through the tree.
  void ProcessTick(float Time, float DeltaTime) override;
  // Puts a running animation on the timer, once its scene has left real time.
  void ResumeOnTimer() {
    if (FRunning) Schedule();
  }
  // The timer's tick. An animation it took before its scene went real-time is left to the scene's
  // frames while that lasts: ticked by both, it would run at twice its pace.
  void ClockStep(float Time, float Delta) override {
    if (!SceneRealTime()) ProcessTick(Time, Delta);
  }

 protected:
  bool ParentHidden() const override;
  bool SceneDesigning() const override;
  bool ComponentLoading() const override { return IsLoading(); }
  bool RunsOverTime() const override { return !SceneDesigning(); }
  void Schedule() override;
  void Unschedule() override;
  bool FinishesInStep() const override;
  void Finished() override { OnFinish(this); }

 private:
  bool SceneRealTime() const;
};

using TolAnimationTarget = TPropertyTarget;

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
  TObject* Target() const { return FTarget.Instance; }
  const std::string& TargetProperty() const { return FTarget.Path; }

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
  TObject* Target() const { return FTarget.Instance; }
  const std::string& TargetProperty() const { return FTarget.Path; }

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

// The module ol_ani: registers the animations under "Animations".
extern const TModuleInfo Animation3DModule;
