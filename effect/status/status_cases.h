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

// 428 and 665: the fire spiral, twice as fast for 665 (numbers_401_450.cpp).
CEffect* StatusFireSpiral(const EffectRequest& r);

// 596 to 598 and 622 to 636: a line of one to three rows of elemental hits,
// the element and the rows by number (numbers_551_600.cpp).
CEffect* StatusElementLine(const EffectRequest& r);
