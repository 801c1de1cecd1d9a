// Services the battle input calls that are built elsewhere, as one hook
// table: the battle game-state interface (the commands a key becomes), the
// movement and target rules, the battle screen, and the core input record's
// modifiers and cursor options. An empty entry does nothing and answers the
// neutral value (not handled, no window, no direction, no target), so the
// input runs with whatever exists; tests install fakes.
// Open entries: all of them, until their services land:
//   battle game-state interface: execute_command, turn_facing, quick_use,
//     open_menu, make_facilitator, capture_flow, youkon_flow, kotodama_flow,
//     aftermath_step, move_entry, valet_step
//   turn and range rules: step_direction, find_first_target, reach_target,
//     reach_cells, is_open_cell, pc_auto_flag, update_player,
//     update_lower_contact, contact_orders
//   battle screen: register_drawing, cursor_shape
//   core input record: debug_modifier_held, pad_modifier_state,
//     mouse_control, clear_pending_directions, clear_drag_list, mouse_captured
// The sound is filled at start-up
// (install_input_services); tests replace them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/stratum/grid_types.h"

namespace ostrel::inputter {
struct state_t;
}

namespace ostrel::battle {

class system_t;
struct command_t;

namespace unit {
class unit_t;
class player_unit_t;
}  // namespace unit
namespace act {
class order_t;
}

using pass_limit_t = std::pair<std::int32_t, bool>;

struct input_hooks_t {
  // ---- the battle game-state interface ----
  // Runs a move, stay or strike through the turn code; true when handled.
  std::function<bool(system_t& world, const command_t& command)> execute_command;
  std::function<void(system_t& world, std::int32_t direction)> turn_facing;
  std::function<bool(system_t& world, std::int32_t id)> quick_use;
  // The camp menu of kind 1 with the floor name caption.
  std::function<std::shared_ptr<void>(system_t& world)> open_menu;
  std::function<std::shared_ptr<void>(std::int32_t kind, std::int32_t index)> make_facilitator;
  // The script flows ("capture", "youkon", "kotodama"); true when started.
  std::function<bool(system_t& world)> capture_flow;
  std::function<bool(system_t& world)> youkon_flow;
  std::function<bool(system_t& world)> kotodama_flow;
  std::function<void(system_t& world)> aftermath_step;
  std::function<void(system_t& world, unit::player_unit_t& player, bool auto_flag, inputter::state_t& state,
                     std::int32_t direction)>
      move_entry;
  // Takes a pending companion request of the saved dungeon record through
  // the valet step and runs the orders it returned.
  std::function<void(system_t& world)> valet_step;

  // ---- turn and range rules ----
  // The step the player takes for a wanted direction, or -1.
  std::function<std::int32_t(system_t& world, const unit::unit_t& player, std::int32_t wanted, float analogue)>
      step_direction;
  std::function<std::shared_ptr<unit::unit_t>(system_t& world, const unit::unit_t& player, std::int32_t kind,
                                              std::int32_t direction, pass_limit_t pass)>
      find_first_target;
  // The unit the player's strike reaches at the cell (ranged or melee by
  // its basic attack), or null.
  std::function<std::shared_ptr<unit::unit_t>(system_t& world, const unit::unit_t& player, stratum::point_t cell,
                                              pass_limit_t pass)>
      reach_target;
  // The cells the player's strike reaches toward the facing when a target
  // stands within 8 cells; empty when none does.
  std::function<std::vector<stratum::point_t>(system_t& world, const unit::unit_t& player, std::int32_t direction,
                                              pass_limit_t pass)>
      reach_cells;
  std::function<bool(system_t& world, stratum::point_t cell)> is_open_cell;
  // The player's pc memory auto flag (cleared when the player lacks
  // passive 27); false without one.
  std::function<bool(unit::player_unit_t& player)> pc_auto_flag;
  // The rules' update of a player unit (as when one is made).
  std::function<void(system_t& world, unit::player_unit_t& player)> update_player;
  // The floor-contact check on the player with its battle log; calls back
  // with the new contact state when it changed.
  std::function<void(system_t& world, unit::player_unit_t& player, const std::function<void(bool contact)>& changed)>
      update_lower_contact;
  // Appends the turn code's contact orders of the player for the state.
  std::function<void(system_t& world, unit::player_unit_t& player, bool contact,
                     std::vector<std::shared_ptr<act::order_t>>& orders)>
      contact_orders;

  // ---- the battle screen (what its facade does not offer yet) ----
  std::function<void(const std::shared_ptr<void>& drawing)> register_drawing;
  std::function<std::shared_ptr<void>(std::int32_t kind)> cursor_shape;

  // ---- the core input record ----
  std::function<bool()> debug_modifier_held;
  std::function<std::int32_t()> pad_modifier_state;
  // The cursor option that lets the mouse turn and steer the player.
  std::function<bool()> mouse_control;
  std::function<void()> clear_pending_directions;
  std::function<void()> clear_drag_list;
  std::function<bool()> mouse_captured;

  // ---- elsewhere (filled by install_input_services) ----
  std::function<void(const char* name)> play_se;
};

input_hooks_t& InputHooks();
// Fills the entries whose services exist: the sound effects.
void install_input_services();

}  // namespace ostrel::battle
