// The easing curves the elemental and support effects share; their moving
// glows live in the kit (effect/kit/drifting_pieces.h).
#pragma once

#include "effect/kit/drifting_pieces.h"

// Rising curves that reach 1 early and hold it: by a quarter, a fifth and two
// fifths of the life.
double EaseSqrtRiseQuarter(double t);
double EaseSqrtRiseFifth(double t);
double EaseSqrtRiseTwoFifths(double t);
