/*
 * Takes fallen units off the floor and appends the orders that show it. Both kinds of fall run
 * through leave_floor, which zeroes the HP, removes the unit from the world and queues the log
 * line and flash; a valet then gets a hide order and an enemy the defeat orders. Conditions are
 * stripped before a valet leaves, so the orders built afterwards see it without them.
 */
#include "battle/logic/valet_arrival.h"

#include <memory>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "battle/logic/rules.h"
#include "battle/logic/use_orders.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "data/passives.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t valet_fell_text = 289;
constexpr std::int32_t enemy_fell_text = 290;
// The flash of a unit taken off the floor.
constexpr std::int32_t fall_flash = 31;
constexpr std::int32_t fall_death_kind = 3;

// Steps shared by both falls: the unit leaves the world's list, shows once
// more, is named in the log and flashes.
void leave_floor(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                 const unit_scope_t* scope, std::int32_t message) {
  unit.set_hp(0.0, false);
  // The unit is still used after this, so the caller must make sure that something besides the
  // world's list owns it.
  world.units.erase(static_cast<std::int32_t>(unit.serial));
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) world.rules.ranges->push_show_unit(*npc, orders, false, nullptr);
  text_args_t args(message, 0);
  unit::colored_name(args, unit);
  act::log_t& log = make_plain_log_order(orders, basic_string_t(args.to_narrow()));
  // A given scope replaces the fallen unit in the log order: only the scope's non-null units are
  // listed.
  if (scope) {
    for (const unit::unit_t* u : *scope)
      if (u) log.units.push_back(u->serial);
  } else {
    log.unit = unit.serial;
  }
  // The flash is addressed to the focus unit but carries the fallen unit's serial. It starts and
  // ends on the same area, so it does not travel.
  auto flash = std::make_shared<act::singly_od>();
  flash->unit = focus.serial;
  flash->sync_mode = 0x100;
  flash->singly = fall_flash;
  flash->serial = unit.serial;
  flash->from = unit.area;
  flash->to = unit.area;
  orders.push_back(std::move(flash));
}

}  // namespace

strip_result_t strip_condition(unit::unit_t& unit, std::int32_t condition_id) {
  strip_result_t result;
  const data::passive_map_ptr map = unit.passives();
  if (!map) return result;
  // Records every kind before anything is removed. Comparing with the last entry alone is enough
  // because equal kinds lie next to each other in the map: 5, 5, 9 becomes 5, 9.
  for (const auto& [kind, entry] : *map)
    if (result.before.empty() || result.before.back() != static_cast<std::int32_t>(kind))
      result.before.push_back(static_cast<std::int32_t>(kind));
  for (auto it = map->begin(); it != map->end();) {
    const std::int32_t owner = it->second.first.owner_id;
    if (owner == condition_id || owner == 0) {
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = map->erase(it);
      result.removed = true;
    } else {
      ++it;
    }
  }
  // The unit's caches are dropped only when an entry went.
  if (result.removed) unit.free_caches();
  return result;
}

void release_summon_passives(unit::unit_t& unit) {
  // The test matters because strip_condition also removes entries without an owner; without it, a
  // valet that was not summoned would lose those.
  if (unit.has_passive(134)) strip_condition(unit, summoned_condition);
}

bool valet_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope) {
  release_summon_passives(unit);
  leave_floor(world, orders, focus, unit, scope, valet_fell_text);
  push_dead_to_hide(orders, unit, fall_death_kind);
  return true;
}

// Nothing is stripped from an enemy. The unit is passed to the defeat orders twice, by pointer and
// by reference.
bool enemy_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope) {
  leave_floor(world, orders, focus, unit, scope, enemy_fell_text);
  push_defeat_orders(world, orders, &unit, unit, fall_death_kind, scope, fall_death_kind, true);
  return true;
}

void valets_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, const std::vector<unit::unit_t*>& units,
                   const unit_scope_t* scope) {
  for (unit::unit_t* u : units) {
    if (!u) continue;
    // The locked pointer keeps the other side of the hold alive until this valet has been dealt
    // with.
    const auto held = u->hug.lock();
    if (u->hug.hug || (held && unit::hug_t::lock_first(held))) {
      const strip_result_t strip = strip_condition(*u, hold_condition);
      // The change order has to be queued before valet_fallen adds the fall, so the hold is seen
      // to end first. It receives the kinds from before the strip, and is left out when nothing
      // was removed.
      if (strip.removed) push_unit_change(orders, *u, strip.before, 0);
    }
    valet_fallen(world, orders, focus, *u, scope);
  }
}

}  // namespace ostrel::battle::logic
