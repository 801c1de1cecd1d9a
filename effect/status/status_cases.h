// What the status family's blocks share: the bodies that serve numbers of
// more than one block (each defined in the block of its first number).
#pragma once

#include "effect/effect_request.h"

class CEffect;

// 387 and 618: the heavy concentrated strike, standing for 618
// (numbers_351_400.cpp).
CEffect* StatusHeavyStrike(const EffectRequest& r);
