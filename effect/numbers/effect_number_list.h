// A list of effect numbers as the effect commands and the gallery take it
// ("1-715", "12", "1,5,9-12"), and the request they show a number with.
#pragma once

#include <string>
#include <vector>

#include "effect/effect_request.h"

// The numbers in order, each once; false for anything but numbers 1 to 715
// and ascending ranges of them.
bool ParseEffectNumbers(const std::string& list, std::vector<int>& out);

// The one request with which the galleries and the heavy-effects benchmark
// show a number: at the point, a target 3 units along x, scale 1, param1 3
// and param2 2 (as floats), everything else zero.
EffectRequest GalleryRequest(int id, const D3DXVECTOR3& at);

// The still cut-ins (406, 556, 557, 589, 656): their picture stays over the
// screen until the effect table is emptied, so they never end on their own.
bool HoldsTheScreenUntilEmptied(int id);
