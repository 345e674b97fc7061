// The easing settings of animations, apart from the animation classes so that the object tree can
// name them.
#pragma once

#include "host/rtti.h"

PICTAVO_ENUM(TpxAnimationType, pnAnimationIn, pnAnimationOut, pnAnimationInOut)
PICTAVO_ENUM(TpxInterpolationType, pnInterpolationLinear, pnInterpolationQuadratic, pnInterpolationCubic,
             pnInterpolationQuartic, pnInterpolationQuintic, pnInterpolationSinusoidal,
             pnInterpolationExponential, pnInterpolationCircular, pnInterpolationElastic, pnInterpolationBack,
             pnInterpolationBounce)
