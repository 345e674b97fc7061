#include "engine2d/animation.h"

#include "engine2d/effect.h"
#include "engine2d/visual_object.h"

// ---------------------------------------------------------------------------------------------
// The timer

static TAniThread* GAniThread = nullptr;
static int GSceneHostCount = 0;

TAniThread* AniThread() { return GAniThread; }

void SceneHostCreated() { ++GSceneHostCount; }

void SceneHostDestroyed() {
  if (GSceneHostCount > 0) --GSceneHostCount;
  if (GSceneHostCount == 0 && GAniThread) {
    TAniThread* T = GAniThread;
    GAniThread = nullptr;
    Free(T);
  }
}

int SceneHostCount() { return GSceneHostCount; }

TAniThread::TAniThread() : TAnimationClock(25) {}

TAniThread::~TAniThread() {
  if (GAniThread == this) GAniThread = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TpxAnimation

void TpxAnimation::Publish(TPublisher<TpxAnimation>& c) {
  c.Enum("AnimationType", &TpxAnimation::AnimationType, &TpxAnimation::SetAnimationType).Default(pnAnimationIn);
  c.Bool("AutoReverse", &TpxAnimation::AutoReverse, &TpxAnimation::SetAutoReverse).Default(false);
  c.Bool("Enabled", &TpxAnimation::Enabled, &TpxAnimation::SetEnabled).Default(false);
  // The construction value is 0.2: declared as the default so that a duration of 0 is written.
  c.Float("Duration", &TpxAnimation::Duration, &TpxAnimation::SetDuration).Default(0.2f);
  c.Enum("Interpolation", &TpxAnimation::Interpolation, &TpxAnimation::SetInterpolation)
      .Default(pnInterpolationLinear);
  c.Bool("Inverse", &TpxAnimation::Inverse, &TpxAnimation::SetInverse);
  c.Bool("HideOnFinish", &TpxAnimation::HideOnFinish, &TpxAnimation::SetHideOnFinish);
  c.Bool("Loop", &TpxAnimation::Loop, &TpxAnimation::SetLoop).Default(false);
  c.String("Trigger", &TpxAnimation::Trigger, &TpxAnimation::SetTrigger);
  c.Event("OnFinish", &TpxAnimation::OnFinish);
}

// Trigger values are compared as written.
TpxAnimation::TpxAnimation(TComponent* AOwner) : TpxObject(AOwner), TAnimationCore(false) {}

TpxAnimation::~TpxAnimation() {
  if (GAniThread) GAniThread->Remove(this);
}

bool TpxAnimation::SceneDesigning() const { return FScene && FScene->GetDesignTime(); }

bool TpxAnimation::RunsOverTime() const { return FScene && !FScene->GetDesignTime(); }

bool TpxAnimation::ParentHidden() const {
  const TpxVisualObject* P = FParent ? FParent->AsVisualObject() : nullptr;
  return P && !P->Visible();
}

void TpxAnimation::Loaded() {
  inherited::Loaded();
  StartLoaded();
}

void TpxAnimation::Schedule() {
  // Made first: without an event loop the timer cannot exist and the animation stays idle.
  if (!GAniThread) GAniThread = Create<TAniThread>();
  if (GAniThread) GAniThread->Add(this);
}

void TpxAnimation::Unschedule() {
  if (GAniThread) GAniThread->Remove(this);
}

void TpxAnimation::ProcessTick(float Delta) {
  if (SceneDesigning() || IsDestroying()) return;
  Advance(Delta);
}

void TpxAnimation::ClockStep(float, float Delta) { ProcessTick(Delta); }
