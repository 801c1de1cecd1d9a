// What the status family's blocks share: the bodies that serve numbers of
// more than one block (each defined in the block of its first number).
#pragma once

#include "effect/effect_request.h"

class CEffect;

// 387 and 618: the heavy concentrated strike, standing for 618
// (numbers_351_400.cpp).
CEffect* StatusHeavyStrike(const EffectRequest& r);

// 345 to 347 and 459: the dark spell, plain or with its ring of small black
// holes (numbers_301_350.cpp).
CEffect* StatusDarkMagic(const EffectRequest& r);
