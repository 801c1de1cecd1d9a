// Small floors shared by the floor model, route and map memory tests.
#pragma once

#include <string>

#include "battle/stratum/implement.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/support/fld_tables.h"

namespace stratum_test {

// The seeds of the golden floors.
inline constexpr unsigned char golden_seeds[3][16] = {
    {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
    {0x5d, 0x1c, 0x0e, 0x77, 0x3a, 0x90, 0xf2, 0x44, 0xc8, 0x61, 0x2b, 0xd3, 0x08, 0x9f, 0xe5, 0x16},
    {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0x7f, 0xff, 0xff, 0xfe},
};

// Cell numbers under the current grid size.
inline ostrel::stratum::grid_no cell(std::int32_t x, std::int32_t y) { return ostrel::stratum::to_grid_no({x, y}); }

inline bool build_ascii(ostrel::stratum::holder_t& holder, const std::string& picture) {
  return ostrel::stratum::build(holder, nullptr, nullptr, nullptr,
                                [picture](ROGUE::CRogueMap& m) { fill_ascii_floor(m, picture); });
}

// Two rooms joined by one straight corridor.
inline const std::string straight_corridor =
    "##########\n"
    "#11#####2#\n"
    "#11.....2#\n"
    "#11#####2#\n"
    "##########\n";

// A corridor that leaves a room on the west and comes back on the east.
inline const std::string loop_corridor =
    "#######\n"
    "#.....#\n"
    "#.###.#\n"
    "#.111.#\n"
    "##111##\n"
    "#######\n";

// A corridor with a dead-end branch at its middle.
inline const std::string junction =
    "##########\n"
    "#1.....2##\n"
    "####.#####\n"
    "####.#####\n"
    "##########\n";

// Writes a "btRoom" table with one default record for the floor number.
inline bool put_room_record(std::uint32_t floor_number) {
  const ostrel::stratum::room_params_t p{};
  test_support::fld_record_t r(68);
  r.u32(0, floor_number);
  const std::int32_t values[16] = {p.columns,
                                   p.rows,
                                   p.room_min_width,
                                   p.room_min_height,
                                   p.room_max_width,
                                   p.room_max_height,
                                   p.rooms_min,
                                   p.rooms_max,
                                   p.column_min_width,
                                   p.row_min_height,
                                   p.column_max_width,
                                   p.row_max_height,
                                   p.room_min_tile_width,
                                   p.room_min_tile_height,
                                   p.single_room_width,
                                   p.single_room_height};
  for (int i = 0; i < 16; ++i) r.i32(4 + 4 * static_cast<std::size_t>(i), values[i]);
  return test_support::put_fld_table("btRoom", 68, {r});
}

}  // namespace stratum_test
