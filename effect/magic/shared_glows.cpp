/*
 * Square-root easing curves that rise quickly to 1 and then hold it: with an end of 0.4, time 0.1
 * gives 0.5.
 */
#include "effect/magic/shared_glows.h"

#include <cmath>

namespace {

double rise_until(double t, double end) { return static_cast<float>(t < end ? std::sqrt(t / end) : 1.0); }

}  // namespace

double EaseSqrtRiseQuarter(double t) { return t < 0.25 ? static_cast<float>(std::sqrt(4 * t)) : 1.0; }
double EaseSqrtRiseFifth(double t) { return rise_until(t, 0.2); }
double EaseSqrtRiseTwoFifths(double t) { return rise_until(t, 0.4); }
