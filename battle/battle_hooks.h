// Services of later parts of the battle that the battle world and its units
// call: the presentation facade, the actors and the battle main node. Each
// part fills its entries when it is built; an empty entry does nothing and
// answers the neutral value, so the battle runs with whatever exists.
// Open entries:
//   pass_to_actor      - the actors (a pending item into an actor's list)
//   backup_resources   - the actors' puppets (their resources)
//   log                - the battle screen facade (its log command)
//   warning_level      - the battle screen facade (its warning-level command)
//   show_unit          - the facade (queues the show of a serial's actor)
//   valet_join         - the game data's valet join step
//   valet_exp          - the game data's valet experience hook
//   save_allowed       - the scenario engine (whether the game may be saved)
//   GetData            - the save builder (the automatic save record)
//   refresh_save_flags - the scenario engine (its save flags)
//   saved_label        - the script API (the last save point, "file label")
//   camp_running       - the camp menus (a camp scene runs)
//   camp_player_changed - the camp menus (the active player id changed)
//   set_player         - the player placement (places a player character)
//   create_player_unit - the player placement (a new player unit in place)
//   view_orders        - the turn code (the sight update of the player's cell)
//   main_input         - the battle input (the main node's per-frame handler)
//   clear_operation_guide - the battle screen (removes the operation guide)
//   make_facade        - the battle screen (its facade for a new battle world)
//   camera_standard    - the 3D field holder (the battle camera's standard view)
//   present_unit, present_floor_object - the placement step (the actor
//                        commands of a new unit or floor object in a mode)
//   refresh_entry_conditions - the placement step (clears a unit's entry
//                        conditions, refreshing its icons behind the handle)
//   status_line        - the battle screen's cockpit (the player's status line)
//   hud_suppressed     - the battle screen (the program-wide HUD suppression)
//   push_scope_orders  - the order building (a scope's orders)
//   push_unit_scope    - the turn code (the scope order of a unit)
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::inputter {
struct state_t;
}
namespace ostrel::Interface {
class implement_t;
}
namespace ostrel::driver {
class node_t;
}

namespace ostrel::battle {

class main_t;
class system_t;
namespace unit {
class object_t;
class unit_t;
class player_unit_t;
}  // namespace unit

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
namespace act {
class order_t;
}
namespace unit {
class unit_t;
}
namespace logic {
struct scoped_t;
}

struct battle_hooks_t {
  // Appends the item to the pending list of the actor of the serial.
  std::function<void(std::uint32_t serial, const std::shared_ptr<void>& item)> pass_to_actor;
  // Adds the resources of every actor's puppet to the list.
  std::function<void(std::vector<std::shared_ptr<void>>& resources)> backup_resources;
  // Queue on the facade's second command container (priority 0x80000003):
  // a log line in a colour pair, its text in the program's encoding; the
  // warning level the screen shows.
  std::function<void(std::int32_t colour, std::int32_t second_colour, const std::string& text)> log;
  std::function<void(std::int32_t level, bool silent)> warning_level;
  std::function<void(std::uint32_t serial)> show_unit;
  // Runs once when a valet unit is made.
  std::function<void(std::int32_t valet_id)> valet_join;
  // Runs after a valet gained experience.
  std::function<void(std::int32_t valet_id, std::int32_t amount)> valet_exp;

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
  // Places the player character of the id at the default position facing
  // the direction; true on success.
  std::function<bool(system_t& world, std::int32_t id, std::int32_t dir)> set_player;
  // Makes the new player unit of the id at a cell, facing the direction.
  std::function<std::shared_ptr<unit::player_unit_t>(system_t& world, std::int32_t id, std::int32_t x,
                                                     std::int32_t y, std::int32_t dir)>
      create_player_unit;
  // Runs the sight update of the player's cell now; true when it produced
  // presentation orders.
  std::function<bool(system_t& world, std::int32_t grid_no)> view_orders;
  // The per-frame input handler of the main node.
  std::function<void(main_t& node, inputter::state_t& state)> main_input;
  std::function<void()> clear_operation_guide;
  std::function<camera_standard_t()> camera_standard;
  std::function<std::shared_ptr<driver::node_t>(system_t& world, const std::shared_ptr<unit::object_t>& object,
                                                std::int32_t mode)>
      present_unit;
  std::function<std::shared_ptr<driver::node_t>(system_t& world, const std::shared_ptr<unit::object_t>& object,
                                                std::int32_t mode)>
      present_floor_object;
  std::function<void(system_t& world, unit::unit_t& unit, const std::shared_ptr<driver::node_t>& handle,
                     bool floor_phase)>
      refresh_entry_conditions;
  // The player's data id, the saved player record's first word, the unit
  // and the floor number shown.
  std::function<void(system_t& world, const unit::player_unit_t& player, bool mp_lowered, std::uint32_t floor_number)>
      status_line;
  std::function<bool()> hud_suppressed;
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
};

battle_hooks_t& BattleHooks();

}  // namespace ostrel::battle
