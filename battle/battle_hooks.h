// Services of later parts of the battle that the battle world and its units
// call: the presentation facade, the actors and the battle main node. Each
// part fills its entries when it is built; an empty entry does nothing and
// answers the neutral value, so the battle runs with whatever exists.
// Open entries:
//   defeat_all, run_orders - the turn code's defeat of every enemy, played
//   view_orders        - the turn code (the sight update of the player's cell)
//   find_valet_place   - the turn rules' valet place search
//   collect_sight_changes, collect_sight_changes_all - the ranges' sight
//                        collection of the player's viewer
//   push_scope_orders  - the order building (a scope's orders)
//   push_unit_scope    - the turn code (the scope order of a unit)
//   cursor_drag_held, cancel_cursor_drag - the core input record (the
//                        program-wide drag record of the cursor)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/stratum/grid_types.h"

namespace ostrel::inputter {
struct state_t;
}
namespace ostrel::info {
struct floorinf_t;
struct unitinf_t;
}  // namespace ostrel::info
namespace ostrel::data {
struct item_t;
}

namespace ostrel::driver {
class node_t;
}
namespace ostrel::battle::unit {
class lower_t;
class litem_t;
class unit_t;
}  // namespace ostrel::battle::unit

namespace ostrel::battle {

class main_t;
class system_t;
namespace act {
class order_t;
}
namespace unit {
class object_t;
class player_unit_t;
class unit_t;
}  // namespace unit
namespace logic {
struct scoped_t;
}

// What a viewer no longer sees and now sees, and its new set of seen serials.
struct sight_changes_t {
  std::vector<std::uint32_t> unseen_units;
  std::vector<std::shared_ptr<void>> unseen_objects;
  std::set<std::uint32_t> seen_units;
  std::set<std::int32_t> seen;
};

struct battle_hooks_t {
  // ---- what the debug commands need ----
  // Defeats every enemy that is no boss; the presentation orders it made.
  std::function<std::vector<std::shared_ptr<void>>(system_t& world)> defeat_all;
  std::function<void(const std::vector<std::shared_ptr<void>>& orders)> run_orders;
  // Runs the sight update of the player's cell now; true when it produced
  // presentation orders.
  std::function<bool(system_t& world, std::int32_t grid_no)> view_orders;
  // A free place for a unit of the row kind beside the anchor area, searched
  // from the direction: (found, top-left cell).
  std::function<std::pair<bool, stratum::point_t>(std::int32_t dir, std::int32_t kind, const stratum::rect_t& anchor)>
      find_valet_place;
  // The sight change of the viewer with its pass limit, within a room or
  // over the whole floor.
  std::function<void(unit::unit_t& viewer, std::int32_t pass_limit, std::int32_t room, sight_changes_t& out)>
      collect_sight_changes;
  std::function<void(unit::unit_t& viewer, std::int32_t pass_limit, sight_changes_t& out)> collect_sight_changes_all;
  // Appends the orders of what a scope collected (hides, discards, the
  // blind marker for a changed mode, markers); mode 1 or 2.
  std::function<void(logic::scoped_t& scope, std::vector<std::shared_ptr<act::order_t>>& orders,
                     std::vector<std::uint32_t>& serials, bool hide_variant, std::int32_t mode, bool force)>
      push_scope_orders;
  // Appends one scope order for the unit with the value and a weak
  // reference to the counter.
  std::function<void(std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t& unit, std::int32_t value,
                     const std::shared_ptr<std::uint32_t>& counter, bool flag)>
      push_unit_scope;
  // The cursor's program-wide drag record holds a drag (an owner and an
  // index not negative); the cancel empties it (indices -1, value 0, times
  // -1).
  std::function<bool()> cursor_drag_held;
  std::function<void()> cancel_cursor_drag;
};

battle_hooks_t& BattleHooks();

}  // namespace ostrel::battle
