// Walks over the battle's companion list that the defeat settlement and the
// action rules share. Each walk raises the list's nesting counter, so only
// the outermost walk erases entries whose unit is gone.
#pragma once

#include <cstdint>
#include <functional>

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// A companion that stands and counts as a party member (its race flag, or
// passive 134).
bool qualifying_companion(const unit::unit_t& unit);
// Whether a qualifying companion exists; stops at the first.
bool any_companion_ready(system_t& world);
// Calls the function with the data id of every standing companion.
void for_each_companion_alive(system_t& world, const std::function<void(std::int32_t data_id)>& function);

}  // namespace ostrel::battle::logic
