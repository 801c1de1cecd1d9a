// Where new things may go on a floor: the candidate cells of a placement.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle {

class system_t;

// The candidate cells for new objects, in a random order (consumers take
// them from the end): room cells (rooms_only), corridor tiles
// (corridors_only) or every walkable tile, without the excluded rectangle,
// the player's room when asked and the 3 x 3 blocks in front of every room
// exit; with a radius, without the widest ring around the player that still
// leaves 10 cells. Fewer than 10 cells give an empty list. Every call steps
// the world's placement engine exactly once.
std::vector<stratum::grid_no> placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room,
                                              bool corridors_only, bool rooms_only,
                                              const stratum::rect_t* exclude_rect);

}  // namespace ostrel::battle
