// Services of later parts of the battle that the battle world and its units
// call: the presentation facade, the actors and the battle main node. Each
// part fills its entries when it is built; an empty entry does nothing and
// answers the neutral value, so the battle runs with whatever exists.
// Open entries:
//   pass_to_actor      - the actors (a pending item into an actor's list)
//   backup_resources   - the actors' puppets (their resources)
//   valet_join_step    - the game data's valet bookkeeping: its join step
//   valet_experience_hook - the same: its step after experience was added
//   set_save_allowed   - the game data's save-allowed flag
//   save_allowed       - the scenario engine (whether the game may be saved)
//   GetData            - the save builder (the automatic save record)
//   refresh_save_flags - the scenario engine (its save flags)
//   saved_label        - the script API (the last save point, "file label")
//   camp_running       - the camp menus (a camp scene runs)
//   camp_player_changed - the camp menus (the active player id changed)
//   clear_operation_guide - the battle screen (removes the operation guide)
//   make_facade        - the battle screen (its facade for a new battle world)
//   set_animation      - the battle's 3D field holder (runs the stage loader)
//   drawing_mode       - the battle's 3D field holder (its drawing mode)
//   refresh_view_record - the scene's view record after a stage change
//   camera_standard    - the 3D field holder (the battle camera's standard view)
//   status_line        - the battle screen's cockpit (the player's status line)
//   hud_suppressed     - the battle screen (the program-wide HUD suppression)
//   rendered_function  - the battle's 3D field holder (its rendered-function)
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

namespace ostrel::stratum {
struct field_work_t;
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
namespace unit {
class object_t;
class player_unit_t;
class unit_t;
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

struct battle_hooks_t {
  // Appends the item to the pending list of the actor of the serial.
  std::function<void(std::uint32_t serial, const std::shared_ptr<void>& item)> pass_to_actor;
  // Adds the resources of every actor's puppet to the list.
  std::function<void(std::vector<std::shared_ptr<void>>& resources)> backup_resources;
  // Runs once when a valet unit is made.
  std::function<void(std::int32_t valet_id)> valet_join_step;
  // Runs after a valet gained experience.
  std::function<void(std::int32_t valet_id, std::int32_t amount)> valet_experience_hook;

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
  std::function<void()> clear_operation_guide;
  std::function<camera_standard_t()> camera_standard;
  // The player's data id, the saved player record's first word, the unit
  // and the floor number shown.
  std::function<void(system_t& world, const unit::player_unit_t& player, bool mp_lowered, std::uint32_t floor_number)>
      status_line;
  std::function<bool()> hud_suppressed;
  // Runs the stage loader on the battle's 3D field holder before it returns.
  // Empty: the loader runs at once on an empty field work record (the floor
  // still takes its stage field record; nothing is loaded).
  std::function<void(const std::function<void(stratum::field_work_t& work)>& loader)> set_animation;
  std::function<void(std::int32_t mode)> drawing_mode;
  std::function<void()> refresh_view_record;
  // The presentation facade of a new battle world; empty (or null): the
  // neutral facade, which shows nothing.
  std::function<std::shared_ptr<Interface::implement_t>(system_t& world)> make_facade;
  // Registers a function that the battle's 3D field holder calls after it
  // has rendered, keeping the one registered before. Empty: the caller runs
  // the function's work at once.
  std::function<void(std::function<void()> function)> rendered_function;
};

battle_hooks_t& BattleHooks();

}  // namespace ostrel::battle
