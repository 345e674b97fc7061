// TpxAnimation: the base of every 2D animation, and the shared timer that advances them. The run
// itself (timing, looping, triggers) is the neutral core's; this binds it to the 2D tree.
#pragma once

#include <string>

#include "core/animation_core.h"
#include "engine2d/animation_types.h"
#include "engine2d/object.h"

// The one timer that advances every running 2D animation, every 25 ms. It runs on the
// user-interface thread.
class TAniThread : public TAnimationClock {
  DECLARE_CLASS(TAniThread, TAnimationClock)
 public:
  TAniThread();
};

// The process-wide timer; nil until the first animation registers.
TAniThread* AniThread();
// Every 2D scene host (scene window, 3D object layer) counts itself; the host whose destruction
// brings the count back to 0 frees the timer.
void SceneHostCreated();
void SceneHostDestroyed();

class TpxAnimation : public TTreeAnimation<TpxObject> {
  DECLARE_PUBLISHED(TpxAnimation, TreeAnimation_)
 public:
  explicit TpxAnimation(TComponent* AOwner);

  // The time position within the pass, in seconds.
  float Time() const { return FTime; }

  // One step of the timer: Delta seconds passed.
  void ProcessTick(float Delta);
  void ClockStep(float Time, float Delta) override;

 protected:
  bool ParentHidden() const override;
  bool SceneDesigning() const override;
  bool RunsOverTime() const override;
  bool FinishesInStep() const override { return FScene != nullptr; }
};
