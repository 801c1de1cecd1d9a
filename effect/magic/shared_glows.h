// The easing curves the elemental and support effects share (in the kit,
// since the skill and status families rise by them too); their moving glows
// live in the kit as well (effect/kit/drifting_pieces.h).
#pragma once

#include "effect/kit/drifting_pieces.h"
#include "effect/kit/rise_curves.h"
