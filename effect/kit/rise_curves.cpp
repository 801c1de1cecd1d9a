/*
 * Turns a fraction of a life into a track value; the rises reach 1 exactly where their hold
 * begins, so nothing jumps there.
 */
#include "effect/kit/rise_curves.h"

#include <cmath>

#include "effect/effect_random.h"

namespace {

// t must not be negative, or the root is not a number.
double rise_until(double t, double end) { return static_cast<float>(t < end ? std::sqrt(t / end) : 1.0); }

}  // namespace

double EaseSqrtRiseQuarter(double t) { return t < 0.25 ? static_cast<float>(std::sqrt(4 * t)) : 1.0; }
double EaseSqrtRiseFifth(double t) { return rise_until(t, 0.2); }
double EaseSqrtRiseTwoFifths(double t) { return rise_until(t, 0.4); }
double EaseSqrtRisePoint15(double t) { return rise_until(t, 0.15); }

double EaseSquareRiseHalf(double t) { return t < 0.5 ? static_cast<float>(4 * t * t) : 1.0; }

double EaseRandomBlink(double) { return (ostrel::Xorshift::xor128_next() & 1u) == 0 ? 1.0 : 0.0; }
