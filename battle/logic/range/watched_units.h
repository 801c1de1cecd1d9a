// The visibility refresh of every watched npc unit after a unit of the
// player's side moved.
#pragma once

#include <memory>
#include <vector>

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// Walks the program-wide watch list in order, dropping the entries whose
// unit is gone; each live unit adds its visibility orders (kind 1) for the
// user.
void refresh_watched_units(std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t* user);

}  // namespace ostrel::battle::logic
