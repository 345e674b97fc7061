// Easing: the curves that turn an animation's elapsed time into progress, for the 2D and 3D trees
// alike, and the settings that choose one.
#pragma once

#include "host/enums.h"

PICTAVO_ENUM(TpxAnimationType, pnAnimationIn, pnAnimationOut, pnAnimationInOut)
PICTAVO_ENUM(TpxInterpolationType, pnInterpolationLinear, pnInterpolationQuadratic, pnInterpolationCubic,
             pnInterpolationQuartic, pnInterpolationQuintic, pnInterpolationSinusoidal,
             pnInterpolationExponential, pnInterpolationCircular, pnInterpolationElastic, pnInterpolationBack,
             pnInterpolationBounce)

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
