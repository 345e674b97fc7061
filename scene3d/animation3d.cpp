/*
 * Binds the generic tree animation to the 3D scene: one rule set fixes the 16 ms clock period and
 * the publishing order, and one clock slot, filled on demand through its factory, serves every
 * animation. Each animation asks its scene whether it is real-time: outside real-time mode
 * Schedule puts it on the shared timer, while in real-time mode the scene's frames drive it
 * through ProcessTick and ClockStep ignores timer ticks, so it is never advanced twice per frame.
 */
#include "scene3d/animation3d.h"

#include "scene3d/visual_object3d.h"

namespace {

// A 16 ms clock; blanks around trigger values and the final name of a property path ignored;
// Duration published before Enabled, no HideOnFinish; Loop always written.
constexpr TAnimationRules AnimationRules3D{.ClockPeriodMs = 16, .TrimTriggerValues = true, .TrimTargetName = true,
                                           .DurationBeforeEnabled = true, .PublishHideOnFinish = false,
                                           .LoopDefaultFalse = false};

// constinit makes the slot ready before any dynamic initialisation; the timer itself comes from
// this factory when first needed and goes again through FreeAnimationTimer3D.
constinit TAnimationClockSlot GAnimationTimer3D([]() -> TAnimationClock* { return Create<TolAniThread>(); });

}  // namespace

// ---------------------------------------------------------------------------------------------
// The timer

TolAniThread* AnimationTimer3D() { return static_cast<TolAniThread*>(GAnimationTimer3D.Clock()); }

void FreeAnimationTimer3D() { GAnimationTimer3D.Free(); }

TolAniThread::TolAniThread() : TAnimationClock(AnimationRules3D.ClockPeriodMs, GAnimationTimer3D) {}

// ---------------------------------------------------------------------------------------------
// TolAnimation

void TolAnimation::Publish(TPublisher<TolAnimation>& c) { PublishAnimationSettings(c, AnimationRules3D); }

TolAnimation::TolAnimation(TComponent* AOwner) : TTreeAnimation(AOwner, AnimationRules3D, GAnimationTimer3D) {}

bool TolAnimation::SceneDesigning() const { return Scene() && Scene()->DesignTime(); }

bool TolAnimation::SceneRealTime() const { return Scene() && Scene()->RealTime(); }

// Only a visual parent that is hidden counts; no parent, or a parent that is no visual object,
// leaves the animation unhidden.
bool TolAnimation::ParentHidden() const {
  const TolVisualObject* P = Parent() ? Parent()->AsVisualObject() : nullptr;
  return P && !P->Visible();
}

// In real-time mode nothing is put on the timer: the scene's own tick reaches the animation
// through the tree instead.
void TolAnimation::Schedule() {
  if (!SceneRealTime()) inherited::Schedule();
}

// Without a scene this is false, as it is for a scene in real-time mode.
bool TolAnimation::FinishesInStep() const { return Scene() && !Scene()->RealTime(); }

void TolAnimation::ProcessTick(float Time, float DeltaTime) {
  inherited::ProcessTick(Time, DeltaTime);
  Advance(DeltaTime);
}

// ---------------------------------------------------------------------------------------------
// Property animations

void TolFloatAnimation::Publish(TPublisher<TolFloatAnimation>& c) { PublishValues(c); }
void TolColorAnimation::Publish(TPublisher<TolColorAnimation>& c) { PublishValues(c); }

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeAnimation3D() {
  RegisterClassesInCategory3D<TolColorAnimation, TolFloatAnimation>("Animations");
}

// Declares Scene3DModule as its dependency; it has no finalizer.
const TModuleInfo Animation3DModule = {"ol_ani", &InitializeAnimation3D, nullptr, {&Scene3DModule}};
