// The small writers of the battle's debug texts: direction names and points
// in the one form every debug line and the floor report print them.
#pragma once

#include <cstdint>
#include <ostream>

#include "battle/stratum/grid_types.h"

namespace ostrel::battle {

// "North", "NE", "East", "SE", "South", "SW", "West", "NW" for 0 to 7,
// "Unknown" for -1, any other value as its number.
std::ostream& dir_name(std::ostream& out, std::int32_t dir);

// "(x,y,z)", "(x,y)" and "(x,y)" of a cell: the stream's own number format,
// no spaces.
std::ostream& write_point3(std::ostream& out, const float (&point)[3]);
std::ostream& write_point2(std::ostream& out, const float (&point)[2]);
std::ostream& write_cell(std::ostream& out, stratum::point_t cell);

}  // namespace ostrel::battle
