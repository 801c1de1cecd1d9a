/*
 * Turns a change in a unit's condition list into orders appended to a turn's order list.
 * push_unit_change_orders wraps the list, the unit and an optional scope in unit_change_orders_t
 * and hands apply_unit_change a set of callbacks that lead to its methods. The scope decides which
 * units an order is aimed at, while the order's own target field names the unit that changed or
 * moved. emit_condition_change is the entry for a hold that ends: it builds the two id lists and
 * passes them on.
 */
#include "battle/logic/roster/unit_change_orders.h"

#include <algorithm>
#include <iterator>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/sides.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "data/conditions.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t condition_held = 0x24000007;

// Only the corner x0, y0 of the area counts, so a unit covering several cells is placed by that
// one.
stratum::grid_no own_cell(const unit::unit_t& unit) { return stratum::to_grid_no({unit.area.x0, unit.area.y0}); }

// Aims an order of the list at the scope's units, or at the unit alone.
void aim_order(act::toppable_t& order, const unit::unit_t& unit, const std::vector<unit::unit_t*>* scope) {
  // This runs with or without a scope; a scope then replaces only the unit list. Null entries are
  // skipped, so a scope of nothing but nulls leaves that list empty and does not fall back to the
  // unit.
  target_order(order, nullptr, unit);
  if (!scope) return;
  order.units.clear();
  for (const unit::unit_t* u : *scope)
    if (u) order.units.push_back(u->serial);
}

// The same choice as in aim_order, for log orders, which take their serials when they are made.
std::vector<std::uint32_t> scope_serials(const unit::unit_t& unit, const std::vector<unit::unit_t*>* scope) {
  if (!scope) return {unit.serial};
  std::vector<std::uint32_t> serials;
  for (const unit::unit_t* u : *scope)
    if (u) serials.push_back(u->serial);
  return serials;
}

}  // namespace

void unit_change_orders_t::level_change(const info::level_result_t&, const basic_string_t& text) const {
  if (!text.empty()) orders.push_back(make_log_order(scope_serials(*unit, scope), text, 0.0));
}

// The party bit is tested first, so a unit that has it does not reach the enemy rule. The answer
// goes back to apply_unit_change through the skip_test callback.
bool unit_change_orders_t::fallen() const {
  if (has_party_bit_1(*unit)) return valet_fallen(world, orders, *unit, *unit, scope);
  if (is_hostile(*unit)) return enemy_fallen(world, orders, *unit, *unit, scope);
  return false;
}

// Carries the same rate as the size aura in footer; the aura kind and the flag tell the two orders
// apart.
void unit_change_orders_t::aura(bool flag) const {
  auto aura = std::make_shared<act::change_aura_t>();
  aim_order(*aura, *unit, scope);
  aura->target = unit->serial;
  aura->aura = contact_aura;
  aura->aura_value = unit->passive_rate_119();
  aura->aura_flag = flag;
  orders.push_back(std::move(aura));
}

void unit_change_orders_t::moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const {
  if (!moved_unit) return;
  if (!is_player(*moved_unit)) {
    const stratum::grid_no cell = own_cell(*moved_unit);
    // The cell is given as both start and end, so the bookkeeping runs for a unit that stays where
    // it is. The player is left out here and has player_moved instead.
    npc_moved_after_step(world, orders, *moved_unit, cell, cell);
  }
  if (!flag) return;
  // Place and direction are read after the bookkeeping above. Without a scope the order is aimed
  // at moved_unit, which may be another unit than the one whose conditions changed.
  auto end = std::make_shared<act::end_hug_t>();
  aim_order(*end, *moved_unit, scope);
  end->target = moved_unit->serial;
  end->x = moved_unit->area.x0;
  end->y = moved_unit->area.y0;
  end->dir = moved_unit->dir;
  orders.push_back(std::move(end));
}

void unit_change_orders_t::footer(const changed_look_t& look, const act::footer_value_t& footer) const {
  auto hp = std::make_shared<act::change_hp_t>();
  aim_order(*hp, *unit, scope);
  hp->target = unit->serial;
  // These are the unit's values at the time of the call, not a difference, so the HP must be up to
  // date before footer runs.
  hp->hp.after = unit->hp();
  hp->hp.max = unit->max_hp();
  hp->hp.danger = unit->in_danger() ? 1 : 0;
  hp->area = unit->area;
  // Two separate bits: a party byte of 3 sets both flags, 2 sets only is_valet, 0 sets neither.
  hp->is_player = (party_byte(*unit) & 0x01u) != 0;
  hp->is_valet = (party_byte(*unit) & 0x02u) != 0;
  orders.push_back(std::move(hp));
  auto modify = std::make_shared<act::modify_actor_t>();
  aim_order(*modify, *unit, scope);
  modify->target = unit->serial;
  fill_changed_look(*modify, *unit, look, footer);
  // quiet and force are set after fill_changed_look, so these values hold whatever it wrote.
  modify->quiet = look.disguise_shown;
  // Shown to the scope's units, the change waits while the actor is busy.
  modify->force = scope == nullptr;
  orders.push_back(std::move(modify));
  auto aura = std::make_shared<act::change_aura_t>();
  aim_order(*aura, *unit, scope);
  aura->target = unit->serial;
  aura->aura = size_aura;
  aura->aura_value = unit->passive_rate_119();
  aura->aura_flag = look.scaled;
  orders.push_back(std::move(aura));
}

// A unit that is not a player adds nothing. The scope runs from the player's cell to the same
// cell, and the flag plays no part.
void unit_change_orders_t::player_moved(bool) const {
  auto* player = dynamic_cast<unit::player_unit_t*>(unit.get());
  if (!player) return;
  const stratum::grid_no cell = own_cell(*player);
  run_scoped(world, orders, *player, cell, cell, false, true);
}

void unit_change_orders_t::log(const basic_string_t& text, std::int32_t, bool) const {
  if (!text.empty()) orders.push_back(make_log_order(scope_serials(*unit, scope), text, 0.0));
}

void push_unit_change_orders(orders_t& orders, unit::unit_t& unit, const condition_ids_t& before,
                             const condition_ids_t& after, const silent_ids_t& silent, unit::unit_t* acting) {
  // Without a system there is no world to act on, so nothing is appended. Past this point the unit
  // must be owned by a shared_ptr, or shared_from_this throws.
  if (!unit.system) return;
  const auto shared = std::static_pointer_cast<unit::unit_t>(unit.shared_from_this());
  // With no acting unit this holds a single null, so its address is passed on only when `acting`
  // is set; otherwise the orders would be aimed at nobody.
  const std::vector<unit::unit_t*> scope{acting};
  const unit_change_orders_t as_orders{*unit.system, orders, shared, acting ? &scope : nullptr};
  // The callbacks capture as_orders by reference, and it points at the local scope, so they must
  // not be kept or called after this function returns.
  unit_change_callbacks_t callbacks;
  callbacks.log = [&as_orders](const std::string& text, CL_TIMING, bool flag) {
    as_orders.log(basic_string_t(std::string_view(text)), 0, flag);
  };
  callbacks.footer = [&as_orders](const changed_look_t& look, const act::footer_value_t& footer) {
    as_orders.footer(look, footer);
  };
  callbacks.sight = [&as_orders](bool flag) { as_orders.player_moved(flag); };
  callbacks.hug = [&as_orders](const std::shared_ptr<unit::unit_t>& other, bool released) {
    as_orders.moved(other, released);
  };
  callbacks.contact = [&as_orders](bool on) { as_orders.aura(on); };
  callbacks.skip_test = [&as_orders] { return as_orders.fallen(); };
  callbacks.level = [&as_orders](const info::level_result_t& result, const std::string& text) {
    as_orders.level_change(result, basic_string_t(std::string_view(text)));
  };
  apply_unit_change(unit, before, after, silent, 0, callbacks);
}

void emit_condition_change(order_list_t& orders, unit::unit_t& unit) {
  if (!unit.find_condition(condition_held)) return;
  // The hold is shown as ending: the lists before and after its end.
  condition_ids_t before;
  if (const data::condition_list_t* list = unit.conditions())
    for (const auto& [kind, entry] : *list) before.push_back(entry.id);
  // The list is walked in its own order, so the ids are sorted here, and copy_if keeps that order.
  // With ids 5 and 0x24000007, before is {5, 0x24000007} and after is {5}.
  std::sort(before.begin(), before.end());
  condition_ids_t after;
  std::copy_if(before.begin(), before.end(), std::back_inserter(after),
               [](std::int32_t id) { return id != condition_held; });
  // No silent ids and no acting unit are given, so the orders are aimed at the unit itself.
  push_unit_change_orders(orders, unit, before, after);
}

}  // namespace ostrel::battle::logic
