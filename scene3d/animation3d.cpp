#include "scene3d/animation3d.h"

#include <algorithm>
#include <cmath>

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

TolAniThread::TolAniThread() : TTimer(nullptr) {
  SetInterval(16);
  OnTimer.Bind(this, &TolAniThread::Tick);
  FStartTime = TimeGetTime64();
}

TolAniThread::~TolAniThread() {
  if (GAnimationTimer3D == this) GAnimationTimer3D = nullptr;
}

void TolAniThread::Add(TolAnimation* Animation) {
  if (!Contains(Animation)) FAnimations.push_back(Animation);
}

void TolAniThread::Remove(TolAnimation* Animation) { std::erase(FAnimations, Animation); }

bool TolAniThread::Contains(const TolAnimation* Animation) const {
  return std::find(FAnimations.begin(), FAnimations.end(), Animation) != FAnimations.end();
}

void TolAniThread::Tick(TObject*) {
  const double T = static_cast<double>(TimeGetTime64() - FStartTime) / 1000;
  FDeltaTime = static_cast<float>(T - FTime);
  FTime = T;
  // A tick may stop or free other animations, or this timer: walk a copy and tick only those still
  // registered.
  const std::vector<TolAnimation*> Snapshot = FAnimations;
  const float Time = static_cast<float>(FTime);
  const float Delta = FDeltaTime;
  for (size_t I = Snapshot.size(); I-- > 0;) {
    if (!GAnimationTimer3D || !GAnimationTimer3D->Contains(Snapshot[I])) continue;
    if (Snapshot[I]->Running()) Snapshot[I]->ProcessTick(Time, Delta);
  }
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

TolAnimation::TolAnimation(TComponent* AOwner) : TolObject(AOwner) {}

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
  if (!SceneDesigning() && FEnabled) Start();
}

void TolAnimation::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (SceneDesigning() || IsLoading()) return;
  if (Value)
    Start();
  else
    Stop();
}

float TolAnimation::NormalizedTime() const {
  if (!(FDuration > 0)) return 0;
  return static_cast<float>(InterpolateKind(FInterpolation, FCurrentTime, 0, 1, FDuration, FAnimationType));
}

void TolAnimation::Start() {
  if (ParentHidden()) return;
  if (std::fabs(FDuration) < 0.001f || SceneDesigning()) {
    // The end value is applied at once; the duration is given back for a later start.
    const float OldDuration = FDuration;
    FCurrentTime = FInverse ? 0 : 1;
    FDuration = 1;
    FRunning = true;
    ProcessAnimation();
    FRunning = false;
    FCurrentTime = 0;
    FDuration = OldDuration;
    FEnabled = false;
    OnFinish(this);
    return;
  }
  FRunning = true;
  FCurrentTime = FInverse ? FDuration : 0;
  ProcessAnimation();
  // In real-time mode the scene's own tick reaches the animation through the tree.
  if (!SceneRealTime()) {
    if (!GAnimationTimer3D) GAnimationTimer3D = Create<TolAniThread>();
    GAnimationTimer3D->Add(this);
  }
  FEnabled = true;
}

void TolAnimation::Stop() {
  if (!FRunning) return;
  if (GAnimationTimer3D) GAnimationTimer3D->Remove(this);
  FCurrentTime = FInverse ? 0 : FDuration;
  ProcessAnimation();
  FRunning = false;
  FEnabled = false;
  OnFinish(this);
}

void TolAnimation::StartTrigger(TolObject* Instance, const std::string& TriggerName) {
  if (FTrigger.empty() || !Instance) return;
  if (!TriggerMentions(FTrigger, TriggerName)) return;
  bool Holds = false;
  for (const TpxTriggerCondition& C : ParseTrigger(FTrigger)) {
    // Blanks around the value are ignored too.
    const int Result = TriggerConditionHolds(Instance, C.Name, Trim(C.Value));
    if (Result < 0) continue;
    Holds = Result > 0;
    if (!Holds) return;
  }
  if (Holds) Start();
}

void TolAnimation::ProcessTick(float Time, float DeltaTime) {
  inherited::ProcessTick(Time, DeltaTime);
  if (ParentHidden()) {
    // Stop ends with OnFinish, which may free the animation.
    Stop();
    return;
  }
  if (!FRunning) return;
  FCurrentTime = FInverse ? FCurrentTime - DeltaTime : FCurrentTime + DeltaTime;
  if (FCurrentTime >= FDuration) {
    FCurrentTime = FDuration;
    if (FLoop) {
      if (FAutoReverse)
        FInverse = true;
      else
        FCurrentTime = 0;
    } else {
      FRunning = false;
    }
  } else if (FCurrentTime <= 0) {
    FCurrentTime = 0;
    if (FLoop) {
      if (FAutoReverse)
        FInverse = false;
      else
        FCurrentTime = FDuration;
    } else {
      FRunning = false;
    }
  }
  ProcessAnimation();
  if (Scene() && !Scene()->RealTime() && !FRunning) {
    if (GAnimationTimer3D) GAnimationTimer3D->Remove(this);
    OnFinish(this);
  }
}

// ---------------------------------------------------------------------------------------------
// Target resolution

void TolAnimationTarget::Resolve(TolObject* Parent, const std::string& PropertyName) {
  if (Resolved || !Parent || PropertyName.empty()) return;
  Resolved = true;
  Target = Parent;
  std::string Rest = PropertyName;
  while (Rest.find('.') != std::string::npos) {
    const std::string Segment = GetToken3D(Rest, ".", "");
    if (!Target) continue;
    const TPropInfo* P = Target->ClassType().FindProp(Segment);
    // A segment that names no object property is skipped.
    if (P && (P->Kind == pkObject || P->Kind == pkComponent) && P->GetObj) Target = P->GetObj(Target);
  }
  TargetProperty = Rest;
}

const TPropInfo* TolAnimationTarget::Prop(std::initializer_list<TPropKind> Kinds) const {
  if (!Target) return nullptr;
  const TPropInfo* P = Target->ClassType().FindProp(TargetProperty);
  if (!P || std::find(Kinds.begin(), Kinds.end(), P->Kind) == Kinds.end()) return nullptr;
  return P;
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
  FTarget.Resolve(Parent(), FPropertyName);
  if (FStartFromCurrent)
    if (const TPropInfo* P = FTarget.Prop({pkSingle, pkDouble}); P && P->GetFloat)
      FStartValue = static_cast<float>(P->GetFloat(FTarget.Target));
  inherited::Start();
}

void TolFloatAnimation::ProcessAnimation() {
  const TPropInfo* P = FTarget.Prop({pkSingle, pkDouble});
  if (!P || !P->SetFloat) return;
  P->SetFloat(FTarget.Target, InterpolateSingle3D(FStartValue, FStopValue, NormalizedTime()));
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
  FTarget.Resolve(Parent(), FPropertyName);
  if (FStartFromCurrent) {
    if (const TPropInfo* P = FTarget.Prop({pkString}); P && P->GetStr)
      FStartValue = StringToColor3D(P->GetStr(FTarget.Target));
    else if (const TPropInfo* I = FTarget.Prop({pkInteger}); I && I->GetOrd)
      FStartValue = static_cast<TolColor>(I->GetOrd(FTarget.Target));
  }
  inherited::Start();
}

void TolColorAnimation::ProcessAnimation() {
  if (!FTarget.Target) return;
  const TolColor C = InterpolateColor3D(FStartValue, FStopValue, NormalizedTime());
  if (const TPropInfo* P = FTarget.Prop({pkString}); P && P->SetStr)
    P->SetStr(FTarget.Target, ColorToString3D(C));
  else if (const TPropInfo* I = FTarget.Prop({pkInteger}); I && I->SetOrd)
    I->SetOrd(FTarget.Target, static_cast<int64_t>(C));
}
