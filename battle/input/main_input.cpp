#include "battle/input/main_input.h"

#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/input/input_tests.h"
#include "battle/main_node.h"
#include "core/frame_input.h"
#include "core/nodes.h"

namespace ostrel::battle {

namespace {

// What the node resets when a player phase begins, on the input's side.
void enter_player_phase(input_fields_t& in, const input_info::frame_input_t& input) {
  in.last_step_time = 0.0;
  in.look_around = {};
  in.stored_direction.reset();
  in.target.last_cell = stratum::none_point;
  if (!mouse_button_down(input, 0)) in.mouse_hold_mode = 0;
}

// The debug lines read the node's own pointing record.
void copy_pointing(const pointing_t& from, main_t::pointing_t& to) {
  to.screen[0] = from.screen.x;
  to.screen[1] = from.screen.y;
  to.world[0] = from.world.x;
  to.world[1] = from.world.y;
  to.world[2] = from.world.z;
  to.grid[0] = from.grid.x;
  to.grid[1] = from.grid.y;
  to.cell[0] = from.cell.x;
  to.cell[1] = from.cell.y;
  to.player[0] = from.player.x;
  to.player[1] = from.player.y;
  to.offset[0] = from.offset.x;
  to.offset[1] = from.offset.y;
  to.cell_offset[0] = from.cell_offset.x;
  to.cell_offset[1] = from.cell_offset.y;
  to.angle = from.angle;
  to.dir = from.direction;
  to.previous_screen[0] = from.previous_screen.x;
  to.previous_screen[1] = from.previous_screen.y;
  to.captured = from.captured;
  to.on_screen = from.on_screen;
}

}  // namespace

void handle_main_input(main_t& node, inputter::state_t& state) {
  input_fields_t& in = node.input_side;
  system_t& world = node.world;
  // The node's phase steps, with what a new ready or player phase resets on
  // the input's side.
  const auto phase_step = [&node, &in](inputter::state_t& s, bool full) {
    const bool was_ready = node.ready;
    const bool was_phase = node.player_phase;
    if (full) {
      node.check_floor_end(s);
    } else {
      node.update_phase(s);
    }
    if (node.ready && !was_ready && s.cursor) in.wheel_base = wheel_accumulator(*s.cursor);
    if (node.player_phase && !was_phase) enter_player_phase(in, *s.input);
  };

  main_link_t link;
  link.is_busy = [&node] { return node.is_busy(); };
  link.is_ready = [&node] { return node.is_ready(); };
  link.check_floor_end = [phase_step](inputter::state_t& s) { phase_step(s, true); };
  link.update_phase = [phase_step](inputter::state_t& s) { phase_step(s, false); };
  link.player_phase = [&node] { return node.player_phase; };
  link.ready = [&node] { return node.ready; };
  link.no_result = [&node] { return node.no_result; };
  link.windows_open = [&node] {
    while (!node.open_windows.empty() && node.open_windows.back().expired()) node.open_windows.pop_back();
    return !node.open_windows.empty();
  };
  link.add_window = [&node](const open_window_t& w) { node.open_windows.push_back(w); };
  link.script_hold_free = [&node] { return node.script_hold_free(); };
  link.set_idle_deadline = [&node](double d) { node.idle_deadline = d; };
  link.turns_recorded = [&node, &world] {
    return node.recorded_turns[0] == world.pc_turn && node.recorded_turns[1] == world.en_turn;
  };
  link.events_pending = [&node] { return node.pending_lowers != nullptr; };
  link.remove = [&node] { node.suicide(); };
  link.add_contact = [&node](const stratum::rect_t& area) { node.contacts.emplace_back(area, false); };
  link.run_action_request = [&node](inputter::state_t& s, const command_t& c) { return node.run_action_request(s, c); };

  run_battle_input(world, in, link, state);
  if (node.pointing) copy_pointing(in.pointing, *node.pointing);
}

}  // namespace ostrel::battle
