// Builds a floor map from a picture for tile-level cases: '#' wall, '.'
// corridor, '1'-'9' room tiles of that room number. Each room becomes one
// square block of coarse cells, with one door per corridor tile that touches
// the room's rectangle from outside (the cell's link on that side is open),
// so the floor model finds the same exits a generated floor would give it.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "battle/stratum/rogue_map.h"

namespace stratum_test {

inline void fill_ascii_floor(ROGUE::CRogueMap& map, const std::string& picture) {
  using ROGUE::CRogueMap;
  std::vector<std::string> rows;
  std::istringstream in(picture);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) rows.push_back(line);
  map.tile_height = static_cast<std::int32_t>(rows.size());
  map.tile_width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
  map.tiles.assign(static_cast<std::size_t>(map.tile_width) * map.tile_height, CRogueMap::tile_t{});
  int room_count = 0;
  for (std::int32_t y = 0; y < map.tile_height; ++y) {
    for (std::int32_t x = 0; x < map.tile_width; ++x) {
      const char c = rows[y][x];
      CRogueMap::tile_t& t = map.tiles[static_cast<std::size_t>(y) * map.tile_width + x];
      if (c == '.') t = {0, CRogueMap::tile_corridor, -1, 1, 0, 0, 0};
      if (c >= '1' && c <= '9') {
        t = {0, CRogueMap::tile_room, c - '0', 1, 0, 0, 0};
        room_count = std::max(room_count, c - '0');
      }
    }
  }
  auto at = [&map](std::int32_t x, std::int32_t y) -> const CRogueMap::tile_t* {
    if (x < 0 || y < 0 || x >= map.tile_width || y >= map.tile_height) return nullptr;
    return &map.tiles[static_cast<std::size_t>(y) * map.tile_width + x];
  };
  // Per room: its tile rectangle and its doors on each side.
  std::vector<CRogueMap::rect_t> tile_rooms(room_count);
  std::vector<std::vector<CRogueMap::door_t>> doors(room_count * 4);
  for (int n = 1; n <= room_count; ++n) {
    std::int32_t x0 = map.tile_width, y0 = map.tile_height, x1 = -1, y1 = -1;
    for (std::int32_t y = 0; y < map.tile_height; ++y)
      for (std::int32_t x = 0; x < map.tile_width; ++x)
        if (at(x, y)->room == n) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    tile_rooms[n - 1] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    auto corridor = [&at](std::int32_t x, std::int32_t y) {
      const CRogueMap::tile_t* t = at(x, y);
      return t && t->kind == CRogueMap::tile_corridor;
    };
    for (std::int32_t x = x0; x <= x1; ++x) {
      if (corridor(x, y0 - 1)) doors[(n - 1) * 4 + CRogueMap::north].push_back({x, y0 - 1});
      if (corridor(x, y1 + 1)) doors[(n - 1) * 4 + CRogueMap::south].push_back({x, y1 + 1});
    }
    for (std::int32_t y = y0; y <= y1; ++y) {
      if (corridor(x0 - 1, y)) doors[(n - 1) * 4 + CRogueMap::west].push_back({x0 - 1, y});
      if (corridor(x1 + 1, y)) doors[(n - 1) * 4 + CRogueMap::east].push_back({x1 + 1, y});
    }
  }
  // Room n takes a k x k block of coarse cells at column offset, k the most
  // doors on one of its sides; door i of a side sits in the i-th cell along it.
  std::vector<std::int32_t> sizes(room_count, 1);
  for (int n = 0; n < room_count; ++n)
    for (int s = 0; s < 4; ++s) sizes[n] = std::max<std::int32_t>(sizes[n], static_cast<std::int32_t>(doors[n * 4 + s].size()));
  map.width = 0;
  map.height = 1;
  for (std::int32_t k : sizes) map.width += k, map.height = std::max(map.height, k);
  map.cells.assign(static_cast<std::size_t>(map.width) * map.height, CRogueMap::cell_t{});
  for (CRogueMap::cell_t& c : map.cells) {
    c.kind = CRogueMap::kind_empty;
    c.room = -1;
    std::fill(std::begin(c.link), std::end(c.link), CRogueMap::link_closed);
  }
  map.rooms.clear();
  std::int32_t offset = 0;
  for (int n = 0; n < room_count; ++n) {
    const std::int32_t k = sizes[n];
    map.rooms.push_back({offset, 0, k, k});
    auto cell = [&map, offset](std::int32_t cx, std::int32_t cy) -> CRogueMap::cell_t& {
      return map.cells[static_cast<std::size_t>(offset + cx) + static_cast<std::size_t>(cy) * map.width];
    };
    for (std::int32_t cy = 0; cy < k; ++cy)
      for (std::int32_t cx = 0; cx < k; ++cx) {
        cell(cx, cy).kind = CRogueMap::kind_room;
        cell(cx, cy).room = n + 1;
      }
    auto put = [&](CRogueMap::side_t side, std::size_t i, CRogueMap::cell_t& c) {
      const auto& list = doors[n * 4 + side];
      if (i >= list.size()) return;
      c.link[side] = CRogueMap::link_open;
      c.door[side] = list[i];
    };
    for (std::int32_t i = 0; i < k; ++i) {
      put(CRogueMap::north, i, cell(i, 0));
      put(CRogueMap::south, i, cell(i, k - 1));
      put(CRogueMap::west, i, cell(0, i));
      put(CRogueMap::east, i, cell(k - 1, i));
    }
    offset += k;
  }
  map.tile_rooms = tile_rooms;
}

}  // namespace stratum_test
