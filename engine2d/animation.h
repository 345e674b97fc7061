// TpxAnimation: the base of every 2D animation, the shared timer that advances them, and the easing
// functions that the 2D and 3D animations share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine2d/animation_types.h"
#include "engine2d/object.h"
#include "host/timer.h"

// Easing: t elapsed time, b start value, c change, d duration. The extra parameters take their
// defaults when 0 (elastic: amplitude c and period 0.3 d; back: overshoot 1.70158).
double InterpolateLinear(double t, double b, double c, double d);
double InterpolateQuadratic(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateCubic(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateQuartic(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateQuintic(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateSinusoidal(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateExponential(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateCircular(double t, double b, double c, double d, TpxAnimationType AType);
double InterpolateElastic(double t, double b, double c, double d, double a, double p, TpxAnimationType AType);
double InterpolateBack(double t, double b, double c, double d, double s, TpxAnimationType AType);
double InterpolateBounce(double t, double b, double c, double d, TpxAnimationType AType);
// The function selected by Kind, with 0 for the extra parameters.
double InterpolateKind(TpxInterpolationType Kind, double t, double b, double c, double d, TpxAnimationType AType);

class TpxAnimation;

// The one timer that advances every running 2D animation. It runs on the user-interface thread.
class TAniThread : public TTimer {
  DECLARE_CLASS(TAniThread, TTimer)
 public:
  TAniThread();
  ~TAniThread() override;

  void Add(TpxAnimation* Animation);
  void Remove(TpxAnimation* Animation);
  bool Contains(const TpxAnimation* Animation) const;
  int Count() const { return static_cast<int>(FAniList.size()); }
  // Seconds from creation to the last tick, and between the last two ticks.
  double Time() const { return FTime; }
  float DeltaTime() const { return FDeltaTime; }

  void TimerTick(TObject* Sender);

 private:
  std::vector<TpxAnimation*> FAniList;
  uint64_t FStartTime = 0;  // milliseconds of the animation clock
  // Kept in double: a single loses whole ticks after a few hours of running.
  double FTime = 0;
  float FDeltaTime = 0;
};

// The process-wide timer; nil until the first animation registers.
TAniThread* AniThread();
// Every 2D scene host (scene window, 3D object layer) counts itself; the host whose destruction
// brings the count back to 0 frees the timer.
void SceneHostCreated();
void SceneHostDestroyed();
int SceneHostCount();

class TpxAnimation : public TpxObject {
  DECLARE_PUBLISHED(TpxAnimation, TpxObject)
 public:
  explicit TpxAnimation(TComponent* AOwner);
  ~TpxAnimation() override;
  void Loaded() override;

  float Duration() const { return FDuration; }
  void SetDuration(float Value) { FDuration = Value; }
  // The time position within the pass, in seconds.
  float Time() const { return FTime; }
  bool Inverse() const { return FInverse; }
  void SetInverse(bool Value) { FInverse = Value; }
  const std::string& Trigger() const { return FTrigger; }
  void SetTrigger(const std::string& Value) { FTrigger = Value; }
  bool Loop() const { return FLoop; }
  void SetLoop(bool Value) { FLoop = Value; }
  bool Running() const { return FRunning; }
  bool HideOnFinish() const { return FHideOnFinish; }
  void SetHideOnFinish(bool Value) { FHideOnFinish = Value; }
  TpxInterpolationType Interpolation() const { return FInterpolation; }
  void SetInterpolation(TpxInterpolationType Value) { FInterpolation = Value; }
  TpxAnimationType AnimationType() const { return FAnimationType; }
  void SetAnimationType(TpxAnimationType Value) { FAnimationType = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool AutoReverse() const { return FAutoReverse; }
  void SetAutoReverse(bool Value) { FAutoReverse = Value; }

  // The handler may free the animation: it is always the last step.
  TEvent<TObject*> OnFinish;

  // The eased fraction for the current time: 0 at the start value, 1 at the stop value.
  float NormalizedTime() const;
  // Writes the value for the current time to the target.
  virtual void ProcessAnimation() {}
  virtual void Start();
  virtual void Stop();
  // Starts the animation when PropertyName occurs in Trigger and every condition of Trigger that names
  // a published Boolean property of Instance holds.
  virtual void StartTrigger(TpxObject* Instance, const std::string& PropertyName);
  // One step of the timer: Delta seconds passed.
  void ProcessTick(float Delta);

 protected:
  float FDuration = 0.2f;
  float FTime = 0;
  bool FInverse = false;
  std::string FTrigger;
  bool FLoop = false;
  bool FRunning = false;
  bool FHideOnFinish = false;
  TpxInterpolationType FInterpolation = pnInterpolationLinear;
  TpxAnimationType FAnimationType = pnAnimationIn;
  bool FEnabled = false;
  bool FAutoReverse = false;

 private:
  bool SceneDesigning() const;
  bool ParentHidden() const;
};
