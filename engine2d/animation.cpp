#include "engine2d/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine2d/effect.h"
#include "engine2d/visual_object.h"

// ---------------------------------------------------------------------------------------------
// Easing

namespace {

constexpr double Pi = std::numbers::pi;

double BounceOut(double t, double b, double c, double d) {
  double u = t / d;
  if (u < 1 / 2.75) return c * (7.5625 * u * u) + b;
  if (u < 2 / 2.75) {
    u -= 1.5 / 2.75;
    return c * (7.5625 * u * u + 0.75) + b;
  }
  if (u < 2.5 / 2.75) {
    u -= 2.25 / 2.75;
    return c * (7.5625 * u * u + 0.9375) + b;
  }
  u -= 2.625 / 2.75;
  return c * (7.5625 * u * u + 0.984375) + b;
}

double BounceIn(double t, double b, double c, double d) { return c - BounceOut(d - t, 0, c, d) + b; }

}  // namespace

double InterpolateLinear(double t, double b, double c, double d) { return c * t / d + b; }

double InterpolateQuadratic(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return c * u * u + b;
    case pnAnimationOut: return -c * u * (u - 2) + b;
    case pnAnimationInOut: {
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * v * v + b;
      const double w = v - 1;
      return -c / 2 * (w * (w - 2) - 1) + b;
    }
  }
  return b;
}

double InterpolateCubic(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return c * u * u * u + b;
    case pnAnimationOut: {
      const double w = u - 1;
      return c * (w * w * w + 1) + b;
    }
    case pnAnimationInOut: {
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * v * v * v + b;
      const double w = v - 2;
      return c / 2 * (w * w * w + 2) + b;
    }
  }
  return b;
}

double InterpolateQuartic(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return c * u * u * u * u + b;
    case pnAnimationOut: {
      const double w = u - 1;
      return -c * (w * w * w * w - 1) + b;
    }
    case pnAnimationInOut: {
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * v * v * v * v + b;
      const double w = v - 2;
      return -c / 2 * (w * w * w * w - 2) + b;
    }
  }
  return b;
}

double InterpolateQuintic(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return c * u * u * u * u * u + b;
    case pnAnimationOut: {
      const double w = u - 1;
      return c * (w * w * w * w * w + 1) + b;
    }
    case pnAnimationInOut: {
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * v * v * v * v * v + b;
      const double w = v - 2;
      return c / 2 * (w * w * w * w * w + 2) + b;
    }
  }
  return b;
}

double InterpolateSinusoidal(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return -c * std::cos(u * (Pi / 2)) + c + b;
    case pnAnimationOut: return c * std::sin(u * (Pi / 2)) + b;
    case pnAnimationInOut: return -c / 2 * (std::cos(Pi * t / d) - 1) + b;
  }
  return b;
}

double InterpolateExponential(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn:
      if (t == 0) return b;
      return c * std::pow(2.0, 10 * (u - 1)) + b;
    case pnAnimationOut:
      if (t == d) return b + c;
      return c * (1 - std::pow(2.0, -10 * u)) + b;
    case pnAnimationInOut: {
      if (t == 0) return b;
      if (t == d) return b + c;
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * std::pow(2.0, 10 * (v - 1)) + b;
      return c / 2 * (2 - std::pow(2.0, -10 * (v - 1))) + b;
    }
  }
  return b;
}

double InterpolateCircular(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return -c * (std::sqrt(1 - u * u) - 1) + b;
    case pnAnimationOut: {
      const double w = u - 1;
      return c * std::sqrt(1 - w * w) + b;
    }
    case pnAnimationInOut: {
      const double v = t / (d / 2);
      if (v < 1) return -c / 2 * (std::sqrt(1 - v * v) - 1) + b;
      const double w = v - 2;
      return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
    }
  }
  return b;
}

double InterpolateElastic(double t, double b, double c, double d, double a, double p, TpxAnimationType AType) {
  if (t == 0) return b;
  const double u = t / d;
  const double v = t / (d / 2);
  if (AType == pnAnimationInOut) {
    if (v == 2) return b + c;
  } else if (u == 1) {
    return b + c;
  }
  if (p == 0) p = AType == pnAnimationInOut ? d * (0.3 * 1.5) : d * 0.3;
  double s;
  if (a == 0 || a < std::fabs(c)) {
    a = c;
    s = p / 4;
  } else {
    s = p / (2 * Pi) * std::asin(c / a);
  }
  switch (AType) {
    case pnAnimationIn: {
      const double w = u - 1;
      return -(a * std::pow(2.0, 10 * w) * std::sin((w * d - s) * (2 * Pi) / p)) + b;
    }
    case pnAnimationOut: return a * std::pow(2.0, -10 * u) * std::sin((u * d - s) * (2 * Pi) / p) + c + b;
    case pnAnimationInOut: {
      const double w = v - 1;
      if (v < 1) return -0.5 * (a * std::pow(2.0, 10 * w) * std::sin((w * d - s) * (2 * Pi) / p)) + b;
      return a * std::pow(2.0, -10 * w) * std::sin((w * d - s) * (2 * Pi) / p) * 0.5 + c + b;
    }
  }
  return b;
}

double InterpolateBack(double t, double b, double c, double d, double s, TpxAnimationType AType) {
  if (s == 0) s = 1.70158;
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return c * u * u * ((s + 1) * u - s) + b;
    case pnAnimationOut: {
      const double w = u - 1;
      return c * (w * w * ((s + 1) * w + s) + 1) + b;
    }
    case pnAnimationInOut: {
      const double s2 = s * 1.525;
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * (v * v * ((s2 + 1) * v - s2)) + b;
      const double w = v - 2;
      return c / 2 * (w * w * ((s2 + 1) * w + s2) + 2) + b;
    }
  }
  return b;
}

double InterpolateBounce(double t, double b, double c, double d, TpxAnimationType AType) {
  switch (AType) {
    case pnAnimationIn: return BounceIn(t, b, c, d);
    case pnAnimationOut: return BounceOut(t, b, c, d);
    case pnAnimationInOut:
      if (t < d / 2) return BounceIn(t * 2, 0, c, d) * 0.5 + b;
      return BounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
  }
  return b;
}

double InterpolateKind(TpxInterpolationType Kind, double t, double b, double c, double d, TpxAnimationType AType) {
  switch (Kind) {
    case pnInterpolationLinear: return InterpolateLinear(t, b, c, d);
    case pnInterpolationQuadratic: return InterpolateQuadratic(t, b, c, d, AType);
    case pnInterpolationCubic: return InterpolateCubic(t, b, c, d, AType);
    case pnInterpolationQuartic: return InterpolateQuartic(t, b, c, d, AType);
    case pnInterpolationQuintic: return InterpolateQuintic(t, b, c, d, AType);
    case pnInterpolationSinusoidal: return InterpolateSinusoidal(t, b, c, d, AType);
    case pnInterpolationExponential: return InterpolateExponential(t, b, c, d, AType);
    case pnInterpolationCircular: return InterpolateCircular(t, b, c, d, AType);
    case pnInterpolationElastic: return InterpolateElastic(t, b, c, d, 0, 0, AType);
    case pnInterpolationBack: return InterpolateBack(t, b, c, d, 0, AType);
    case pnInterpolationBounce: return InterpolateBounce(t, b, c, d, AType);
  }
  return b;
}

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

TAniThread::TAniThread() : TTimer(nullptr) {
  SetInterval(25);
  OnTimer.Bind(this, &TAniThread::TimerTick);
  FStartTime = TimeGetTime64();
}

TAniThread::~TAniThread() {
  if (GAniThread == this) GAniThread = nullptr;
}

void TAniThread::Add(TpxAnimation* Animation) {
  if (!Contains(Animation)) FAniList.push_back(Animation);
}

void TAniThread::Remove(TpxAnimation* Animation) { std::erase(FAniList, Animation); }

bool TAniThread::Contains(const TpxAnimation* Animation) const {
  return std::find(FAniList.begin(), FAniList.end(), Animation) != FAniList.end();
}

void TAniThread::TimerTick(TObject*) {
  const double T = static_cast<double>(TimeGetTime64() - FStartTime) / 1000;
  FDeltaTime = static_cast<float>(T - FTime);
  FTime = T;
  if (FAniList.empty()) return;
  // A step may stop or free other animations, or free this timer: walk a copy and step only those
  // still registered.
  const std::vector<TpxAnimation*> Snapshot = FAniList;
  const float Delta = FDeltaTime;
  for (size_t I = Snapshot.size(); I-- > 0;) {
    TAniThread* Timer = GAniThread;
    if (!Timer || !Timer->Contains(Snapshot[I])) continue;
    if (Snapshot[I]->Running()) Snapshot[I]->ProcessTick(Delta);
  }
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

TpxAnimation::TpxAnimation(TComponent* AOwner) : TpxObject(AOwner) {}

TpxAnimation::~TpxAnimation() {
  if (GAniThread) GAniThread->Remove(this);
}

bool TpxAnimation::SceneDesigning() const { return FScene && FScene->GetDesignTime(); }

bool TpxAnimation::ParentHidden() const {
  const TpxVisualObject* P = FParent ? FParent->AsVisualObject() : nullptr;
  return P && !P->Visible();
}

void TpxAnimation::Loaded() {
  inherited::Loaded();
  if (!SceneDesigning() && FEnabled) Start();
}

void TpxAnimation::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (SceneDesigning() || IsLoading()) return;
  if (Value)
    Start();
  else
    Stop();
}

float TpxAnimation::NormalizedTime() const {
  if (!(FDuration > 0)) return 0;
  return static_cast<float>(InterpolateKind(FInterpolation, FTime, 0, 1, FDuration, FAnimationType));
}

void TpxAnimation::Start() {
  if (ParentHidden()) return;
  if (std::fabs(FDuration) < 0.001f || !FScene || FScene->GetDesignTime()) {
    // Applies the end value at once. The duration is restored so that a later start in a scene
    // still runs over time.
    const float OldDuration = FDuration;
    FTime = FInverse ? 0 : 1;
    FDuration = 1;
    FRunning = true;
    ProcessAnimation();
    FRunning = false;
    FTime = 0;
    FDuration = OldDuration;
    FEnabled = false;
    OnFinish(this);
    return;
  }
  // Made first: without an event loop the timer cannot exist and the animation stays idle.
  if (!GAniThread) GAniThread = Create<TAniThread>();
  FRunning = true;
  FTime = FInverse ? FDuration : 0;
  ProcessAnimation();
  if (GAniThread) GAniThread->Add(this);
  FEnabled = true;
}

void TpxAnimation::Stop() {
  if (!FRunning) return;
  if (GAniThread) GAniThread->Remove(this);
  FTime = FInverse ? 0 : FDuration;
  ProcessAnimation();
  FRunning = false;
  FEnabled = false;
  OnFinish(this);
}

void TpxAnimation::StartTrigger(TpxObject* Instance, const std::string& PropertyName) {
  if (FTrigger.empty() || !Instance) return;
  if (!TriggerMentions(FTrigger, PropertyName)) return;
  bool Result = false;
  for (const TpxTriggerCondition& C : ParseTrigger(FTrigger)) {
    const int Holds = TriggerConditionHolds(Instance, C.Name, C.Value);
    if (Holds < 0) continue;
    Result = Holds > 0;
    if (!Result) return;
  }
  if (Result) Start();
}

void TpxAnimation::ProcessTick(float Delta) {
  if (SceneDesigning() || IsDestroying()) return;
  if (ParentHidden()) {
    // Stop ends with OnFinish, which may free the animation.
    Stop();
    return;
  }
  if (!FRunning) return;
  FTime = FInverse ? FTime - Delta : FTime + Delta;
  if (FTime >= FDuration) {
    FTime = FDuration;
    if (FLoop) {
      if (FAutoReverse)
        FInverse = true;
      else
        FTime = 0;
    } else {
      FRunning = false;
    }
  } else if (FTime <= 0) {
    FTime = 0;
    if (FLoop) {
      if (FAutoReverse)
        FInverse = false;
      else
        FTime = FDuration;
    } else {
      FRunning = false;
    }
  }
  ProcessAnimation();
  if (FScene && !FRunning) {
    if (GAniThread) GAniThread->Remove(this);
    OnFinish(this);
  }
}
