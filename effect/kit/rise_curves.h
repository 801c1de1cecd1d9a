// The easing curves the elemental, skill and status families share: rises
// that reach 1 early and hold it, the falling crystal's quadratic landing and
// a random blink.
#pragma once

// sqrt(t / end) until `end`, then 1: by a quarter, a fifth, two fifths and
// 0.15 of the life.
double EaseSqrtRiseQuarter(double t);
double EaseSqrtRiseFifth(double t);
double EaseSqrtRiseTwoFifths(double t);
double EaseSqrtRisePoint15(double t);
// (2 t)^2 until half the life, then 1: a fall that lands at half time.
double EaseSquareRiseHalf(double t);
// 1 or 0 with equal chance, t unused: one word of the shared engine per call,
// so a track that blinks changes every later draw.
double EaseRandomBlink(double t);
