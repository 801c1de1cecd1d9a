// Steps of the rules that belong to parts of the engine not built yet. Each
// entry here is neutral: it makes no orders and changes nothing, so the rules
// that call it already run whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"

namespace ostrel::battle::act {
class order_t;
}

namespace ostrel::battle::logic {

using order_list_t = std::vector<std::shared_ptr<act::order_t>>;

// Takes the unit's change of the listed conditions into its state.
inline void apply_unit_change(unit::unit_t&, const std::vector<std::int32_t>&) {}
// Writes the unit's change of the listed conditions down as orders.
inline void push_unit_change(order_list_t&, unit::unit_t&, const std::vector<std::int32_t>&, std::uint32_t) {}

}  // namespace ostrel::battle::logic
