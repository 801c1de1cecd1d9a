// The main node's runner of a use as the player's turn.
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/lifecycle.h"
#include "battle/logic/turn_sequencer.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_entries.h"
#include "battle/main_node.h"
#include "battle/unit/player_unit.h"
#include "core/nodes.h"

namespace ostrel::battle {

void main_t::finish_use_command(inputter::state_t& input) {
  input.input_ready = false;
  check_floor_end(input);
}

void main_t::run_use_turn(unit::player_unit_t& player, bool held, inputter::state_t& input,
                          logic::use_context_t& use) {
  logic::clear_use_lists(world);
  logic::orders_t orders = logic::use_turn(player, held, use);
  autosave(false, true, false);
  act::run_orders_now(world.interface, orders);
  last_action = {4, 0};
  finish_use_command(input);
  // The presentation the turn queued starts at once.
  world.boost(0.1);
}

}  // namespace ostrel::battle
