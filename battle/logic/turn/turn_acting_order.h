// Who acts in what order inside a phase of the turn, and how one unit's AI
// turn runs: the AI's think decides what the unit does; here the
// outcome goes into the unit's memory, the moves become orders and a push of
// the player onto a trap stops the turn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/rules.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// The state one turn shares between its phases and the AI turns in them.
struct turn_context_t {
  turn_context_t(system_t& world, orders_t& orders) : world(world), orders(orders) {}

  system_t& world;
  orders_t& orders;
  position_snapshot_t snapshot;
  // The presentation order of the player's use this turn, or none.
  std::shared_ptr<act::action_t> action;
  // The turn's player unit, the focus of the AI.
  std::shared_ptr<unit::unit_t> player;
  // An enemy's queued reaction ran while valets or the player acted.
  bool enemy_reacted = false;
  std::shared_ptr<unit::unit_t> current_actor;
  std::shared_ptr<unit::unit_t> last_actor;
  std::set<std::uint32_t> acted;
  // -1 while the player's update is owed.
  std::int32_t player_update = 0;
  // The player was moved onto a trap.
  bool stop = false;
  // The order count before the walk of the phase's acting list.
  std::size_t walk_start = 0;
};

// One AI turn: 0 nothing happened, above 0 the unit acted, below 0 it
// passed.
std::int32_t ai_turn(turn_context_t& turn, const std::shared_ptr<unit::unit_t>& unit, std::int32_t mode,
                     std::int32_t step, bool allow_act, bool allow_move);

struct phase_turn_t {
  std::int32_t result = 0;
  // The order list grew past the count remembered before the walk.
  bool added = false;
};
// The AI turn of a unit in a phase of the group (0 to 3): mode 2 in the
// extra-action groups 1 and 3, else 1 with an extra-action state, else 0.
phase_turn_t phase_unit_turn(turn_context_t& turn, const std::shared_ptr<unit::unit_t>& unit, std::int32_t group,
                             std::int32_t step, bool allow_act);

// Whether a re-armed unit takes its extra action; a unit whose state is
// negative goes to the second-chance list instead.
bool extra_action_filter(std::vector<std::weak_ptr<unit::unit_t>>& second_chance,
                         const std::shared_ptr<unit::unit_t>& unit);

// 1 when the unit's plain strike reaches the player now, or else any other
// unit of the world; 0 otherwise.
std::int32_t strike_threat(system_t& world, const unit::unit_t& unit);

// The valets' acting order: units on the player's cell or on another unit's
// cell first, then by the act-order pair (unflagged first, smaller rank
// first). Scores are computed once per unit per sort.
class valet_before {
 public:
  valet_before(system_t& world, const std::shared_ptr<unit::unit_t>& player);
  bool operator()(const std::weak_ptr<unit::unit_t>& a, const std::weak_ptr<unit::unit_t>& b);

 private:
  bool stacked(const unit::unit_t& unit);
  system_t& world_;
  std::shared_ptr<unit::unit_t> player_;
  std::map<const unit::unit_t*, bool> stacked_;
};

// The enemies' acting order: hostile bit 0 first, smaller kind number
// first, then for neighbours in the player's room the strike threat, for
// neighbours in a corridor facing the same way the one ahead, and for kind
// 1 the one nearer the player (then the one nearer any other unit). Not a
// strict weak order: sort with the bounded stable sort. The threat and the
// nearest distance are computed once per unit per sort.
class enemy_before {
 public:
  // What the order reads of one unit, read once per sort: nothing moves
  // while the list is sorted. Null for a unit already gone.
  struct key_t {
    unit::unit_t* unit = nullptr;
    std::uint8_t hostile = 0;
    std::int32_t kind = 0;
    std::int32_t room = -1;
    std::int64_t player_distance = 0;
    // What plainly_apart reads, kept beside the key so that the test asked
    // at every comparison touches no unit: the area, and the sides a unit
    // may be apart from (1, hostile bit 0 set; 2, clear; both for no
    // hostile byte; none for a unit the test never sets apart: gone, or of
    // kind 1 with a player).
    stratum::rect_t area{};
    std::uint8_t apart_sides = 0;
  };

  enemy_before(system_t& world, const std::shared_ptr<unit::unit_t>& player);
  bool operator()(const std::weak_ptr<unit::unit_t>& a, const std::weak_ptr<unit::unit_t>& b);
  bool operator()(const key_t& a, const key_t& b);
  key_t key_of(unit::unit_t* unit) const;
  // True when the order puts neither unit before the other for what the
  // keys and the areas alone tell: both present, one kind (not kind 1 with
  // a player), no hostile bit 0 apart, and not neighbours. False leaves the
  // answer to the order itself.
  static bool plainly_apart(const key_t& a, const key_t& b) {
    if (a.kind != b.kind || (a.apart_sides & b.apart_sides) == 0) return false;
    // Neighbours: the first area grown by a cell meets the second (as
    // is_adjacent_area asks).
    return !(std::int64_t{a.area.x0} - 1 < b.area.x1 && b.area.x0 < std::int64_t{a.area.x1} + 1 &&
             std::int64_t{a.area.y0} - 1 < b.area.y1 && b.area.y0 < std::int64_t{a.area.y1} + 1);
  }

 private:
  std::int32_t threat(const unit::unit_t& unit);
  std::int64_t nearest_other(const unit::unit_t& unit);
  system_t& world_;
  std::shared_ptr<unit::unit_t> player_;
  std::int32_t player_room_ = -1;
  stratum::point_t player_cell_{0, 0};
  std::map<const unit::unit_t*, std::int32_t> threat_;
  std::map<const unit::unit_t*, std::int64_t> nearest_;
};

// Sorts an acting list of two or more units for the group (0, 1 valets; 2,
// 3 enemies).
void sort_acting_list(std::vector<std::weak_ptr<unit::unit_t>>& list, std::int32_t group, system_t& world,
                      const std::shared_ptr<unit::unit_t>& player);

}  // namespace ostrel::battle::logic
