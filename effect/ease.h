// The easing curves that shape every property track, model ring and sprite
// animation. Each gives its result at single precision, carried in a double.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/random.h"

using EaseFunc = double (*)(double t);

// A curve's result kept to single precision.
inline double EaseSingle(double v) { return static_cast<float>(v); }

// The curves most pieces run are defined here, so a track the compiler sees
// whole runs them in place.
inline double EaseLinear(double t) { return EaseSingle(t); }
double EaseSinQuarter(double t);
double EaseSinHalf(double t);
double EaseAbsSinHalf(double t);
double EaseAbsSinFull(double t);
double EaseAbsSinDouble(double t);
inline double EaseSqrt(double t) { return EaseSingle(std::sqrt(t)); }
double EaseSqrtSqrt(double t);
double EaseRoot8(double t);
double EaseRoot16(double t);
double EaseSquare(double t);
double EaseCube(double t);
// 0 or t with equal chance: one word of the shared engine per call (the
// effects' random draws build on the curves, not the other way round).
inline double EaseFlicker(double t) {
  const std::uint32_t word = ostrel::game_random.next();
  return (word & 1) ? 0.0 : EaseSingle(t);
}
// The magic circles' curves: 1 held to 0.2, falling to 0 at 0.6; 0 until
// 0.65, then rising; 0 until 0.3, then rising; 0 until 0.2, a sine pulse up
// and down to 0.6, a quarter sine up to 0.8, then 1.
double EaseHoldFall(double t);
double EaseLateRise(double t);
double EaseDelayedRise(double t);
double EasePulseThenRise(double t);
// The bombs' rings: 0 until 0.2, then up to 1 at 0.5; sqrt(t / 0.2) up to 1.
double EaseDelayedRamp(double t);
double EaseQuickSqrt(double t);

// The single-precision pi that the effect angles are built on.
inline constexpr double kEffectPi = 3.1415927410125732;

// A track or sprite without a curve runs linearly rather than calling nothing.
// Tens of thousands of tracks run a heavy frame, most of them on the linear,
// square-root or flicker curve: those run in place.
inline double ApplyEase(EaseFunc curve, double t) {
  if (!curve || curve == EaseLinear) return EaseLinear(t);
  if (curve == EaseSqrt) return EaseSqrt(t);
  if (curve == EaseFlicker) return EaseFlicker(t);
  return curve(t);
}
