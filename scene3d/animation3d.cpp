#include "scene3d/animation3d.h"


#include "engine2d/animation.h"
#include "engine2d/effect.h"
#include "host/sysutils.h"
#include "scene3d/visual_object3d.h"

// ---------------------------------------------------------------------------------------------
// The timer

static TolAniThread* GAnimationTimer3D = nullptr;

TolAniThread* AnimationTimer3D() { return GAnimationTimer3D; }

void FreeAnimationTimer3D() {
  TolAniThread* T = GAnimationTimer3D;
  GAnimationTimer3D = nullptr;
  if (T) Free(T);
}

TolAniThread::TolAniThread() : TAnimationClock(16) {}

TolAniThread::~TolAniThread() {
  if (GAnimationTimer3D == this) GAnimationTimer3D = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TolAnimation

void TolAnimation::Publish(TPublisher<TolAnimation>& c) {
  c.Enum("AnimationType", &TolAnimation::AnimationType, &TolAnimation::SetAnimationType).Default(pnAnimationIn);
  c.Bool("AutoReverse", &TolAnimation::AutoReverse, &TolAnimation::SetAutoReverse).Default(false);
  // The construction value is 0.2: declared as the default so that a duration of 0 is written.
  c.Float("Duration", &TolAnimation::Duration, &TolAnimation::SetDuration).Default(0.2f);
  c.Bool("Enabled", &TolAnimation::Enabled, &TolAnimation::SetEnabled).Default(false);
  c.Enum("Interpolation", &TolAnimation::Interpolation, &TolAnimation::SetInterpolation)
      .Default(pnInterpolationLinear);
  c.Bool("Inverse", &TolAnimation::Inverse, &TolAnimation::SetInverse);
  c.Bool("Loop", &TolAnimation::Loop, &TolAnimation::SetLoop);
  c.String("Trigger", &TolAnimation::Trigger, &TolAnimation::SetTrigger);
  c.Event("OnFinish", &TolAnimation::OnFinish);
}

// Blanks around a trigger's values are ignored.
TolAnimation::TolAnimation(TComponent* AOwner) : TolObject(AOwner), TAnimationCore(true) {}

TolAnimation::~TolAnimation() {
  if (GAnimationTimer3D) GAnimationTimer3D->Remove(this);
}

bool TolAnimation::SceneDesigning() const { return Scene() && Scene()->DesignTime(); }

bool TolAnimation::SceneRealTime() const { return Scene() && Scene()->RealTime(); }

bool TolAnimation::ParentHidden() const {
  const TolVisualObject* P = Parent() ? Parent()->AsVisualObject() : nullptr;
  return P && !P->Visible();
}

void TolAnimation::Loaded() {
  inherited::Loaded();
  StartLoaded();
}

void TolAnimation::Schedule() {
  if (SceneRealTime()) return;
  if (!GAnimationTimer3D) GAnimationTimer3D = Create<TolAniThread>();
  GAnimationTimer3D->Add(this);
}

void TolAnimation::Unschedule() {
  if (GAnimationTimer3D) GAnimationTimer3D->Remove(this);
}

bool TolAnimation::FinishesInStep() const { return Scene() && !Scene()->RealTime(); }

void TolAnimation::ProcessTick(float Time, float DeltaTime) {
  inherited::ProcessTick(Time, DeltaTime);
  Advance(DeltaTime);
}

// ---------------------------------------------------------------------------------------------
// TolFloatAnimation

void TolFloatAnimation::Publish(TPublisher<TolFloatAnimation>& c) {
  c.Float("StartValue", &TolFloatAnimation::StartValue, &TolFloatAnimation::SetStartValue);
  c.Bool("StartFromCurrent", &TolFloatAnimation::StartFromCurrent, &TolFloatAnimation::SetStartFromCurrent)
      .Default(false);
  c.Float("StopValue", &TolFloatAnimation::StopValue, &TolFloatAnimation::SetStopValue);
  c.String("PropertyName", &TolFloatAnimation::PropertyName, &TolFloatAnimation::SetPropertyName);
}

void TolFloatAnimation::Start() {
  FTarget.Resolve(Parent(), FPropertyName, true);
  if (FStartFromCurrent)
    if (const TPropInfo* P = FTarget.Prop({pkSingle, pkDouble}); P && P->GetFloat)
      FStartValue = static_cast<float>(P->GetFloat(FTarget.Instance));
  inherited::Start();
}

void TolFloatAnimation::ProcessAnimation() {
  const TPropInfo* P = FTarget.Prop({pkSingle, pkDouble});
  if (!P || !P->SetFloat) return;
  P->SetFloat(FTarget.Instance, InterpolateSingle3D(FStartValue, FStopValue, NormalizedTime()));
}

// ---------------------------------------------------------------------------------------------
// TolColorAnimation

void TolColorAnimation::Publish(TPublisher<TolColorAnimation>& c) {
  c.String("StartValue", &TolColorAnimation::StartText, &TolColorAnimation::SetStartText);
  c.Bool("StartFromCurrent", &TolColorAnimation::StartFromCurrent, &TolColorAnimation::SetStartFromCurrent)
      .Default(false);
  c.String("StopValue", &TolColorAnimation::StopText, &TolColorAnimation::SetStopText);
  c.String("PropertyName", &TolColorAnimation::PropertyName, &TolColorAnimation::SetPropertyName);
}

void TolColorAnimation::Start() {
  FTarget.Resolve(Parent(), FPropertyName, true);
  if (FStartFromCurrent) {
    if (const TPropInfo* P = FTarget.Prop({pkString}); P && P->GetStr)
      FStartValue = StringToColor3D(P->GetStr(FTarget.Instance));
    else if (const TPropInfo* I = FTarget.Prop({pkInteger}); I && I->GetOrd)
      FStartValue = static_cast<TolColor>(I->GetOrd(FTarget.Instance));
  }
  inherited::Start();
}

void TolColorAnimation::ProcessAnimation() {
  if (!FTarget.Instance) return;
  const TolColor C = InterpolateColor3D(FStartValue, FStopValue, NormalizedTime());
  if (const TPropInfo* P = FTarget.Prop({pkString}); P && P->SetStr)
    P->SetStr(FTarget.Instance, ColorToString3D(C));
  else if (const TPropInfo* I = FTarget.Prop({pkInteger}); I && I->SetOrd)
    I->SetOrd(FTarget.Instance, static_cast<int64_t>(C));
}

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeAnimation3D() {
  RegisterClassesInCategory3D<TolColorAnimation, TolFloatAnimation>("Animations");
}

const TModuleInfo Animation3DModule = {"ol_ani", &InitializeAnimation3D, nullptr, {&Scene3DModule}};
