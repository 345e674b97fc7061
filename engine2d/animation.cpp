/*
 * Binds the neutral animation core to the 2D object tree. A single clock slot creates the
 * TAniThread when the clock is first needed, scene hosts are counted so that the last one to go
 * frees it, and TpxAnimation answers the core's questions from its scene and parent.
 */
#include "engine2d/animation.h"

#include "engine2d/visual_object.h"

namespace {

// A 25 ms clock; trigger values and the final name of a property path as written; Enabled published
// before Duration, HideOnFinish published, Loop False left out.
constexpr TAnimationRules AnimationRules2D{.ClockPeriodMs = 25, .TrimTriggerValues = false, .TrimTargetName = false,
                                           .DurationBeforeEnabled = false, .PublishHideOnFinish = true,
                                           .LoopDefaultFalse = true};

// The lambda is the factory the slot uses to create the clock.
constinit TAnimationClockSlot GAniThread([]() -> TAnimationClock* { return Create<TAniThread>(); });
int GSceneHostCount = 0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The timer

TAniThread* AniThread() { return static_cast<TAniThread*>(GAniThread.Clock()); }

void SceneHostCreated() { ++GSceneHostCount; }

void SceneHostDestroyed() {
  // The count never goes below 0, and any call that leaves it at 0 frees the timer.
  if (GSceneHostCount > 0) --GSceneHostCount;
  if (GSceneHostCount == 0) GAniThread.Free();
}

TAniThread::TAniThread() : TAnimationClock(AnimationRules2D.ClockPeriodMs, GAniThread) {}

// ---------------------------------------------------------------------------------------------
// TpxAnimation

void TpxAnimation::Publish(TPublisher<TpxAnimation>& c) { PublishAnimationSettings(c, AnimationRules2D); }

TpxAnimation::TpxAnimation(TComponent* AOwner) : TTreeAnimation(AOwner, AnimationRules2D, GAniThread) {}

bool TpxAnimation::SceneDesigning() const { return FScene && FScene->GetDesignTime(); }

// Without a scene, and at design time, the animation does not run over time.
bool TpxAnimation::RunsOverTime() const { return FScene && !FScene->GetDesignTime(); }

bool TpxAnimation::ParentHidden() const {
  const TpxVisualObject* P = Parent() ? Parent()->AsVisualObject() : nullptr;
  return P && !P->Visible();
}

void TpxAnimation::ProcessTick(float Delta) {
  // Ticks are ignored while the scene is in design mode or the animation is being destroyed.
  if (SceneDesigning() || IsDestroying()) return;
  Advance(Delta);
}

void TpxAnimation::ClockStep(float, float Delta) { ProcessTick(Delta); }
