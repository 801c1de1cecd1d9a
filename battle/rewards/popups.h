// The kotodama and youkon pop-ups at a cell, with their log lines.
#pragma once

#include <cstdint>

#include "battle/stratum/grid_types.h"

namespace ostrel::battle {

class system_t;

void popup_kotodama(system_t& world, std::uint32_t id, bool log, stratum::point_t cell);
void popup_youkon(system_t& world, std::int32_t amount, bool log, stratum::point_t cell);

}  // namespace ostrel::battle
