// The target list of a presentation order that concerns a unit and its
// partner (a unit it holds or is held by).
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// The serials of the two units, first then second.
std::vector<std::uint32_t> collect_actor_ids(const unit::object_t& first, const unit::object_t& second);

}  // namespace ostrel::battle::logic
