// A generated floor as plain text, one character per tile, for the data
// tool and for reviewing floors by eye: '#' wall, '.' corridor, room tiles
// by room number (1-9, then A-Z, then '*').
#pragma once

#include <string>

#include "battle/stratum/rogue_map.h"

namespace ROGUE {

char tile_char(const CRogueMap::tile_t& tile);
// One line per tile row, each ended by '\n'.
std::string tile_text(const CRogueMap& map);

}  // namespace ROGUE
