/*
 * Turns changes in what a viewer sees into presentation orders. The collecting functions decide
 * for each object whether it is seen and marked, and all of them go through record_sight_change,
 * which compares that with the object's hide token and fills the batch. The push functions then
 * drain the batch, as sub-orders of a running action or as standalone orders, so collecting comes
 * before pushing. Beside the batch, the world keeps the spotted and out-of-sight serials and a
 * weak spotted token; take_spotted_exclamation reads these to tell when newly met enemies have
 * finished appearing.
 */
#include "battle/logic/range/range_sight.h"

#include <algorithm>

#include "base/registry_store.h"
#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_reach.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

// On unless the player turned it off: the battle options show it on until
// the settings say otherwise.
bool exclamation_on() { return RegReadMainDword("BtlExclamation", 1) != 0; }

// Floor objects carry no side bytes: neither friendly nor hostile.
std::uint32_t side_word(const unit::object_t& o) {
  // The low byte of the type word is the friendly side and the next byte the hostile one: 0x0100
  // is hostile and not friendly, 0x0001 the reverse.
  const auto* u = dynamic_cast<const unit::unit_t*>(&o);
  return u ? u->type : 0u;
}
bool friendly(const unit::object_t& o) { return (side_word(o) & 0xFFu) != 0; }
bool hostile(const unit::object_t& o) { return ((side_word(o) >> 8) & 0xFFu) != 0; }
// Bit 2 of the row's flag byte 70 keeps a hostile unit out of the
// exclamation bookkeeping.
bool unnoticed_row(const unit::object_t& o) { return (row_field<std::uint8_t>(o.data, 70) & 0x04u) != 0; }
bool can_be_marked(const unit::object_t& o) { return o.is_visible(); }

// Without a floor model the result is -1. That cannot pass for a match in collect_sight_changes,
// which compares rooms only when the viewer's room is not -1.
std::int32_t room_of_object(const system_t& world, const unit::object_t& o) {
  return world.stratum.model ? world.stratum.model->room_of(stratum::to_grid_no(o.cell())) : -1;
}

bool in_sight_outside(const system_t&, const unit::unit_t& viewer, std::int32_t widen, const unit::object_t& o,
                      std::int32_t mode, bool with_floor) {
  if (const auto* u = dynamic_cast<const unit::unit_t*>(&o)) {
    // The hold flag makes a held unit count by its holder's area, so it comes into sight together
    // with its holder.
    if (unit_near_area(viewer, *u, widen, true)) return true;
  } else if (object_near_area(viewer, widen, o)) {
    return true;
  }
  return with_floor && is_revealed_by_floor(o, mode);
}

}  // namespace

bool take_spotted_exclamation(system_t& world) {
  // An expired token alone is not enough: an enemy hidden again is taken out of spotted_ids, so
  // the set may be empty by the time the token is released, and then nothing is raised.
  if (world.spotted_ids.empty() || !world.spotted_token.expired()) return false;
  world.spotted_ids.clear();
  world.out_of_sight_ids.clear();
  return true;
}

void forget_lost_sight(system_t& world) { world.out_of_sight_ids.clear(); }

std::int32_t floor_reveal_mode() {
  return (data::dungeon_section().get().knowledge_flags & 0x02u) ? 2 : 1;
}

// Passive 85 is asked before the mode, so it keeps an enemy unrevealed even in mode 2. Mode 0
// reveals just enemies whose row has kind 1, and only with the 0x02 knowledge flag;
// floor_reveal_mode never returns 0, so that case comes from a caller's own mode.
bool is_revealed_by_floor(const unit::object_t& object, std::int32_t mode) {
  const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&object);
  if (!enemy || mode == 1) return false;
  if (enemy->has_passive(85)) return false;
  if (mode == 2) return true;
  if (mode != 0) return false;
  return object.data && object.data->kind == 1 && (data::dungeon_section().get().knowledge_flags & 0x02u);
}

// The hide token is the object's remembered state: present means hidden, absent means shown. Calls
// that repeat the current state therefore queue no hide or show, though they still add the mark
// and flag the markers as changed.
void record_sight_change(sight_changes_t& batch, unit::object_t& object, bool visible, bool marked) {
  if (marked) batch.marked.insert(object.serial);
  batch.markers_changed = true;
  system_t* world = object.system;
  if (batch.exclamation < 0) batch.exclamation = exclamation_on() ? 1 : 0;
  const bool notices = world && batch.exclamation == 1 && hostile(object) && !unnoticed_row(object);
  if (!visible) {
    if (object.hide_token) return;
    object.hide_token = std::make_shared<std::int32_t>(0);
    batch.hidden.push_back({object.serial, object.hide_token});
    if (notices && dynamic_cast<const unit::unit_t*>(&object)) {
      world->out_of_sight_ids.insert(static_cast<std::int32_t>(object.serial));
      // An enemy hidden before its exclamation was raised no longer counts as newly spotted.
      world->spotted_ids.erase(static_cast<std::int32_t>(object.serial));
    }
    return;
  }
  if (!object.hide_token) return;
  // The token moves into the batch instead of being dropped here, so the actor stays hidden until
  // the discard order built from the batch releases it.
  batch.shown.push_back(std::move(object.hide_token));
  object.hide_token.reset();
  const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&object);
  if (!notices || !enemy) return;
  const auto serial = static_cast<std::int32_t>(object.serial);
  // Such an enemy is shown without counting as spotted, and its out-of-sight entry goes too, so
  // that no stale serial remains.
  if (enemy->find_condition(unit::unit_t::condition_special) || enemy->is_hidden()) {
    world->out_of_sight_ids.erase(serial);
    return;
  }
  // A successful erase means the enemy was lost and found again before forget_lost_sight ran, so
  // it is no new meeting.
  if (world->out_of_sight_ids.erase(serial) != 0) return;
  world->spotted_ids.insert(serial);
  // The world holds the token weakly and the batches own it. A batch that spots an enemy while an
  // earlier one is still playing joins the same token, which expires when the last copy is
  // released.
  std::shared_ptr<std::int32_t> token = world->spotted_token.lock();
  if (!token) {
    token = std::make_shared<std::int32_t>(0);
    world->spotted_token = token;
  }
  // One copy per batch: the exclamation waits until every batch that showed
  // a newly spotted enemy has played.
  if (std::find(batch.shown.begin(), batch.shown.end(), std::shared_ptr<void>(token)) == batch.shown.end())
    batch.shown.push_back(token);
}

void collect_sight_changes(sight_changes_t& batch, system_t& world, const unit::unit_t& viewer, std::int32_t widen,
                           std::unique_ptr<std::set<std::int32_t>>& pending, std::int32_t room) {
  const std::int32_t mode = floor_reveal_mode();
  const auto record = [&](unit::object_t& o, bool with_floor) {
    // Visibility depends on the room alone here and is the same for every object; with room -1 all
    // of them are hidden and none is marked.
    const bool visible = room != -1;
    const auto serial = static_cast<std::int32_t>(o.serial);
    const bool marked = visible && can_be_marked(o) &&
                        ((pending && pending->count(serial) != 0) || room_of_object(world, o) == room ||
                         object_near_area(viewer, widen, o) || (with_floor && is_revealed_by_floor(o, mode)));
    record_sight_change(batch, o, visible, marked);
  };
  for (const auto& [key, o] : world.units)
    if (o && !friendly(*o)) record(*o, true);
  for (const auto& entry : world.cell_index.entries())
    if (entry.object) record(*entry.object, false);
  pending.reset();
}

void collect_sight_changes_all(sight_changes_t& batch, system_t& world, const unit::unit_t& viewer,
                               std::int32_t widen) {
  const std::int32_t mode = floor_reveal_mode();
  const auto record = [&](unit::object_t& o, bool with_floor) {
    const bool seen = in_sight_outside(world, viewer, widen, o, mode, with_floor);
    record_sight_change(batch, o, seen, seen && can_be_marked(o));
  };
  for (const auto& [key, o] : world.units)
    if (o && !friendly(*o)) record(*o, true);
  for (const auto& entry : world.cell_index.entries())
    if (entry.object) record(*entry.object, false);
}

void collect_sight_change(sight_changes_t& batch, system_t& world, const unit::unit_t& viewer, std::int32_t widen,
                          unit::object_t& object, std::int32_t mode) {
  const bool seen = in_sight_outside(world, viewer, widen, object, mode, true);
  record_sight_change(batch, object, seen, seen && can_be_marked(object));
}

namespace {

// The blind marker when the mode changed (0 only resets), and whether the
// markers are to be sent: the remembered set follows the batch.
bool blind_changed(sight_changes_t& batch, std::int32_t blind_mode) {
  // With a remembered mode of 1, passing 2 stores 2 and sends a sighted order, and passing 2 again
  // sends nothing. Passing 0 stores 0 silently, so the next 1 or 2 is sent whatever came before.
  if (!batch.marker_state || batch.marker_state->mark_word == blind_mode) return false;
  batch.marker_state->mark_word = blind_mode;
  return blind_mode != 0;
}

bool markers_to_send(sight_changes_t& batch, bool force) {
  pc_t* state = batch.marker_state;
  // An empty set does not ask for a send by itself, even with force; it goes out only when
  // recording has already set markers_changed.
  if (batch.marked.empty()) {
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range.
    if (state) state->mark_set.clear();
  } else if (force || !state || batch.marked.size() != state->mark_set.size() ||
             !std::equal(batch.marked.begin(), batch.marked.end(), state->mark_set.begin(),
                         [](std::uint32_t a, std::int32_t b) { return a == static_cast<std::uint32_t>(b); })) {
    batch.markers_changed = true;
  }
  if (!batch.markers_changed) return false;
  batch.markers_changed = false;
  if (state) {
    state->mark_set.clear();
    // The remembered set is copied here, before the callers move batch.marked into their order.
    for (const std::uint32_t s : batch.marked) state->mark_set.insert(static_cast<std::int32_t>(s));
  }
  return true;
}

}  // namespace

void push_sight_orders(act::action_t& order, sight_changes_t& batch, bool instant, std::int32_t blind_mode,
                       bool force) {
  if (!batch.hidden.empty()) {
    auto hides = std::make_unique<act::hides_so<5>>();
    hides->entries = std::move(batch.hidden);
    hides->flag1 = instant;
    hides->flag2 = false;
    hides->mode = -1;
    order.suborders.push_back(std::move(hides));
    batch.hidden.clear();
  }
  if (!batch.shown.empty()) {
    order.suborders.push_back(std::make_unique<act::discard_objects_t<4>>(std::move(batch.shown)));
    batch.shown.clear();
  }
  if (blind_changed(batch, blind_mode)) {
    auto blind = std::make_unique<act::marker_blind_so>();
    blind->blind = blind_mode == 1;
    order.suborders.push_back(std::move(blind));
  }
  if (markers_to_send(batch, force)) {
    auto marker = std::make_unique<act::marker_so>();
    marker->markers = std::move(batch.marked);
    marker->early = batch.marker_timing;
    order.suborders.push_back(std::move(marker));
  }
  // Marks are dropped even when no marker order was sent, so a reused batch starts without them.
  batch.marked.clear();
}

void push_sight_order_list(orders_t& orders, sight_changes_t& batch, const sight_aim_t& aim, bool instant,
                           std::int32_t blind_mode, bool force) {
  // The order is aimed while it is still owned here, so the list never holds one without its
  // targets.
  const auto push = [&](std::shared_ptr<act::toppable_t> order, bool at_once) {
    aim(*order, at_once);
    orders.push_back(std::move(order));
  };
  if (!batch.hidden.empty()) {
    auto hides = std::make_shared<act::hides_t>();
    hides->entries = std::move(batch.hidden);
    hides->flag1 = instant;
    push(std::move(hides), instant);
    batch.hidden.clear();
  }
  if (!batch.shown.empty()) {
    // Releasing tokens never waits.
    push(std::make_shared<act::discard_t>(std::move(batch.shown)), true);
    batch.shown.clear();
  }
  if (blind_changed(batch, blind_mode)) {
    auto blind = std::make_shared<act::marker_blind_t>();
    blind->blind = blind_mode == 1;
    push(std::move(blind), instant);
  }
  if (markers_to_send(batch, force)) {
    auto marker = std::make_shared<act::marker_t>();
    marker->markers = std::move(batch.marked);
    push(std::move(marker), instant);
  }
  batch.marked.clear();
}

void push_sight_order_group(orders_t& orders, sight_changes_t& batch, const std::vector<std::uint32_t>& targets,
                            bool instant, std::int32_t blind_mode, bool force) {
  // The targets are captured by reference, which holds because aim is used only during the call
  // below; each order gets its own copy of the list.
  const auto aim = [&targets](act::toppable_t& order, bool at_once) {
    order.unit = 0;
    order.units = targets;
    order.sync_mode = 0;
    order.chain = at_once;
    order.sync = !at_once;
  };
  push_sight_order_list(orders, batch, aim, instant, blind_mode, force);
}

}  // namespace ostrel::battle::logic
