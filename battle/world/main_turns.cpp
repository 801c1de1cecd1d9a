// The main node's player commands as turns: the action request of the
// battle input and the node's one way into the turn code (run_command, which
// carries a command of the player through the turn sequencer), and the small
// operations the node's input, floor step and debug commands share.
#include <cmath>

#include "base/clock.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/turn/player_command.h"
#include "battle/logic/turn/turn_sequencer.h"
#include "battle/logic/use/use_entries.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/lifecycle.h"
#include "battle/world/main_node.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/valets.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// A player under this condition is told why it cannot move.
constexpr std::int32_t kConditionRooted = 0x24000007;
constexpr std::int32_t kTextCannotMove = 188;
constexpr std::int32_t kTextRooted = 189;
constexpr std::int32_t kDebugValetLevel = 99;

// The ids a move and a still turn leave as the player's last use.
constexpr std::int32_t kMoveUseId = 0x10000081;
constexpr std::int32_t kStillUseId = 0x10000082;
// How long the core keeps advancing after a turn.
constexpr double kTurnBoost = 0.1;

void record_last_use(unit::player_unit_t& player, std::int32_t id) {
  logic::pc_t& pc = player.get_pc();
  pc.use_flag = false;
  pc.use_record = nullptr;
  pc.use_id = id;
}

// What every command does around the sequencer: a new use first; afterwards
// the save marked pending, the orders played at once and the core kept
// advancing.
void begin_turn(main_t& node) {
  node.key_latch = false;
  logic::clear_use_lists(node.world);
}

void play_turn(main_t& node, const logic::orders_t& orders) {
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
  ++logic::show_log_serial;
  const logic::player_action_t step = [&player, direction](logic::orders_t& orders, std::shared_ptr<act::action_t>&,
                                                            logic::FLICK_WEAPON&) {
    record_last_use(player, kMoveUseId);
    player.dir = direction;
    if (!logic::can_step_dir(player, direction, 1)) return false;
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
  play_turn(node, logic::run_turn(player, step, held, false));
  // What lies where the player arrived is handled by the floor step after
  // the turn (which adds the area stood on itself).
  end_turn(node, main_t::ACTION_KIND::move, input);
}

void still_turn(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                std::int32_t direction) {
  begin_turn(node);
  ++logic::show_log_serial;
  const logic::player_action_t still = [&player, direction](logic::orders_t& orders, std::shared_ptr<act::action_t>&,
                                                     logic::FLICK_WEAPON&) {
    record_last_use(player, kStillUseId);
    if (direction != -1) player.dir = direction;
    auto order = std::make_shared<act::still_t>();
    order->serial = player.serial;
    order->dir = direction;
    orders.push_back(std::move(order));
    return true;
  };
  play_turn(node, logic::run_turn(player, still, held, false));
  end_turn(node, main_t::ACTION_KIND::still, input);
}

void strike_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input) {
  begin_turn(node);
  // The strike entry counts the show-log serial on itself.
  play_turn(node, logic::strike_turn(player, held));
  end_turn(node, main_t::ACTION_KIND::strike, input);
}

void use_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                 logic::use_context_t& use) {
  begin_turn(node);
  // The use entry counts the show-log serial on itself.
  play_turn(node, logic::use_turn(player, held, use));
  end_turn(node, main_t::ACTION_KIND::use, input);
}

// The next step of a multi-step action: a turn without a player action;
// the input stays pending (no finish step), since the action goes on.
void follow_turn(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input, bool no_player) {
  begin_turn(node);
  ++logic::show_log_serial;
  play_turn(node, logic::run_turn(player, {}, held, no_player));
  node.last_action = {main_t::ACTION_KIND::follow, 0};
  input.input_ready = true;
  node.world.boost(kTurnBoost);
}

// One command of the player as one turn: the turn sequencer runs it (the AI's
// units think inside it through the world's rules), its orders play at once,
// and the node records the player's last action and, except after a follow
// step, consumes the input and checks the floor's end.
void run_player_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                        const logic::player_command_t& command) {
  switch (command.kind) {
    case logic::player_command_t::KIND::move:
      move_turn(node, player, held, input, command.direction);
      break;
    case logic::player_command_t::KIND::still:
      still_turn(node, player, held, input, command.direction);
      break;
    case logic::player_command_t::KIND::strike:
      strike_command(node, player, held, input);
      break;
    case logic::player_command_t::KIND::use:
      if (command.use) use_command(node, player, held, input, *command.use);
      break;
    case logic::player_command_t::KIND::follow:
      follow_turn(node, player, held, input, command.no_player);
      break;
  }
}

}  // namespace

bool take_held_flag(unit::player_unit_t& player) { return player.slow_phase_now(); }

void main_t::recent_press_t::record(std::uint16_t pressed) {
  value = pressed;
  time = GetTime();
}

std::uint16_t main_t::recent_press_t::take() {
  const std::uint16_t stored = value;
  value = 0;
  return GetTime() - time > latch_lifetime ? 0 : stored;
}

void main_t::finish_command(inputter::state_t& input, bool with_sound) {
  if (with_sound) sound::play_se("se001");
  input.input_ready = false;
  check_floor_end(input);
}

void main_t::run_command(unit::player_unit_t& player, inputter::state_t& input,
                         const logic::player_command_t& command) {
  run_player_command(*this, player, take_held_flag(player), input, command);
  // Every turn of the player is followed by the floor step from its start.
  step_state = 0;
}

bool main_t::action_request(inputter::state_t& input, const command_t& request) {
  key_latch = false;
  const auto player = world.active_player();
  if (!player) return false;
  switch (request.kind) {
    case 1: {
      if (!logic::can_move(*player)) {
        const std::int32_t id = player->find_condition(kConditionRooted) ? kTextRooted : kTextCannotMove;
        hold_window(world.interface->notice_msgbox(data::text_t::instance().find(0, id).c_str()));
        sound::play_se("se001");
        return false;
      }
      input_side.last_step_time = GetTime();
      input_side.stored_direction.reset();
      if (!world.movement_token) world.movement_token = std::make_shared<std::int32_t>(0);
      Interface::interface_t& screen = *world.interface;
      screen.container()->push(screen.hand_token(world.movement_token));
      run_command(*player, input, {logic::player_command_t::KIND::move, request.direction});
      break;
    }
    case 2:
      run_command(*player, input, {logic::player_command_t::KIND::still, request.direction});
      break;
    case 3:
      if (!logic::can_act(*player)) return false;
      run_command(*player, input, {logic::player_command_t::KIND::strike});
      break;
    default:
      return false;
  }
  command_accepted = true;
  return true;
}

std::vector<main_t::direction_entry_t>::const_iterator main_t::nearest_entry(
    const std::vector<direction_entry_t>& entries, stratum::point_t cell) {
  const auto distance = [cell](const direction_entry_t& entry) {
    const stratum::float_point_t centre = stratum::rect_centre(entry.second->area);
    const stratum::point_t offset = stratum::dir_offset(entry.first);
    const float dx = centre.x - static_cast<float>(cell.x + offset.x);
    const float dy = centre.y - static_cast<float>(cell.y + offset.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  auto best = entries.begin();
  if (best == entries.end()) return best;
  float best_distance = distance(*best);
  for (auto it = std::next(best); it != entries.end(); ++it) {
    const float d = distance(*it);
    if (d < best_distance) {
      best = it;
      best_distance = d;
    }
  }
  return best;
}

void main_t::remove_on_call(std::function<void()>& slot, std::weak_ptr<suicider::node_t> node) {
  slot = [node = std::move(node)] {
    if (const auto alive = node.lock()) alive->suicide();
  };
}

main_t::orders_t::iterator main_t::add_log_orders(const std::vector<basic_string_t>& texts, orders_t& orders,
                                                  orders_t::iterator at, const std::shared_ptr<log_hold_t>& hold) {
  for (const basic_string_t& text : texts) {
    if (hold) hold->has_log = true;
    auto order = std::make_shared<act::log_t>();
    order->group = logic::show_log_serial;
    order->text = text;
    order->subject = hold;
    at = std::next(orders.insert(at, std::move(order)));
  }
  return at;
}

// ---- the world's walk over its valets ----

void system_t::for_each_valet(const std::function<void(unit::unit_t& valet)>& operation) {
  const bool outermost = valet_walks == 0;
  ++valet_walks;
  struct lower_t {
    std::int32_t& walks;
    ~lower_t() { --walks; }
  } lower{valet_walks};
  for (auto it = valets_by_id.begin(); it != valets_by_id.end();) {
    if (const auto valet = it->second.lock()) {
      operation(*valet);
      ++it;
    } else if (outermost) {
      it = valets_by_id.erase(it);
    } else {
      ++it;
    }
  }
}

void raise_valet_level(system_t& world, unit::unit_t& valet) {
  const std::int32_t before = valet.level();
  const std::int32_t target = std::min(kDebugValetLevel, data::valet_max_level());
  if (before < target) valet.set_level(target);
  if (valet.level() != before && world.interface)
    world.interface->actor_container()->push(world.interface->make_valet_level_callback(valet.serial, valet.level()));
}

void heal_valet(system_t& world, unit::unit_t& valet) {
  valet.set_hp(valet.max_hp(), true);
  show_valet_hp(world, valet);
}

void show_valet_hp(system_t& world, unit::unit_t& valet) {
  if (world.interface)
    world.interface->actor_container()->push(world.interface->change_valet_hp(valet.serial, valet.hp(), valet.max_hp()));
}

}  // namespace ostrel::battle
