/*
 * Brings a saved pending arrival onto the floor as a valet and takes fallen valets and enemies off
 * it. An arrival runs from the saved record through the shuffled roster to the first valet that
 * can be made, and a failed try leaves the order list untouched. Both falls share one sequence
 * that sets hp to zero and removes the unit from the world before the later orders about it are
 * built. Holds and summon effects end by stripping a condition's entries from a passive map.
 */
#include "battle/logic/roster/valet_arrival.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/range/range_concealment.h"
#include "battle/logic/roster/defeat.h"
#include "battle/logic/roster/summons.h"
#include "battle/logic/roster/unit_change_orders.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/unit/hug.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/passives.h"
#include "data/text_args.h"
#include "data/valets.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t valet_fell_text = 289;
constexpr std::int32_t enemy_fell_text = 290;
// The flash of a unit taken off the floor.
constexpr std::int32_t fall_flash = 31;
// The flash of a valet arriving, and how long its summoned condition lasts.
constexpr std::int32_t arrival_flash = 35;
constexpr std::int32_t summoned_duration = 0x7fff;
// The arrival line names the kind that called.
constexpr std::int32_t arrival_mode = 2;

// A unit row's "may not be called" bit (bit 2 of its byte 0x49).
bool not_callable(const info::unitinf_t& row) { return ((row.flags72 >> 8) & 0x04u) != 0; }

// An active valet's record, made when missing, its level held under the cap
// of kind 2 and, with an active player, brought to the player's level within
// the valet maximum.
void settle_active_valet(system_t& world, std::int32_t id) {
  data::valet_record_t* record = data::create_valet_record(id, std::numeric_limits<std::int32_t>::max()).record;
  // Without a record there is no level to settle; valet_step still goes on to try the valet.
  if (!record) return;
  std::int32_t level = std::min(record->levels.level, info::level_cap(2));
  // The player's level replaces the record's rather than limiting it: with the player at 12 and
  // both caps higher, a record at 30 drops to 12 and one at 5 rises to 12.
  if (const auto player = world.active_player())
    level = std::min({player->level(), data::valet_max_level(), info::level_cap(2)});
  // Applied after the caps, so the level is at least 1 even when a cap is lower.
  level = std::max(level, 1);
  if (level != record->levels.level) data::set_valet_level(*record, level, false);
}

// Steps shared by both falls: the unit leaves the world's list, shows once
// more, is named in the log and flashes.
void leave_floor(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                 const unit_scope_t* scope, std::int32_t message) {
  unit.set_hp(0.0, false);
  // The erase drops the world's own reference while the unit is still read below, so the caller
  // must keep the unit alive through the call.
  world.units.erase(static_cast<std::int32_t>(unit.serial));
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) push_show_unit(*npc, orders, false, nullptr);
  text_args_t args(message, 0);
  unit::colored_name(args, unit);
  act::log_t& log = make_plain_log_order(orders, basic_string_t(args.to_narrow()));
  // A scope that is given but empty lists no serials and does not fall back to the fallen unit;
  // only a null scope does.
  if (scope) {
    for (const unit::unit_t* u : *scope)
      if (u) log.units.push_back(u->serial);
  } else {
    log.unit = unit.serial;
  }
  auto flash = std::make_shared<act::singly_od>();
  flash->unit = focus.serial;
  flash->sync_mode = 0x100;
  flash->singly = fall_flash;
  flash->serial = unit.serial;
  // The area comes from the unit object itself, so it can still be read after the erase.
  flash->from = unit.area;
  flash->to = unit.area;
  orders.push_back(std::move(flash));
}

}  // namespace

std::shared_ptr<unit::unit_t> bring_valet(system_t& world, order_list_t& orders, std::int32_t id,
                                          const data::dungeon_extra_t& pending) {
  // The null rectangle makes the player's area the anchor, so an active player is needed here.
  const summoned_t made = create_summoned_unit(world, id, pending.value2, nullptr, {pending.x, pending.y}, pending.value1);
  // Returns before any order is appended, which lets valet_step try the next id with a clean list.
  if (!made.unit) return nullptr;
  unit::unit_t& u = *made.unit;
  orders.push_back(std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{made.unit}));
  auto flash = std::make_shared<act::singly_od>();
  flash->singly = arrival_flash;
  flash->serial = u.serial;
  flash->from = u.area;
  flash->to = u.area;
  orders.push_back(std::move(flash));
  auto cockpit = std::make_shared<act::add_valet_cockpit_t>();
  fill_valet_cockpit(*cockpit, u);
  orders.push_back(std::move(cockpit));
  // Mode 2 names the kind in value1 even when it is 0 or 1, which mode 1 would leave out.
  make_plain_log_order(orders, summon_log_text(u, arrival_mode, pending.value1));
  return made.unit;
}

// Asking for the roster moves the stored summon engine on, even when nobody arrives. The kind that
// called, value1, is left out of the candidates.
std::shared_ptr<unit::unit_t> valet_step(system_t& world, order_list_t& orders, const data::dungeon_extra_t& pending) {
  auto& units = fld_t<info::unitinf_t>::instance();
  for (const auto& [id, active] : valet_roster(pending.members, pending.value1)) {
    if (active) {
      // The record and level changes stay in place even if bring_valet then fails for this id.
      settle_active_valet(world, id);
    } else if (const info::unitinf_t* row = units.find(id); row && not_callable(*row)) {
      continue;
    }
    const auto arrived = bring_valet(world, orders, id, pending);
    if (!arrived) continue;
    // If the condition has no row, the valet still arrives, just without the modifier.
    if (const info::conditioninf_t* row = fld_t<info::conditioninf_t>::instance().find(summoned_condition))
      arrived->insert_modifier(*row, summoned_duration);
    return arrived;
  }
  return nullptr;
}

std::shared_ptr<unit::unit_t> take_pending_valet(system_t& world, order_list_t& orders) {
  // Looked at through the read access first, so the record is opened for update only when an
  // arrival is waiting.
  if (!data::dungeon_section().get().extra) return nullptr;
  auto& record = data::dungeon_section().get_for_update();
  // Moved out before the step, so the arrival is used up even when nobody comes, while the local
  // pointer keeps its data alive for the step.
  const std::unique_ptr<data::dungeon_extra_t> pending = std::move(record.extra);
  return valet_step(world, orders, *pending);
}

void play_pending_valet(system_t& world) {
  order_list_t orders;
  take_pending_valet(world, orders);
  // The list is empty when no valet could be made, and then nothing is played.
  if (!orders.empty()) act::run_orders_now(world.interface, orders);
}

namespace {

// The passive kinds of the map, each once, in order.
std::vector<std::int32_t> passive_kinds(const data::passive_map_t& map) {
  std::vector<std::int32_t> kinds;
  // Only neighbours are compared, so this relies on the map keeping equal kinds together: 112,
  // 112, 134 gives 112, 134.
  for (const auto& [kind, entry] : map)
    if (kinds.empty() || kinds.back() != static_cast<std::int32_t>(kind)) kinds.push_back(static_cast<std::int32_t>(kind));
  return kinds;
}

}  // namespace

strip_result_t strip_condition(unit::unit_t& unit, std::int32_t condition_id) {
  strip_result_t result;
  const data::passive_map_ptr map = unit.passives();
  // A unit without a map yields removed false and two empty lists.
  if (!map) return result;
  result.before = passive_kinds(*map);
  for (auto it = map->begin(); it != map->end();) {
    const std::int32_t owner = it->second.first.owner_id;
    // Entries without an owner go with whichever condition is stripped, so removed can be true
    // although the condition owned nothing. Owners 0, hold_condition and 5, stripped of
    // hold_condition, leave only 5.
    if (owner == condition_id || owner == 0) {
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = map->erase(it);
      result.removed = true;
    } else {
      ++it;
    }
  }
  if (result.removed) unit.free_caches();
  result.after = passive_kinds(*map);
  return result;
}

// The entries go from the holder's map, not from u's. With a null order the strip still happens,
// but no change is written down.
void release_hold(act::action_t* order, unit::unit_t& u, std::int32_t option) {
  if (!u.hug.engaged()) return;
  std::shared_ptr<unit::unit_t> holder = unit::lock_holder(u.hug);
  if (!holder) holder = unit::hug_t::lock_first(u.hug.lock());
  if (!holder) return;
  const strip_result_t stripped = strip_condition(*holder, hold_condition);
  if (stripped.removed && order) push_unit_change(*order, *holder, stripped.before, stripped.after, {}, option);
}

void release_summon_passives(unit::unit_t& unit) {
  // Passive 134 is only the test; the strip goes by owner, so other kinds the summoned condition
  // gave are removed too.
  if (unit.has_passive(134)) strip_condition(unit, summoned_condition);
}

bool valet_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope) {
  // Done first, so the orders built below already find the unit without its summon passives.
  release_summon_passives(unit);
  leave_floor(world, orders, focus, unit, scope, valet_fell_text);
  push_dead_to_hide(orders, unit, fall_death_kind);
  push_dark_show(world, orders, scope, false);
  return true;
}

bool enemy_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope) {
  leave_floor(world, orders, focus, unit, scope, enemy_fell_text);
  // By now the unit has zero hp and is gone from world.units, so the defeat orders must work from
  // the reference passed in.
  push_defeat_orders(world, orders, &unit, unit, fall_death_kind, scope, fall_death_kind, true);
  push_dark_show(world, orders, scope, false);
  return true;
}

// Collects first and fells afterwards, because each fall erases from world.units, which must not
// happen while iterating it. The collected pointers also keep the enemies alive through their
// falls.
order_list_t defeat_all(system_t& world) {
  std::vector<std::shared_ptr<unit::unit_t>> enemies;
  for (const auto& [serial, object] : world.units) {
    auto u = std::dynamic_pointer_cast<unit::unit_t>(object);
    // A type of 0x100 qualifies and 0x300 does not, since bit 9 is set; hp of 0.5 counts as
    // already down.
    if (u && is_hostile(*u) && (u->type & 0x200u) == 0 && u->hp() >= 1.0) enemies.push_back(std::move(u));
  }
  order_list_t orders;
  for (const auto& u : enemies) enemy_fallen(world, orders, *u, *u, nullptr);
  return orders;
}

void valets_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, const std::vector<unit::unit_t*>& units,
                   const unit_scope_t* scope) {
  for (unit::unit_t* u : units) {
    if (!u) continue;
    const auto held = u->hug.lock();
    if (u->hug.hug || (held && unit::hug_t::lock_first(held))) {
      // Strips the valet's own map, unlike release_hold, which strips the holder's. The change
      // orders therefore stand ahead of the fall's orders in the list.
      const strip_result_t strip = strip_condition(*u, hold_condition);
      if (strip.removed) push_unit_change_orders(orders, *u, strip.before, strip.after);
    }
    valet_fallen(world, orders, focus, *u, scope);
  }
}

}  // namespace ostrel::battle::logic
