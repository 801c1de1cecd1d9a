// Room profiles come from a data table: whatever they hold, the generator
// must end, either with a floor that keeps its invariants or with its own
// error. The first 16 bytes are the seed, each further byte one profile
// value, brought into a small range around the playable one (sizes stay
// small so every input runs quickly).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "battle/stratum/rogue_map.h"
#include "fuzz/fuzz_roots.h"

namespace {

struct value_range_t {
  std::int32_t ostrel::stratum::room_params_t::*field;
  std::int32_t lo, hi;
};

using params_t = ostrel::stratum::room_params_t;
constexpr value_range_t kRanges[] = {
    {&params_t::columns, -1, 8},
    {&params_t::rows, -1, 8},
    {&params_t::room_min_width, -1, 3},
    {&params_t::room_min_height, -1, 3},
    {&params_t::room_max_width, -1, 4},
    {&params_t::room_max_height, -1, 4},
    {&params_t::rooms_min, -1, 20},
    {&params_t::rooms_max, -1, 20},
    {&params_t::column_min_width, -1, 40},
    {&params_t::row_min_height, -1, 40},
    {&params_t::column_max_width, -1, 40},
    {&params_t::row_max_height, -1, 40},
    {&params_t::room_min_tile_width, -1, 40},
    {&params_t::room_min_tile_height, -1, 40},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  if (size < 16) return 0;
  std::uint8_t seed[16];
  std::memcpy(seed, data, 16);
  params_t profile;
  for (std::size_t i = 0; i < sizeof kRanges / sizeof kRanges[0] && 16 + i < size; ++i) {
    const value_range_t& r = kRanges[i];
    profile.*(r.field) = r.lo + static_cast<std::int32_t>(data[16 + i] % (r.hi - r.lo + 1));
  }
  ostrel::xorshift128_t engine;
  std::memcpy(&engine, seed, sizeof engine);
  ROGUE::CRogueMap map;
  try {
    ROGUE::CreateRogueMap(map, profile, seed, engine);
  } catch (const std::domain_error&) {
    return 0;
  }
  // A floor: tiles fill the grid, rooms lie inside it, every tile names a
  // cell of the coarse grid or none.
  if (map.tiles.size() != static_cast<std::size_t>(map.tile_width) * static_cast<std::size_t>(map.tile_height))
    __builtin_trap();
  for (const auto& r : map.tile_rooms) {
    if (r.x < 0 || r.y < 0 || r.x + r.w > map.tile_width || r.y + r.h > map.tile_height) __builtin_trap();
  }
  for (const auto& t : map.tiles) {
    if (t.cell < -1 || t.cell >= static_cast<std::int32_t>(map.cells.size())) __builtin_trap();
    if (t.room > static_cast<std::int32_t>(map.rooms.size())) __builtin_trap();
  }
  return 0;
}
