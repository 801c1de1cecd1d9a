// Services of later parts of the battle that the battle world and its units
// call: the presentation facade, the actors and the battle main node. Each
// part fills its entries when it is built; an empty entry does nothing and
// answers the neutral value, so the battle runs with whatever exists.
// Open entries:
//   pass_to_actor      - the actors (a pending item into an actor's list)
//   backup_resources   - the actors' puppets (their resources)
//   valet_join_step    - the game data's valet bookkeeping: its join step
//   valet_experience_hook - the same: its step after experience was added
//   defeat_all, run_orders - the turn code's defeat of every enemy, played
//   set_save_allowed   - the game data's save-allowed flag
//   save_allowed       - the scenario engine (whether the game may be saved)
//   GetData            - the save builder (the automatic save record)
//   refresh_save_flags - the scenario engine (its save flags)
//   saved_label        - the script API (the last save point, "file label")
//   camp_running       - the camp menus (a camp scene runs)
//   camp_player_changed - the camp menus (the active player id changed)
//   view_orders        - the turn code (the sight update of the player's cell)
//   clear_operation_guide - the battle screen (removes the operation guide)
//   make_facade        - the battle screen (its facade for a new battle world)
//   find_valet_place   - the turn rules' valet place search
//   collect_sight_changes, collect_sight_changes_all - the ranges' sight
//                        collection of the player's viewer
//   push_scope_orders  - the order building (a scope's orders)
//   push_unit_scope    - the turn code (the scope order of a unit)
//   camera_standard    - the 3D field holder (the battle camera's standard view)
//   status_line        - the battle screen's cockpit (the player's status line)
//   hud_suppressed     - the battle screen (the program-wide HUD suppression)
//   cursor_drag_held, cancel_cursor_drag - the core input record (the
//                        program-wide drag record of the cursor)
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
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
namespace ostrel::Interface {
class implement_t;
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

// The battle camera's standard angles and distance, its distance now, the
// holder's standard step and the display's aspect ratio over its reference.
struct camera_standard_t {
  float yaw = std::numeric_limits<float>::quiet_NaN();
  float pitch = std::numeric_limits<float>::quiet_NaN();
  float distance = std::numeric_limits<float>::quiet_NaN();
  float current_distance = std::numeric_limits<float>::quiet_NaN();
  float step = 0.0f;
  double aspect_quotient = 1.0;
};

// What a viewer no longer sees and now sees, and its new set of seen serials.
struct sight_changes_t {
  std::vector<std::uint32_t> unseen_units;
  std::vector<std::shared_ptr<void>> unseen_objects;
  std::set<std::uint32_t> seen_units;
  std::set<std::int32_t> seen;
};

struct battle_hooks_t {
  // Appends the item to the pending list of the actor of the serial.
  std::function<void(std::uint32_t serial, const std::shared_ptr<void>& item)> pass_to_actor;
  // Adds the resources of every actor's puppet to the list.
  std::function<void(std::vector<std::shared_ptr<void>>& resources)> backup_resources;
  // Runs once when a valet unit is made.
  std::function<void(std::int32_t valet_id)> valet_join_step;
  // Runs after a valet gained experience.
  std::function<void(std::int32_t valet_id, std::int32_t amount)> valet_experience_hook;

  // ---- what the debug commands need ----
  // Defeats every enemy that is no boss; the presentation orders it made.
  std::function<std::vector<std::shared_ptr<void>>(system_t& world)> defeat_all;
  std::function<void(const std::vector<std::shared_ptr<void>>& orders)> run_orders;
  // Sets whether the game may be saved (read through save_allowed).
  std::function<void(bool allowed)> set_save_allowed;
  // Whether the scenario allows saving now.
  std::function<bool()> save_allowed;
  // Fills the automatic save record with the save name and position (null:
  // neither given); 0 on success.
  std::function<int(const char* name, const char* position)> GetData;
  std::function<void()> refresh_save_flags;
  // The scenario's last save point as the position text of a save.
  std::function<std::string()> saved_label;
  // Whether a camp scene runs, and telling it the new active player id.
  std::function<bool()> camp_running;
  std::function<void(std::int32_t id)> camp_player_changed;
  // Runs the sight update of the player's cell now; true when it produced
  // presentation orders.
  std::function<bool(system_t& world, std::int32_t grid_no)> view_orders;
  std::function<void()> clear_operation_guide;
  std::function<camera_standard_t()> camera_standard;
  // The player's data id, the saved player record's first word, the unit
  // and the floor number shown.
  std::function<void(system_t& world, const unit::player_unit_t& player, bool mp_lowered, std::uint32_t floor_number)>
      status_line;
  std::function<bool()> hud_suppressed;
  // A free place for a unit of the row kind beside the anchor area, searched
  // from the direction: (found, top-left cell).
  std::function<std::pair<bool, stratum::point_t>(std::int32_t dir, std::int32_t kind, const stratum::rect_t& anchor)>
      find_valet_place;
  // The sight change of the viewer with its pass limit, within a room or
  // over the whole floor.
  std::function<void(unit::unit_t& viewer, std::int32_t pass_limit, std::int32_t room, sight_changes_t& out)>
      collect_sight_changes;
  std::function<void(unit::unit_t& viewer, std::int32_t pass_limit, sight_changes_t& out)> collect_sight_changes_all;
  // The presentation facade of a new battle world; empty (or null): the
  // neutral facade, which shows nothing.
  std::function<std::shared_ptr<Interface::implement_t>(system_t& world)> make_facade;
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
