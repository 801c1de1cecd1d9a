/*
 * Renders a map as text by passing its tiles, row by row, through a one-character lookup.
 */
#include "battle/stratum/rogue_map_text.h"

namespace ROGUE {

char tile_char(const CRogueMap::tile_t& tile) {
  if (tile.kind == CRogueMap::tile_corridor) return '.';
  if (tile.kind != CRogueMap::tile_room) return '#';
  if (tile.room >= 1 && tile.room <= 9) return static_cast<char>('0' + tile.room);
  // Room 10 gives 'A' and 35 gives 'Z'; numbers below 1 or above 35 reach '*'.
  if (tile.room >= 10 && tile.room <= 35) return static_cast<char>('A' + tile.room - 10);
  return '*';
}

std::string tile_text(const CRogueMap& map) {
  std::string out;
  // The extra column holds each row's newline: 3 by 2 tiles reserve 8 characters.
  out.reserve(static_cast<std::size_t>(map.tile_width + 1) * static_cast<std::size_t>(map.tile_height));
  for (std::int32_t y = 0; y < map.tile_height; ++y) {
    for (std::int32_t x = 0; x < map.tile_width; ++x) out += tile_char(map.tile(x, y));
    out += '\n';
  }
  return out;
}

}  // namespace ROGUE
