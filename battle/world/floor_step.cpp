// The main node's step after the player moved: the floor objects on the
// areas the move crossed and the one it stopped on are collected, handled one
// per call (items picked up, traps and exits triggered, the rest only named),
// then the follow-up turn and the settle of the turn counters, then the
// autosave. The item rules it shares with the automatic pick-up of a unit's
// turn are battle/logic/pick_up.h.
#include <algorithm>
#include <cmath>

#include "base/log_print.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/pick_up.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/world/game_io.h"
#include "battle/world/lifecycle.h"
#include "battle/world/main_node.h"
#include "core/devices.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/passives.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

std::int32_t kind_of(const unit::object_t& object) { return object.data ? object.data->kind : 0; }

bool is_trap_kind(std::int32_t kind) { return kind >= 3 && kind <= 5; }

// The step-on text of a data kind (0: none).
std::int32_t step_on_text(std::int32_t kind) {
  if (kind == 3 || kind == 5) return 145;
  if (kind == 4) return 146;
  if (kind >= 6 && kind <= 11) return 143;
  return 0;
}

}  // namespace

void main_t::step_context_t::set_text(std::int32_t id, const unit::object_t& object, std::int32_t group) {
  messages.clear();
  add_text(id, object, group);
}

void main_t::step_context_t::add_text(std::int32_t id, const unit::object_t& object, std::int32_t group) {
  const std::int32_t count = data::text_t::instance().variant_count(group, id);
  for (std::int32_t variant = 0; variant < count; ++variant) {
    text_args_t text(id, variant, group);
    unit::object_name(text, object);
    messages.push_back(text.to_narrow());
  }
}

main_t::step_result main_t::pick_up_item(unit::litem_t& item, unit::player_unit_t& player, step_context_t& context) {
  step_result result;
  if (!logic::take_into_belongings(player, item.item, result.index)) return result;
  result.taken = true;
  Interface::interface_t& screen = *world.interface;
  screen.container()->push(screen.make_callback(item.serial));
  world.cell_index.erase_serial(item.serial);
  screen.container()->push(screen.sound("sb050"));
  context.set_text(15, item);
  return result;
}

namespace {

// Phase 0: the objects on the step's areas, farthest first, then by the
// larger data kind (a stable sort keeps the distance order among equals).
std::shared_ptr<main_t::lowers_t> collect_lowers(system_t& world, main_t& node) {
  const auto player = world.active_player();
  if (!player) {
    node.contacts.clear();
    return nullptr;
  }
  const std::int32_t cell = stratum::to_grid_no({player->area.x0, player->area.y0});
  if (cell != world.last_player_cell) {
    world.last_player_cell = cell;
    const stratum::rect_t here = player->area;
    std::erase_if(node.contacts, [&here](const auto& entry) {
      const stratum::rect_t& a = entry.first;
      return a.x0 == here.x0 && a.y0 == here.y0 && a.x1 == here.x1 && a.y1 == here.y1;
    });
    node.contacts.emplace_back(here, true);
  }
  struct found_t {
    std::shared_ptr<unit::lower_t> object;
    bool stop;
    float distance;
  };
  std::vector<found_t> working;
  for (const auto& [area, stop] : node.contacts) {
    std::vector<cell_index_t::object_ptr> objects;
    world.cell_index.collect_in_rect(area, objects);
    for (auto& object : objects)
      if (object) working.push_back({std::move(object), stop, 0.0f});
  }
  node.contacts.clear();
  if (working.empty()) return nullptr;
  const stratum::float_point_t centre = stratum::rect_centre(player->area);
  for (found_t& f : working) {
    const float dx = static_cast<float>(f.object->lt.x) - centre.x;
    const float dy = static_cast<float>(f.object->lt.y) - centre.y;
    f.distance = std::sqrt(dx * dx + dy * dy);
  }
  std::stable_sort(working.begin(), working.end(),
                   [](const found_t& a, const found_t& b) { return a.distance > b.distance; });
  working.erase(std::unique(working.begin(), working.end(),
                            [](const found_t& a, const found_t& b) {
                              return a.object == b.object && a.stop == b.stop;
                            }),
                working.end());
  std::stable_sort(working.begin(), working.end(), [](const found_t& a, const found_t& b) {
    return kind_of(*a.object) > kind_of(*b.object);
  });
  auto lowers = std::make_shared<main_t::lowers_t>();
  for (const found_t& f : working) lowers->entries.push_back({f.object, f.stop});
  if (lowers->entries.empty()) return nullptr;
  return lowers;
}

}  // namespace

void close_step_context(system_t& world, const main_t::step_context_t& context, const main_t::step_result& result) {
  Interface::interface_t& screen = *world.interface;
  Interface::handle_t after = result.node;
  for (const std::string& line : context.messages) {
    after = screen.push_after(after, screen.log(logic::show_log_serial, line));
  }
}

void main_t::run_floor_step(inputter::state_t& input) {
  ++logic::show_log_serial;
  const std::int32_t phase = step_state;
  if (phase >= 4) return;
  Interface::interface_t& screen = *world.interface;
  bool stay = false;
  switch (phase) {
    case 0:
      screen.refresh_markers();
      pending_lowers = collect_lowers(world, *this);
      break;
    case 1: {
      if (!pending_lowers) break;
      const auto player = world.active_player();
      if (!player) {
        pending_lowers.reset();
        break;
      }
      // The list is walked as a copy of its front: a trap's effect may
      // replace or drop the node's list meanwhile.
      auto lowers = pending_lowers;
      std::shared_ptr<unit::lower_t> object;
      bool stop = false;
      while (!lowers->entries.empty() && !object) {
        const lowers_t::entry_t entry = lowers->entries.front();
        lowers->entries.erase(lowers->entries.begin());
        auto candidate = entry.object.lock();
        if (!candidate || logic::passed_by(*candidate)) continue;
        const std::int32_t kind = kind_of(*candidate);
        if (world.frozen && is_trap_kind(kind) && kind != 3) continue;
        object = std::move(candidate);
        stop = entry.stop;
      }
      if (object) {
        stay = true;
        const std::int32_t kind = kind_of(*object);
        step_context_t context;
        if (const std::int32_t text = step_on_text(kind); text != 0) context.add_text(text, *object);
        step_result result;
        if (auto* item = dynamic_cast<unit::litem_t*>(object.get())) {
          if (stop && !logic::leave_items_held()) result = pick_up_item(*item, *player, context);
        } else if (auto* trap = dynamic_cast<unit::ltrap_t*>(object.get())) {
          if (stop || kind == 4 || kind == 5) result = trigger_floor_object(*trap, *player, context);
        }
        close_step_context(world, context, result);
        if (result.restart) {
          // The step collects afresh where the player now stands; the cell
          // handled last is not examined again, so traps cannot chain on it.
          lowers->entries.clear();
          pending_lowers.reset();
          step_state = 0;
          return;
        }
      }
      if (lowers->entries.empty() && pending_lowers == lowers) pending_lowers.reset();
      break;
    }
    case 2: {
      const auto player = world.active_player();
      if (!player) break;
      const bool held = take_held_flag(*player);
      // The player's extra actions are over: the rest of the turn runs.
      if (world.pc_turn > world.en_turn) {
        run_command(*player, input, {logic::player_command_t::KIND::follow, -1, nullptr, true});
        break;
      }
      recorded_turns[0] = world.pc_turn;
      recorded_turns[1] = world.en_turn;
      // What vanished units left on the screen is forgotten after a while.
      screen.age_residua();
      // The round is over: the units' memories are refreshed and the next
      // round's turn ends armed.
      if (const logic::orders_t orders = logic::after_move_pass(world); !orders.empty())
        act::run_orders_now(world.interface, orders);
      const std::int32_t state = logic::act_block_reason(*player);
      // The automatic action of a resting turn (passive 28).
      const bool automatic = player->rest_phase_now() != 0;
      if (automatic || player->passive_28_state() == 0) {
        const auto line = [&](std::int32_t id) {
          text_args_t text(id, 0);
          unit::colored_name(text, *player);
          screen.container()->push(screen.log(logic::show_log_serial, text.to_narrow()));
        };
        if (state == 3 || state == 5) line(160);
        if (state == 4 || state == 5) line(159);
      }
      // A player who cannot act, or whose turn acts by itself, lets the
      // turn pass.
      if (state != 0 || (automatic && !held))
        run_command(*player, input, {logic::player_command_t::KIND::follow, -1, nullptr, false});
      if (pending_lowers) break;
      if (!turns_recorded() && !is_busy()) break;
      ++step_state;
      autosave(false, true, false);
      screen.refresh_markers();
      break;
    }
    case 3:
      autosave(false, true, false);
      screen.refresh_markers();
      break;
    default:
      break;
  }
  if (!stay) ++step_state;
}

}  // namespace ostrel::battle
