// Services of the battle rules that the units and the placement code call
// before those services exist. Each part fills its entries when it is built
// (and removes them in the same change); an empty entry answers the neutral
// value, so the battle runs with whatever exists. Open entries:
//   clear_per_turn_set    - the game data: the dungeon record's per-turn id
//                           set and its flag, emptied at every player advance
//   range_offsets_by_size - the range table: the entry of a range id for a
//                           unit size
//   all_direction_offsets - the range table: an entry's offsets of every
//                           facing in one mode
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// One entry of the range table (owned by the table).
struct rangeinf_t;

struct logic_hooks_t {
  // Empties the per-turn id set and clears its flag and the section's mark
  // when either is set. Empty: nothing.
  std::function<void()> clear_per_turn_set;
  // The table entry of a bare range id for a unit of the size; empty, or
  // null: no entry.
  std::function<const rangeinf_t*(std::int32_t range_id, std::int32_t size)> range_offsets_by_size;
  // The union of the entry's offsets over the eight facings, sorted by
  // (y, x); empty: none.
  std::function<std::vector<stratum::point_t>(const rangeinf_t* entry, std::int32_t mode)> all_direction_offsets;
};

logic_hooks_t& LogicHooks();

}  // namespace ostrel::battle::logic
