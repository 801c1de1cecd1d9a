#include "effect/ease.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/random.h"

namespace {
double ease_single(double v) { return static_cast<float>(v); }
}  // namespace

double EaseLinear(double t) { return ease_single(t); }
double EaseSinQuarter(double t) { return ease_single(std::sin(t * kEffectPi / 2)); }
double EaseSinHalf(double t) { return ease_single(std::sin(t * kEffectPi)); }
double EaseAbsSinHalf(double t) { return ease_single(std::fabs(std::sin(t * kEffectPi))); }
double EaseAbsSinFull(double t) { return ease_single(std::fabs(std::sin(t * 2 * kEffectPi))); }
double EaseAbsSinDouble(double t) { return ease_single(std::fabs(std::sin(t * 4 * kEffectPi))); }
double EaseHoldFall(double t) {
  if (t < 0.2) return 1.0;
  if (t < 0.6) return ease_single(1.0 - (t - 0.2) / 0.4);
  return 0.0;
}
double EaseLateRise(double t) { return t < 0.65 ? 0.0 : ease_single((t - 0.65) / 0.35); }
double EaseDelayedRise(double t) { return t < 0.3 ? 0.0 : ease_single((t - 0.3) / 0.7); }
double EasePulseThenRise(double t) {
  if (t < 0.2) return 0.0;
  if (t < 0.6) return ease_single(std::sin(kEffectPi * (t - 0.2) / 0.4));
  if (t < 0.8) return ease_single(std::sin(kEffectPi / 2 * (t - 0.6) / 0.2));
  return 1.0;
}
double EaseDelayedRamp(double t) { return t < 0.2 ? 0.0 : ease_single(std::min(1.0, (t - 0.2) / 0.3)); }
double EaseQuickSqrt(double t) { return ease_single(std::sqrt(std::min(1.0, t / 0.2))); }
double EaseSqrt(double t) { return ease_single(std::sqrt(t)); }
double EaseSqrtSqrt(double t) { return ease_single(std::sqrt(std::sqrt(t))); }
double EaseRoot8(double t) { return ease_single(std::sqrt(std::sqrt(std::sqrt(t)))); }
double EaseRoot16(double t) { return ease_single(std::sqrt(std::sqrt(std::sqrt(std::sqrt(t))))); }
double EaseSquare(double t) { return ease_single(t * t); }
double EaseCube(double t) { return ease_single(t * t * t); }

// The flicker draws straight from the shared engine (the effects' random
// draws build on the curves, not the other way round).
double EaseFlicker(double t) {
  const std::uint32_t word = ostrel::game_random.next();
  return (word & 1) ? 0.0 : ease_single(t);
}
