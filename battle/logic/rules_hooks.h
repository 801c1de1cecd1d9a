// Services of the battle rules that the units and the battle input call
// before the rules themselves exist: the concealment of companions and
// enemies and the order scope of the player's step. An empty entry does
// nothing and answers the neutral value (no change, no orders), so the
// battle runs with whatever exists; tests install recording doubles.
// Open entries:
//   concealment_change   - the ranges' concealment decision (0 nothing,
//                          1 reveal, 2 conceal)
//   push_show_unit, push_hide_unit_order
//                        - the ranges' reveal and conceal orders of a unit
//   update_player_after_step
//                        - the turn code's order scope of the player's cell
//   clear_per_turn_set   - the game data: the dungeon record's per-turn id
//                          set and its flag, emptied at every player advance
//   range_offsets_by_size, all_direction_offsets
//                        - the range table: the entry of a range id for a
//                          unit size, and its offsets of every facing
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/stratum/grid_types.h"

namespace ostrel::battle {
namespace act {
class order_t;
}
namespace unit {
class unit_t;
class npc_unit_t;
class player_unit_t;
}  // namespace unit
}  // namespace ostrel::battle

namespace ostrel::battle::logic {

// One entry of the range table (owned by the table).
struct rangeinf_t;

struct rules_hooks_t {
  // Whether a hidable unit is to be revealed (1) or concealed (2) now; the
  // force flag conceals without waiting.
  std::function<std::int32_t(unit::npc_unit_t& unit, bool force)> concealment_change;
  // The reveal orders of a concealed unit (with a short flash of its actor
  // when with_show is set); the acting unit may be null.
  std::function<void(unit::npc_unit_t& unit, std::vector<std::shared_ptr<act::order_t>>& orders, bool with_show,
                     unit::unit_t* user)>
      push_show_unit;
  // The conceal order of a unit; the acting unit may be null.
  std::function<void(unit::npc_unit_t& unit, std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t* user)>
      push_hide_unit_order;
  // Runs the player's order scope at the cell with its pass limit, adding
  // what the player now sees and no longer sees to the orders.
  std::function<void(std::vector<std::shared_ptr<act::order_t>>& orders, unit::player_unit_t& player,
                     stratum::point_t cell, std::pair<std::int32_t, bool> pass, bool with_user, bool for_turn)>
      update_player_after_step;
  // Empties the per-turn id set and clears its flag and the section's mark
  // when either is set.
  std::function<void()> clear_per_turn_set;
  // The table entry of a bare range id for a unit of the size; null: none.
  std::function<const rangeinf_t*(std::int32_t range_id, std::int32_t size)> range_offsets_by_size;
  // The union of the entry's offsets over the eight facings, sorted by
  // (y, x); empty: none.
  std::function<std::vector<stratum::point_t>(const rangeinf_t* entry, std::int32_t mode)> all_direction_offsets;
};

rules_hooks_t& RulesHooks();

}  // namespace ostrel::battle::logic
