/*
 * Ties the input handler to the main node. The phase step runs the floor-end check and reacts when
 * the node becomes ready or a player phase begins, while the per-frame entry runs the whole
 * handler and then mirrors its pointing record into the node's own.
 */
#include "battle/input/main_input.h"

#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/input/input_tests.h"
#include "battle/world/main_node.h"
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
  // A left button still held keeps its hold mode across the phase change; otherwise the mode
  // starts again from 0.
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

void main_t::step_phase(inputter::state_t& state) {
  // Both flags are read before the floor-end check because that call may change them, and the
  // resets below belong to the change from false to true, not to each frame.
  const bool was_ready = ready;
  const bool was_phase = player_phase;
  check_floor_end(state);
  if (ready && !was_ready && state.cursor) input_side.wheel_base = wheel_accumulator(*state.cursor);
  if (player_phase && !was_phase) enter_player_phase(input_side, *state.input);
}

void handle_main_input(main_t& node, inputter::state_t& state) {
  run_battle_input(node, state);
  // Copied after the handler has run, so the record shows this frame's values; a node without one
  // skips the copy.
  if (node.pointing) copy_pointing(node.input_side.pointing, *node.pointing);
}

}  // namespace ostrel::battle
