// The effect rows of a skill row, in the order a use runs them. They are
// master rows alone, so the game data answers: the battle's engine, its AI
// and its reflection check, and the camp's balloon all ask this one
// function.
#pragma once

#include <vector>

#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The rows whose id is the row's id with bit 23 set, by their order key
// (ties keep table order), then those with flag byte 5 bit 5 moved to the
// front (stable), with the row itself between the two parts.
std::vector<const info::skillinf_t*> effect_rows_of(const info::skillinf_t& row);

}  // namespace ostrel::battle::logic
