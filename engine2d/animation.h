// TpxAnimation: the base of every 2D animation, and the shared timer that advances them. The run
// itself (timing, looping, triggers) is the neutral core's; this binds it to the 2D tree.
#pragma once

#include <string>

#include "core/animation_core.h"
#include "engine2d/animation_types.h"
#include "engine2d/object.h"

class TpxAnimation;

// The one timer that advances every running 2D animation, every 25 ms. It runs on the
// user-interface thread.
class TAniThread : public TAnimationClock {
  DECLARE_CLASS(TAniThread, TAnimationClock)
 public:
  TAniThread();
  ~TAniThread() override;
};

// The process-wide timer; nil until the first animation registers.
TAniThread* AniThread();
// Every 2D scene host (scene window, 3D object layer) counts itself; the host whose destruction
// brings the count back to 0 frees the timer.
void SceneHostCreated();
void SceneHostDestroyed();
int SceneHostCount();

class TpxAnimation : public TpxObject, public TAnimationCore {
  DECLARE_PUBLISHED(TpxAnimation, TpxObject)
 public:
  explicit TpxAnimation(TComponent* AOwner);
  ~TpxAnimation() override;
  void Loaded() override;

  // The time position within the pass, in seconds.
  float Time() const { return FTime; }
  bool HideOnFinish() const { return FHideOnFinish; }
  void SetHideOnFinish(bool Value) { FHideOnFinish = Value; }

  // The handler may free the animation: it is always the last step.
  TEvent<TObject*> OnFinish;

  // One step of the timer: Delta seconds passed.
  void ProcessTick(float Delta);
  void ClockStep(float Time, float Delta) override;

 protected:
  bool FHideOnFinish = false;

  bool ParentHidden() const override;
  bool SceneDesigning() const override;
  bool ComponentLoading() const override { return IsLoading(); }
  bool RunsOverTime() const override;
  void Schedule() override;
  void Unschedule() override;
  bool FinishesInStep() const override { return FScene != nullptr; }
  void Finished() override { OnFinish(this); }
};
