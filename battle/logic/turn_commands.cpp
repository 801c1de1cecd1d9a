// The player's door into the turn code: one command of the player carried
// through the turn sequencer, its orders played at once and the node's last
// action recorded.
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/logic/log_serial.h"
#include "battle/logic/rules.h"
#include "battle/logic/turn_sequencer.h"
#include "battle/logic/unit_memory.h"
#include "battle/logic/usability.h"
#include "battle/logic/use_entries.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/world/lifecycle.h"
#include "battle/world/main_node.h"

namespace ostrel::battle::logic {

namespace {

// The ids a move and a still turn leave as the player's last use.
constexpr std::int32_t kMoveUseId = 0x10000081;
constexpr std::int32_t kStillUseId = 0x10000082;
// How long the core keeps advancing after a turn.
constexpr double kTurnBoost = 0.1;

void record_last_use(unit::player_unit_t& player, std::int32_t id) {
  pc_t& pc = player.get_pc();
  pc.use_flag = false;
  pc.use_record = nullptr;
  pc.use_id = id;
}

// What every command does around the sequencer: a new use first; afterwards
// the save marked pending, the orders played at once and the core kept
// advancing.
void begin_turn(main_t& node) {
  node.key_latch = false;
  clear_use_lists(node.world);
}

void play_turn(main_t& node, const orders_t& orders) {
  autosave(false, true, false);
  act::run_orders_now(node.world.interface, orders);
}

// The turn of a command is over: its last action, the finish step, the core
// kept advancing.
void end_turn(main_t& node, main_t::ACTION_KIND kind, inputter::state_t& input) {
  node.last_action = {kind, 0};
  node.finish_command(input, false);
  node.world.boost(kTurnBoost);
}

void move_turn(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
               std::int32_t direction) {
  begin_turn(node);
  ++show_log_serial;
  const player_action_t step = [&player, direction](orders_t& orders, std::shared_ptr<act::action_t>&,
                                                            FLICK_WEAPON&) {
    record_last_use(player, kMoveUseId);
    player.dir = direction;
    if (!can_step_dir(player, direction, 1)) return false;
    const stratum::point_t offset = stratum::dir_offset(direction);
    const stratum::point_t cell{player.area.x0 + offset.x, player.area.y0 + offset.y};
    player.move_to(cell);
    auto order = std::make_shared<act::move_t>();
    order->serial = player.serial;
    order->x = cell.x;
    order->y = cell.y;
    order->dir = direction;
    order->is_player = true;
    // The camera follows the player's own steps.
    order->focus = player.serial;
    orders.push_back(std::move(order));
    return true;
  };
  play_turn(node, run_turn(player, step, held, false));
  // What lies where the player arrived is handled by the floor step after
  // the turn (which adds the area stood on itself).
  end_turn(node, main_t::ACTION_KIND::move, input);
}

void still_turn(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                std::int32_t direction) {
  begin_turn(node);
  ++show_log_serial;
  const player_action_t still = [&player, direction](orders_t& orders, std::shared_ptr<act::action_t>&,
                                                     FLICK_WEAPON&) {
    record_last_use(player, kStillUseId);
    if (direction != -1) player.dir = direction;
    auto order = std::make_shared<act::still_t>();
    order->serial = player.serial;
    order->dir = direction;
    orders.push_back(std::move(order));
    return true;
  };
  play_turn(node, run_turn(player, still, held, false));
  end_turn(node, main_t::ACTION_KIND::still, input);
}

void strike_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input) {
  begin_turn(node);
  // The strike entry counts the show-log serial on itself.
  play_turn(node, strike_turn(player, held));
  end_turn(node, main_t::ACTION_KIND::strike, input);
}

void use_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                 use_context_t& use) {
  begin_turn(node);
  // The use entry counts the show-log serial on itself.
  play_turn(node, use_turn(player, held, use));
  end_turn(node, main_t::ACTION_KIND::use, input);
}

// The next step of a multi-step action: a turn without a player action;
// the input stays pending (no finish step), since the action goes on.
void follow_turn(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input, bool no_player) {
  begin_turn(node);
  ++show_log_serial;
  play_turn(node, run_turn(player, {}, held, no_player));
  node.last_action = {main_t::ACTION_KIND::follow, 0};
  input.input_ready = true;
  node.world.boost(kTurnBoost);
}

}  // namespace

void run_player_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                        const player_command_t& command) {
  switch (command.kind) {
    case player_command_t::KIND::move:
      move_turn(node, player, held, input, command.direction);
      break;
    case player_command_t::KIND::still:
      still_turn(node, player, held, input, command.direction);
      break;
    case player_command_t::KIND::strike:
      strike_command(node, player, held, input);
      break;
    case player_command_t::KIND::use:
      if (command.use) use_command(node, player, held, input, *command.use);
      break;
    case player_command_t::KIND::follow:
      follow_turn(node, player, held, input, command.no_player);
      break;
  }
}

}  // namespace ostrel::battle::logic
