// The AI memory a unit's turns read and write: the rules, the effects and the
// AI reach it through one accessor, whatever kind of unit carries it.
#pragma once

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// The AI memory of an AI-driven unit (made on first use), else the one a
// plain unit carries, or null.
ai_t* ai_memory(unit::unit_t& unit);

}  // namespace ostrel::battle::logic
