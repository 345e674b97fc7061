/*
 * Computes eased animation values: each function maps elapsed time t from 0 to d onto a value that
 * starts at b and ends at b + c, with the curve applied at the start (In), the end (Out) or both
 * (InOut). InOut variants run the In shape on the first half with half the change and the Out
 * shape on the second, raised by half the change. InterpolateKind picks a curve and passes 0 for
 * the elastic and back extras, which the callees turn into defaults. The functions share no state.
 */
#include "core/easing.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Parabolas of 7.5625 = 2.75 squared: the first arc reaches 1 at u = 1/2.75, and each later arc is
// centred in its interval and lifted to 0.75, 0.9375 and 0.984375, so the bounces shrink and u = 1
// gives 0.015625 + 0.984375 = 1, that is b + c.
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

// Mirrors BounceOut in time and value: at t = 0 BounceOut(d) returns c, so the result is c - c + b
// = b.
double BounceIn(double t, double b, double c, double d) { return c - BounceOut(d - t, 0, c, d) + b; }

}  // namespace

double InterpolateLinear(double t, double b, double c, double d) { return c * t / d + b; }

double InterpolateQuadratic(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn: return c * u * u + b;
    // Equals c * (1 - (1 - u)^2): u = 1 gives b + c.
    case pnAnimationOut: return -c * u * (u - 2) + b;
    case pnAnimationInOut: {
      // v runs from 0 to 2 over the duration, so v < 1 is the first half.
      const double v = t / (d / 2);
      if (v < 1) return c / 2 * v * v + b;
      const double w = v - 1;
      // With w from 0 to 1 this goes from b + c/2 (where the first half stopped) to -c/2 * (-2) +
      // b = b + c.
      return -c / 2 * (w * (w - 2) - 1) + b;
    }
  }
  // An animation type matching no case yields the start value b.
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
      // w runs from -1 to 0, so w^3 + 2 goes from 1 to 2 and the value from b + c/2 to b + c.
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
    // cos(Pi t/d) falls from 1 to -1, so the factor (cos - 1) goes from 0 to -2 and the value from
    // b to b + c.
    case pnAnimationInOut: return -c / 2 * (std::cos(Pi * t / d) - 1) + b;
  }
  return b;
}

double InterpolateExponential(double t, double b, double c, double d, TpxAnimationType AType) {
  const double u = t / d;
  switch (AType) {
    case pnAnimationIn:
      // 2^(10(u - 1)) at u = 0 is 2^-10, not 0, so the start is returned exactly; the end checks
      // below do the same for 2^-10u.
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
      // w runs from -1 to 0, taking the square root from 0 to 1 and the value from b + c/2 to b +
      // c.
      return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
    }
  }
  return b;
}

double InterpolateElastic(double t, double b, double c, double d, double a, double p, TpxAnimationType AType) {
  // The decaying sine does not land exactly on the endpoints, so they are returned directly.
  if (t == 0) return b;
  const double u = t / d;
  const double v = t / (d / 2);
  if (AType == pnAnimationInOut) {
    if (v == 2) return b + c;
  } else if (u == 1) {
    return b + c;
  }
  // A period of 0 becomes 0.3 d, or 0.45 d for InOut.
  if (p == 0) p = AType == pnAnimationInOut ? d * (0.3 * 1.5) : d * 0.3;
  double s;
  // The phase s makes the In curve end at b + c: with a = c and s = p/4 the sine at u = 1 is
  // sin(-Pi/2) = -1, giving b + a; with the asin branch it is -c/a, again giving b + c.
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
    // At u = 0 the sine term is -c, cancelling the + c, so the curve starts at b.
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
    // (s + 1)u - s is negative until u = s/(s + 1), so the value first dips below b before rising
    // to b + c.
    case pnAnimationIn: return c * u * u * ((s + 1) * u - s) + b;
    case pnAnimationOut: {
      const double w = u - 1;
      return c * (w * w * ((s + 1) * w + s) + 1) + b;
    }
    case pnAnimationInOut: {
      // InOut scales the overshoot by 1.525.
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
      // Each half plays a whole bounce at double speed with half the change; the second half
      // starts at t*2 - d = 0 and is raised by c/2.
      if (t < d / 2) return BounceIn(t * 2, 0, c, d) * 0.5 + b;
      return BounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
  }
  return b;
}

// Linear ignores AType; an unlisted kind yields b.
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
