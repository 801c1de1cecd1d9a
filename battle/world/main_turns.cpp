// The main node's player commands as turns: the action request of the
// battle input and the node's way into the turn code (the turn rules'
// run_command, the door the AI's units take too), and the small operations
// the node's input, floor step and debug commands share.
#include <cmath>

#include "base/clock.h"
#include "battle/act/log_order.h"
#include "battle/btSystem.h"
#include "battle/logic/log_serial.h"
#include "battle/logic/unit_memory.h"
#include "battle/logic/usability.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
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
  logic::run_player_command(*this, player, take_held_flag(player), input, command);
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
