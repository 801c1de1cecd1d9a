// Small geometry of unit areas on the floor grid that the turn code, the AI,
// the action rules and the ranges share.
#pragma once

#include <cstdint>

#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// True when b meets a grown by one cell on every side; overlapping areas
// count as adjacent.
bool is_adjacent_area(const stratum::rect_t& a, const stratum::rect_t& b);

// The Chebyshev distance from the cell to the nearest of the area's four
// corner cells.
std::int32_t corner_distance(std::int32_t x, std::int32_t y, const stratum::rect_t& area);

// The steps along the axes from the cell to the nearest corner column plus
// the nearest corner row.
std::int32_t corner_steps(std::int32_t x, std::int32_t y, const stratum::rect_t& area);

}  // namespace ostrel::battle::logic
