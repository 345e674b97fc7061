// Animations of 3D objects: children that change a property of their parent over time, advanced by
// one shared 16 ms timer.
#pragma once

#include "core/animation_core.h"
#include "core/property_animation.h"
#include "engine2d/animation_types.h"
#include "engine2d/color_values.h"
#include "host/modules.h"
#include "scene3d/object3d.h"
#include "scene3d/vectors.h"

// The shared 16 ms timer of the 3D animations.
class TolAniThread : public TAnimationClock {
  DECLARE_CLASS(TolAniThread, TAnimationClock)
 public:
  TolAniThread();

  float Time() const { return static_cast<float>(TAnimationClock::Time()); }
  void Tick(TObject* Sender) { TimerTick(Sender); }
};

// Nil until the first animation starts outside real-time mode.
TolAniThread* AnimationTimer3D();
// Called by the last scene that goes away.
void FreeAnimationTimer3D();

class TolAnimation : public TTreeAnimation<TolObject> {
  DECLARE_PUBLISHED(TolAnimation, TreeAnimation_)
 public:
  explicit TolAnimation(TComponent* AOwner);

  float CurrentTime() const { return FTime; }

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
  bool RunsOverTime() const override { return !SceneDesigning(); }
  // Not in real-time mode.
  void Schedule() override;
  bool FinishesInStep() const override;

 private:
  bool SceneRealTime() const;
};

class TolFloatAnimation : public TPropertyAnimation<TolAnimation, TFloatValues> {
  DECLARE_PUBLISHED(TolFloatAnimation, PropertyAnimation_)
 public:
  using PropertyAnimation_::PropertyAnimation_;
};

class TolColorAnimation : public TPropertyAnimation<TolAnimation, TColorValues> {
  DECLARE_PUBLISHED(TolColorAnimation, PropertyAnimation_)
 public:
  using PropertyAnimation_::PropertyAnimation_;
};

// The module ol_ani: registers the animations under "Animations".
extern const TModuleInfo Animation3DModule;
