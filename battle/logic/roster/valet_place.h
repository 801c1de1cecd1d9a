// Where a companion stands when it joins the player: the nearest cell around
// the player's area that can take it, searched in the placement spiral from
// a direction, so that the party gathers on one side of the player.
#pragma once

#include <cstdint>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// (found, top-left cell) for a one-cell unit of the row kind. The spiral
// starts on the anchor's top-left cell (taken while the anchor stands free)
// and its first ring begins in the direction, wrapped into 0 to 7 so that a
// facing outside the eight directions still searches. Not found: no cell
// within the spiral's seven rings can take it.
std::pair<bool, stratum::point_t> find_valet_place(system_t& world, std::int32_t dir, std::int32_t kind,
                                                   const stratum::rect_t& anchor);

}  // namespace ostrel::battle::logic
