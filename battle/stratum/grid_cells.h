// Reading a cell's tile record of the current floor. The floor model answers
// these for its own tile grid; a point outside the grid never touches the
// tiles and reads one shared wall record instead.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "battle/stratum/grid.h"
#include "battle/stratum/rogue_map.h"

namespace ostrel::stratum {

using tile_t = ROGUE::CRogueMap::tile_t;

// Stands for every cell outside the grid: a wall of no room.
inline constexpr tile_t outside_tile{-1, ROGUE::CRogueMap::tile_wall, -1, 0, 0, 0, 0};

// The tile of a point, by its cell number under the program-wide grid size;
// tiles is the floor's grid (its size is the floor's cell count).
inline const tile_t& cell_at(std::span<const tile_t> tiles, point_t p) {
  const auto n = static_cast<std::uint32_t>(to_grid_no(p));
  return n < tiles.size() ? tiles[n] : outside_tile;
}

// The 0-based room index of a tile record, -1 for tiles outside rooms.
inline std::int32_t room_index(const tile_t& tile, std::size_t cell_count) {
  const std::uint32_t index = static_cast<std::uint32_t>(tile.room) - 1u;
  return index < cell_count ? static_cast<std::int32_t>(index) : -1;
}

inline std::int32_t room_of(std::span<const tile_t> tiles, grid_no n) {
  const auto u = static_cast<std::uint32_t>(n);
  return room_index(u < tiles.size() ? tiles[u] : outside_tile, tiles.size());
}

// (room index, cell number) of a point; (-1, -1) outside the grid.
inline std::pair<std::int32_t, grid_no> grid_index(std::span<const tile_t> tiles, point_t p) {
  return {room_index(cell_at(tiles, p), tiles.size()), to_grid_no(p)};
}

}  // namespace ostrel::stratum
