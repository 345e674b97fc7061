// The activity indicator: twelve spokes or eight dots drawn by the control itself, through which a
// highlight sweeps while it is enabled. The sweep's clock is the rotation of an inner layout that a
// looping float animation turns once in ten seconds.
#pragma once

#include "engine2d/animations.h"
#include "engine2d/control.h"

PICTAVO_ENUM(TpxAniIndicatorStyle, pnAniIndicatorLine, pnAniIndicatorCircle)

class TpxAniIndicator : public TpxControl {
  DECLARE_PUBLISHED(TpxAniIndicator, TpxControl)
 public:
  explicit TpxAniIndicator(TComponent* AOwner);

  // The indicator's own flag, in place of the visual object's: it runs the sweep, and nothing is
  // disabled by it.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TpxAniIndicatorStyle Style() const { return FStyle; }
  void SetStyle(TpxAniIndicatorStyle Value);

  TpxVisualObject* InnerLayout() const { return FLayout; }
  TpxFloatAnimation* Animation() const { return FAnimation; }

  void Paint() override;

 private:
  TWeak<TpxVisualObject> FLayout;
  TWeak<TpxFloatAnimation> FAnimation;
  bool FEnabled = false;
  TpxAniIndicatorStyle FStyle = pnAniIndicatorLine;
};
