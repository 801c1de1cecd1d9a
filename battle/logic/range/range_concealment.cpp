/*
 * Decides from turn and distance whether a unit's actor should be hidden, and queues the orders or
 * sub-orders that carry it out. update_visibility asks concealment_change and passes the answer to
 * the push functions. These keep two pieces of state in step with what they queue:
 * unit.conceal_token, which exists while the unit is concealed, and the hidden flag of its AI
 * record.
 */
#include "battle/logic/range/range_concealment.h"

#include <memory>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/board/main_queries.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/order_makers.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "interface/implement.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t reveal_distance = 4;
constexpr double flash_seconds = 0.1;

// Aimed at the acting unit's actors when one is given, else at the unit.
void aim(act::toppable_t& order, const unit::unit_t& unit, unit::unit_t* user, bool sync_without_user) {
  target_order(order, user, unit);
  order.chain = false;
  // sync_without_user counts only when there is no acting unit; with one, sync is off.
  order.sync = user ? false : sync_without_user;
}

// Makes the unit's conceal token; false when it already held one.
bool make_conceal_token(unit::npc_unit_t& unit) {
  // The flag is set even when a token exists. The false result then tells the caller to queue
  // nothing, so one concealment gives one hide.
  unit.get_ai().hidden = true;
  if (unit.conceal_token) return false;
  unit.conceal_token = std::make_shared<std::int32_t>(0);
  return true;
}

}  // namespace

std::int32_t concealment_change(unit::npc_unit_t& unit, bool force) {
  if (!unit.hidable || !unit.system) return conceal_keep;
  system_t& world = *unit.system;
  ai_t& ai = unit.get_ai();
  if (unit.reveal_pending || world.turn_number <= 1 || player_idle(world)) {
    // The pending mark is used up by this check even if the player turns out to be too far away.
    unit.reveal_pending = false;
    const auto player = world.active_player();
    if (player && area_distance(unit.area, player->area) <= reveal_distance) {
      ai.visibility_turn = world.turn_number;
      return conceal_reveal;
    }
  }
  // A unit seen on turn 10 is kept on turn 11 (11 < 11 fails) and hidden on turn 12. A reveal
  // found above returns first, so it outranks force.
  if (force || ai.visibility_turn + 1 < world.turn_number) return conceal_hide;
  return conceal_keep;
}

void push_hide_unit_order(unit::npc_unit_t& unit, orders_t& orders, unit::unit_t* user) {
  if (!make_conceal_token(unit)) return;
  auto hide = std::make_shared<act::hide_t>();
  aim(*hide, unit, user, false);
  hide->target = unit.serial;
  hide->token = unit.conceal_token;
  hide->flag1 = user && unit.system && unit.system->interface && unit.system->interface->is_actor_busy(unit.serial);
  orders.push_back(std::move(hide));
}

void push_show_unit(unit::npc_unit_t& unit, orders_t& orders, bool with_show, unit::unit_t* user) {
  if (unit.conceal_token) {
    std::shared_ptr<void> conceal = std::move(unit.conceal_token);
    unit.conceal_token.reset();
    // Built first but queued last: with a flash, the show and the release of its token come before
    // the conceal token is dropped.
    auto discard = std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{std::move(conceal)});
    if (with_show) {
      // The flash: the actor shows while the second token lives, 0.1 s.
      auto flash = std::make_shared<std::int32_t>(0);
      auto show = std::make_shared<act::show_t>();
      aim(*show, unit, nullptr, true);
      show->target = unit.serial;
      show->token = flash;
      show->flag1 = true;
      show->flag2 = false;
      show->mode = 1;
      orders.push_back(std::move(show));
      // This order is given its own share of the flash token, since the local one ends with the
      // function.
      auto release = std::make_shared<act::waited_discard_t>(std::vector<std::shared_ptr<void>>{flash}, flash_seconds);
      aim(*release, unit, nullptr, true);
      orders.push_back(std::move(release));
      aim(*discard, unit, nullptr, true);
    } else {
      aim(*discard, unit, user, true);
    }
    orders.push_back(std::move(discard));
  }
  // Cleared also when there was no token, so the flag cannot stay set after a show.
  unit.get_ai().hidden = false;
}

void push_hide_unit_so(unit::npc_unit_t& unit, act::action_t& order) {
  if (!make_conceal_token(unit)) return;
  auto hides = std::make_unique<act::hides_so<7>>();
  hides->entries.push_back({unit.serial, unit.conceal_token});
  hides->flag1 = false;
  hides->flag2 = false;
  hides->mode = 2;
  order.suborders.push_back(std::move(hides));
}

void push_show_unit_so(unit::npc_unit_t& unit, act::action_t& order, bool with_show) {
  if (unit.conceal_token) {
    if (with_show) {
      auto flash = std::make_shared<std::int32_t>(0);
      auto shows = std::make_unique<act::shows_so<3>>();
      shows->entries.push_back({unit.serial, flash});
      shows->flag1 = true;
      shows->flag2 = false;
      shows->mode = 1;
      order.suborders.push_back(std::move(shows));
      order.suborders.push_back(std::make_unique<act::discard_object_t>(6, std::move(flash)));
    }
    // Added after the flash entries, the same sequence as in push_show_unit.
    order.suborders.push_back(std::make_unique<act::discard_object_t>(3, std::move(unit.conceal_token)));
    unit.conceal_token.reset();
  }
  unit.get_ai().hidden = false;
}

namespace {

// The unit's hug holder (when alive), then the unit.
std::vector<std::shared_ptr<unit::unit_t>> with_holder(unit::unit_t& unit) {
  std::vector<std::shared_ptr<unit::unit_t>> list;
  if (auto holder = unit::lock_holder(unit.hug)) list.push_back(std::move(holder));
  // shared_from_this needs the unit to be owned by a shared_ptr already.
  list.push_back(std::static_pointer_cast<unit::unit_t>(unit.shared_from_this()));
  return list;
}

}  // namespace

// The hidable flag is not asked here or in conceal_unit; a unit that is not an npc_unit_t is
// skipped.
void reveal_unit(orders_t& orders, unit::unit_t& unit) {
  for (const auto& u : with_holder(unit))
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(u.get())) push_show_unit(*npc, orders, false, nullptr);
}

void conceal_unit(orders_t& orders, unit::unit_t& unit) {
  for (const auto& u : with_holder(unit))
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(u.get())) push_hide_unit_order(*npc, orders, nullptr);
}

void update_visibility(unit::npc_unit_t& unit, orders_t& orders, const unit::visibility_context_t& context) {
  if (!unit.hidable) return;
  // The unit enters the watch list whatever the decision turns out to be, including when nothing
  // is queued.
  unit.watch();
  const std::int32_t decision = concealment_change(unit, false);
  if (decision == conceal_reveal) {
    push_show_unit(unit, orders, context.kind == 1, context.user);
  } else if (decision == conceal_hide) {
    push_hide_unit_order(unit, orders, context.user);
  }
}

void update_visibility_hide(unit::npc_unit_t& unit, orders_t& orders) {
  update_visibility(unit, orders, unit::visibility_context_t{});
}

}  // namespace ostrel::battle::logic
