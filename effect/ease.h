// The easing curves that shape every property track, model ring and sprite
// animation. Each gives its result at single precision, carried in a double.
#pragma once

using EaseFunc = double (*)(double t);

double EaseLinear(double t);
double EaseSinQuarter(double t);
double EaseSinHalf(double t);
double EaseAbsSinHalf(double t);
double EaseAbsSinFull(double t);
double EaseAbsSinDouble(double t);
double EaseSqrt(double t);
double EaseSqrtSqrt(double t);
double EaseRoot8(double t);
double EaseRoot16(double t);
double EaseSquare(double t);
double EaseCube(double t);
// 0 or t with equal chance: one word of the shared engine per call.
double EaseFlicker(double t);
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
inline double ApplyEase(EaseFunc curve, double t) { return curve ? curve(t) : static_cast<float>(t); }
