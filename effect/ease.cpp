/*
 * Computes the easing curves that ApplyEase reaches through its function pointer. They keep no
 * state, and t isn't clamped beforehand: velocity tracks pass their time, not a fraction of life,
 * so t can exceed 1.
 */
#include "effect/ease.h"

#include <algorithm>
#include <cmath>

double EaseSinQuarter(double t) { return EaseSingle(std::sin(t * kEffectPi / 2)); }
double EaseSinHalf(double t) { return EaseSingle(std::sin(t * kEffectPi)); }
// Past t = 1 the absolute value repeats the pulse, where EaseSinHalf turns negative.
double EaseAbsSinHalf(double t) { return EaseSingle(std::fabs(std::sin(t * kEffectPi))); }
double EaseAbsSinFull(double t) { return EaseSingle(std::fabs(std::sin(t * 2 * kEffectPi))); }
double EaseAbsSinDouble(double t) { return EaseSingle(std::fabs(std::sin(t * 4 * kEffectPi))); }
double EaseHoldFall(double t) {
  if (t < 0.2) return 1.0;
  if (t < 0.6) return EaseSingle(1.0 - (t - 0.2) / 0.4);
  return 0.0;
}
// Unbounded above: t = 1 gives 1, t = 1.35 gives 2.
double EaseLateRise(double t) { return t < 0.65 ? 0.0 : EaseSingle((t - 0.65) / 0.35); }
double EaseDelayedRise(double t) { return t < 0.3 ? 0.0 : EaseSingle((t - 0.3) / 0.7); }
double EasePulseThenRise(double t) {
  if (t < 0.2) return 0.0;
  // Peaks at t = 0.4 and is back at 0 by 0.6, where the next rise starts without a jump.
  if (t < 0.6) return EaseSingle(std::sin(kEffectPi * (t - 0.2) / 0.4));
  if (t < 0.8) return EaseSingle(std::sin(kEffectPi / 2 * (t - 0.6) / 0.2));
  return 1.0;
}
double EaseDelayedRamp(double t) { return t < 0.2 ? 0.0 : EaseSingle(std::min(1.0, (t - 0.2) / 0.3)); }
// t = 0.05 gives 0.5; a negative t gives NaN.
double EaseQuickSqrt(double t) { return EaseSingle(std::sqrt(std::min(1.0, t / 0.2))); }
double EaseSqrtSqrt(double t) { return EaseSingle(std::sqrt(std::sqrt(t))); }
double EaseRoot8(double t) { return EaseSingle(std::sqrt(std::sqrt(std::sqrt(t)))); }
double EaseRoot16(double t) { return EaseSingle(std::sqrt(std::sqrt(std::sqrt(std::sqrt(t))))); }
double EaseSquare(double t) { return EaseSingle(t * t); }
double EaseCube(double t) { return EaseSingle(t * t * t); }

