// The condition effects' checks for the AI: whether a use would hand the
// candidate anything.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// Copying conditions counts when the user has one the candidate lacks that
// may pass between them (same side or not, by friendliness); else usable.
std::int32_t copy_conditions_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
