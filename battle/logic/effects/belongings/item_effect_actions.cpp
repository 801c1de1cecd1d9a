/*
 * Carries out item and floor effects of a battle use: turning sweets into other items, refining
 * and appending to equipment, detection and jamming, retreat, cremation and the removal of floor
 * objects. Nearly all the work happens in global_before_compute, which reads the record's
 * parameters, changes belongings, enemies' carried items or system state, and pushes log lines and
 * suborders to the order, which must be set. Detection and jamming share the floor layer and the
 * timed condition list, and have to merge them before the marker is sent. Only remove_t also acts
 * on single targets, through compute.
 */
#include "battle/logic/effects/belongings/item_effect_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/effects/belongings/item_rows.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "data/btConfig.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/passives.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// Marks a parameter that is not set; detector_t uses it to leave the map level alone.
constexpr std::int32_t none_value = static_cast<std::int32_t>(0x80000000u);
// The goods group cremation burns.
constexpr std::int32_t burnt_group = 0x21000062;

// ---- sweets ----
constexpr std::int32_t sweets_unknown_text = 305;
constexpr std::int32_t sweets_text = 306;
// A unit row a sweets item may turn into: bit 1 of its option byte (0x4A).
bool sweets_kind(const info::unitinf_t& row) { return ((row.flags72 >> 16) & 0x02u) != 0; }

// ---- refining and appending ----
constexpr std::int32_t refine_cap_id = 10;
constexpr std::int32_t refine_text = 132;
constexpr std::int32_t append_text = 134;
constexpr std::int32_t append_41_text = 104;
constexpr std::int32_t append_19_text = 133;
constexpr std::int32_t weapon_category = 7;

// ---- detection ----
constexpr std::uint32_t detect_map = 0x01;
constexpr std::uint32_t detect_units = 0x02;
constexpr std::uint32_t detect_traps = 0x08;
// A turn count this high means no countdown: detector_t then puts the bits into the floor layer
// instead of the timed list.
constexpr std::int32_t for_good = 0x7FFFFFFF;

// ---- cremation ----
constexpr std::int32_t burnt_text = 110;

// ---- removal ----
constexpr std::int32_t remove_line_point = 5;

// The single items of the belongings held by the unit's kind (items that
// are not single count as held by kind 0).
bool held_by(const data::item_t& item, std::int32_t kind_id) {
  return (item.single() ? item.holder : 0) == kind_id;
}

// Copies the combined flags as they are at the call, so merge_flags has to run first or the marker
// carries the old value.
void push_marker_update(act::action_t& order, const system_t& world) {
  auto marker = std::make_unique<act::update_marker_t>();
  marker->with_value = true;
  marker->value = static_cast<std::int32_t>(world.state.combined);
  order.suborders.push_back(std::move(marker));
}

// One candidate of a burn: a stack, weighted by its count.
struct burn_entry_t {
  std::int32_t id = 0;
  std::int32_t index = 0;
};

// Picks one stack by weight from the candidates (ascending id, then list
// order) and answers its index, or -1 when there is none.
std::int32_t pick_burnt(Xorshift::xorshift_t<32>& engine, std::vector<Xorshift::weighted_entry_t<burn_entry_t>> list) {
  // The sort by id makes the draw independent of how different ids are ordered in the list. It
  // also moves entries about, which is why each one carries its original index. With counts 3 and
  // 1 the weights are 3 and 1 of a total of 4.
  if (list.empty()) return -1;
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.value.id < b.value.id; });
  double total = 0.0;
  for (const auto& e : list) total += e.weight;
  const burn_entry_t* picked = pick_weighted_entry(engine, std::span<const Xorshift::weighted_entry_t<burn_entry_t>>(list), total);
  return picked ? picked->index : -1;
}

bool burnable(const data::item_t& item) {
  const info::unitinf_t* row = item_row_of(item);
  // Asking for a count above 0 keeps every weight, and so the total, positive.
  return row && row->alias_id == burnt_group && !item.single() && item.count > 0;
}

// How many items an owner loses: drawn anew for every owner.
std::int32_t burn_count(Xorshift::xorshift_t<32>& engine, bool from_targets, float f0, float f1, float f2) {
  // f0 is the chance to burn anything; NaN fails both comparisons and counts as certain. The sum s
  // = f1 + f2 is the chance of more than one item, and r = f2 / s splits that into 3 or 2. With f0
  // = 1, f1 = 0.3 and f2 = 0.1, s is 0.4 and r is 0.25: one item at 0.6, two at 0.3, three at 0.1.
  // Certain outcomes use no draw.
  if (f0 < 1.0f && (f0 <= 0.0f || !(engine.canonical() < f0))) return 0;
  if (!from_targets) return 1;
  const float s = f1 + f2;
  if (!(s > 0.0f)) return 1;
  if (s < 1.0f && !(engine.canonical() < s)) return 1;
  const float r = f2 / s;
  return r >= 1.0f || (r > 0.0f && engine.canonical() < r) ? 3 : 2;
}

// One owner's burnt ids with their counts, in ascending id order.
using burnt_t = std::map<std::int32_t, std::int32_t>;

// All lines come first, then one burn suborder for each id, whatever its count: {5: 2, 9: 1} gives
// two lines and two suborders. An empty map pushes nothing.
void report_burn(act::action_t& order, const unit::unit_t& owner, const burnt_t& burnt, std::int32_t point) {
  for (const auto& [id, count] : burnt) {
    text_args_t line(burnt_text, 0);
    unit::colored_name(line, owner);
    line.set_name(id);
    line.set_num(count);
    push_show_log_at(order, line.to_narrow(), point);
  }
  for (const auto& [id, count] : burnt) {
    std::unique_ptr<act::burn_item_t<0>> burn;
    if (point == 6)
      burn = std::make_unique<act::burn_item_t<6>>();
    else
      burn = std::make_unique<act::burn_item_t<3>>();
    burn->owner = owner.serial;
    burn->cell = {owner.area.x0, owner.area.y0};
    burn->item = id;
    order.suborders.push_back(std::move(burn));
  }
}

// A trap of type 5 on the cell.
bool trap_5_at(system_t& world, stratum::point_t cell) {
  // The index is refreshed before the lookup because remove_t asks in the middle of a walk that
  // has already erased objects.
  world.cell_index.refresh();
  return world.cell_index.any_at(stratum::to_grid_no(cell), [](const cell_index_t::object_ptr& o) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(o.get());
    return trap && row_field<std::int32_t>(trap->data, 20) == 5;
  });
}

// Whether the kind of a floor object lets p0 remove it.
bool removable_kind(std::int32_t kind, std::int32_t p0) {
  // Kind 3 never goes, and kinds outside 3 to 11 always may. With p0 = 0x18, kinds 4 and 5 can be
  // removed but 6 to 11 cannot.
  if (kind == 3) return false;
  if (kind == 4) return (p0 & 0x08) != 0;
  if (kind == 5) return (p0 & 0x10) != 0;
  if (kind >= 6 && kind <= 11) return (p0 & 0x20) != 0;
  return true;
}

}  // namespace

// Hands out a writable reference: detector_t sets bits in it and jamming_t clears them. Both call
// merge_flags afterwards.
std::uint32_t& floor_detection_layer(system_t& world) { return world.state.fixed2; }

// ---- sweets ----

bool sweets_t::global_before_compute(status_list_t&) {
  const auto id = static_cast<std::int32_t>(use->aux4);
  if (id == 0) return false;
  data::item_list_t& list = data::game_sections().items.get_for_update();
  data::item_t* item = nullptr;
  // The index is only a hint and is used when the entry there still has the wanted id. Otherwise
  // the list is searched, preferring the first identified entry over the first entry of that id.
  const auto index = static_cast<std::size_t>(use->aux5);
  if (index < list.items.size() && list.items[index].id == id) {
    item = &list.items[index];
  } else {
    data::item_t* first = nullptr;
    // identified() stands first in the test below so that it is asked of every entry with this id;
    // swapping the operands would skip the entries after the first match.
    for (data::item_t& entry : list.items) {
      if (entry.id != id) continue;
      // Asking settles an undecided identification from the master row.
      if (entry.identified() && !item) item = &entry;
      if (!first) first = &entry;
    }
    if (!item) item = first;
  }
  if (!item) return false;

  std::vector<const info::unitinf_t*> kinds;
  auto& rows = fld_t<info::unitinf_t>::instance();
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (const info::unitinf_t* row = rows.at(n); row && sweets_kind(*row)) kinds.push_back(row);
  // All the ways to fail lie above this point, so a failed use neither draws from the engine nor
  // changes the item's kind.
  if (kinds.empty()) return false;

  if (!item->identified()) item->set_identified(true);
  const info::unitinf_t* old = item->master;
  // Held by reference, so the step stays in the dungeon section and the next use draws a new
  // value. With x = 11 and 5 kinds, 11 >> 1 is 5 and 5 % 5 picks entry 0.
  Xorshift::xorshift_t<32>& engine = data::dungeon_section().get_for_update().sweets_rng();
  engine.step();
  const info::unitinf_t* drawn = kinds[(engine.x >> 1) % kinds.size()];
  // The entry is changed in place: only master and id are replaced. The old row is kept for the
  // line, and without one the other text is used, which names no old item.
  item->master = drawn;
  item->id = drawn->id;

  text_args_t line(old ? sweets_text : sweets_unknown_text, 0);
  if (old) line.set_name(old->id);
  line.set_item(*item);
  push_show_log_at(*order, line.to_narrow(), 4);
  return true;
}

// ---- refining and appending ----

bool refine_t::global_before_compute(status_list_t&) {
  const std::int32_t rise = row_param(*record, 0);
  const std::int32_t category = row_param(*record, 1);
  const std::int32_t owner = user->unit ? user->unit->data_id() : 0;
  data::item_list_t& list = data::game_sections().items.get_for_update();
  // Only the first matching single item in list order is refined, even if the owner holds several
  // of the category.
  const auto it = std::find_if(list.items.begin(), list.items.end(), [&](const data::item_t& item) {
    const info::unitinf_t* row = item_row_of(item);
    return item.single() && held_by(item, owner) && row && row->kind == category;
  });
  if (it == list.items.end()) return false;
  const std::int32_t old = it->level;
  const std::int32_t cap = data::config_t::instance().get_int(refine_cap_id, 99);
  // Data may name any rise: the sum saturates instead of wrapping.
  const std::int64_t raised = static_cast<std::int64_t>(old) + rise;
  // From level 98 with a rise of 5 and a cap of 99, the sum 103 becomes 99 and the line reports a
  // gain of 1. A level already above the cap comes down to it, without a line.
  const std::int32_t next = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::min<std::int64_t>(raised, cap), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
  it->level = next;
  // Passives are invalidated on any change of level, up or down, but not when the level stays the
  // same.
  if (next != old) data::invalidate_passives();
  if (next > old) {
    text_args_t line(refine_text, 0);
    line.set_item(*it);
    line.set_num(next - old);
    push_show_log_at(*order, line.to_narrow(), 4);
  }
  return true;
}

bool append_t::global_before_compute(status_list_t&) {
  // A zero second parameter turns the effect off, yet the use still succeeds.
  if (row_param(*record, 1) == 0) return true;
  const std::int32_t passive = row_param(*record, 0);
  const std::int32_t owner = user->unit ? user->unit->data_id() : 0;
  data::item_list_t& list = data::game_sections().items.get_for_update();
  // Unlike refining, this goes through every weapon the owner holds. Where add_append refuses, the
  // item gets no line and passives are not invalidated for it.
  for (data::item_t& item : list.items) {
    const info::unitinf_t* row = item_row_of(item);
    if (!item.single() || !held_by(item, owner) || !row || row->kind != weapon_category) continue;
    if (!item.add_append(passive)) continue;
    data::invalidate_passives();
    const std::int32_t id = passive == 41 ? append_41_text : passive == 19 ? append_19_text : append_text;
    text_args_t line(id, 0);
    line.set_item(item);
    push_show_log_at(*order, line.to_narrow(), 4);
  }
  return true;
}

// ---- detection ----

bool detector_t::global_before_compute(status_list_t&) {
  const auto bits = static_cast<std::uint32_t>(row_param(*record, 0));
  const std::int32_t turns = row_param(*record, 1);
  const std::int32_t level = row_param(*record, 2);
  if (turns < for_good)
    system->state.condition_list.emplace_back(turns, bits);
  else
    floor_detection_layer(*system) |= bits;
  // Both layers have to be merged before the marker is pushed, since it copies the combined flags.
  system->state.merge_flags();
  push_marker_update(*order, *system);

  // Runs only for a level that is set and differs from the current one; the map word is reset
  // along with it.
  if (level != none_value && level != system->state.map_level) {
    system->state.map_level = level;
    data::status_section().get_for_update().map_word = 0;
    if (user->unit) push_changed_unit(user->unit);
  }
  if ((bits & detect_traps) != 0) {
    // Every newly shown trap gets its own suborder, but only the first plays the sound. Traps with
    // ext already set are passed over.
    bool first = true;
    std::vector<std::uint32_t> seen;
    for (const auto& entry : system->cell_index.entries()) {
      auto* trap = dynamic_cast<unit::ltrap_t*>(entry.object.get());
      if (!trap || trap->ext || std::find(seen.begin(), seen.end(), trap->serial) != seen.end()) continue;
      seen.push_back(trap->serial);
      trap->ext = true;
      auto ignite = std::make_unique<act::ignite_actor_t>();
      ignite->serial = trap->serial;
      ignite->reveal = true;
      ignite->with_sound = first;
      first = false;
      order->suborders.push_back(std::move(ignite));
    }
  }
  // One line at most, with the map before traps and traps before units: bits 0x0A (traps and
  // units) give 88, bits 0x03 (map and units) give 7.
  const std::int32_t message = (bits & detect_map) != 0     ? 7
                               : (bits & detect_traps) != 0 ? 88
                               : (bits & detect_units) != 0 ? 86
                                                            : 0;
  if (message != 0) push_show_log_at(*order, text_args_t(message, 0).to_narrow(), 4);
  return true;
}

std::int32_t detector_ai_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record) {
  if (!user.system) return ai_counted;
  const auto bits = static_cast<std::uint32_t>(row_param(record, 0));
  // Counted only while at least one wanted bit is still missing. With combined 0x03, bits 0x01 are
  // merely usable, but bits 0x09 count because 0x08 is not there yet.
  return (user.system->state.combined & bits) == bits ? ai_usable : ai_counted;
}

bool jamming_t::global_before_compute(status_list_t&) {
  const auto bits = static_cast<std::uint32_t>(row_param(*record, 0));
  floor_detection_layer(*system) &= ~bits;
  auto& timed = system->state.condition_list;
  // The bits must leave the timed entries as well as the floor layer. An entry of 0x03 jammed with
  // 0x02 stays as 0x01, while an entry of 0x02 drops to 0 and is erased.
  for (auto& entry : timed) entry.second &= ~bits;
  std::erase_if(timed, [](const auto& entry) { return entry.second == 0; });
  system->state.merge_flags();
  push_marker_update(*order, *system);
  return true;
}

// ---- retreat ----

bool retreat_t::global_before_compute(status_list_t&) {
  // Only an undecided result (-1) becomes 1; one that is already set stays.
  if (data::result_section().result == -1) data::game_sections().result.get_for_update().result = 1;
  auto counter = std::make_shared<std::int32_t>(0);
  // The system and the suborder share one counter. It is copied here first because the next line
  // moves it away.
  system->pending.push_back(counter);
  order->suborders.push_back(std::make_unique<act::discard_object_t>(7, std::move(counter)));
  return true;
}

// ---- cremation ----

bool cremation_t::global_before_compute(status_list_t& targets) {
  const bool from_targets = row_param(*record, 0) == 0;
  std::shared_ptr<unit::unit_t> player;
  std::vector<std::shared_ptr<unit::enemy_unit_t>> enemies;
  if (from_targets) {
    // A target with party bit 0 burns from the belongings. Enemies join only if they carry
    // something with an id, and other units are passed over.
    for (unit_status_t* t : targets) {
      if (!t || !t->unit) continue;
      if ((party_byte(*t->unit) & 0x01u) != 0) {
        player = t->unit;
      } else if (auto enemy = std::dynamic_pointer_cast<unit::enemy_unit_t>(t->unit);
                 enemy && enemy->any_carried([](const data::item_t& item) { return item.id != 0; })) {
        enemies.push_back(std::move(enemy));
      }
    }
  } else if (user->unit && is_player(*user->unit)) {
    player = user->unit;
  }

  // A local engine serves the player first and then the enemies in target order, so its draws
  // advance only this copy.
  Xorshift::xorshift_t<32> engine = Xorshift::copy_then_step(data::dungeon_section().get_for_update().cremation_rng());
  const float f0 = row_real(*record, 0), f1 = row_real(*record, 1), f2 = row_real(*record, 2);
  const std::int32_t point = from_targets ? 6 : 3;

  if (player) {
    const std::int32_t count = burn_count(engine, from_targets, f0, f1, f2);
    burnt_t burnt;
    data::item_list_t& list = data::game_sections().items.get_for_update();
    // A used item of the player's own use stays when it is the group's last.
    const bool spares_used = user->unit == player && use->used_id != 0 && use->slot != use_context_t::no_slot;
    // Candidates and totals are rebuilt each round because burning changes counts and may shift
    // indices. A used id with 2 left can lose one; in the next round its total is 1 and it is
    // taken off the list.
    for (std::int32_t n = 0; n < count; ++n) {
      std::vector<Xorshift::weighted_entry_t<burn_entry_t>> candidates;
      std::map<std::int32_t, double> totals;
      for (std::size_t i = 0; i < list.items.size(); ++i) {
        const data::item_t& item = list.items[i];
        if (!burnable(item)) continue;
        candidates.push_back({static_cast<double>(item.count), {item.id, static_cast<std::int32_t>(i)}});
        totals[item.id] += item.count;
      }
      if (spares_used && totals.count(use->used_id) && totals[use->used_id] < 2.0)
        std::erase_if(candidates, [&](const auto& e) { return e.value.id == use->used_id; });
      const std::int32_t index = pick_burnt(engine, std::move(candidates));
      if (index < 0) break;
      data::item_t& item = list.items[static_cast<std::size_t>(index)];
      // Counted before the erase, since the entry may be gone afterwards.
      ++burnt[item.id];
      list.erase(item, item.count <= 1);
    }
    if (!burnt.empty()) data::invalidate_passives();
    report_burn(*order, *player, burnt, point);
  }
  for (const auto& enemy : enemies) {
    const std::int32_t count = burn_count(engine, from_targets, f0, f1, f2);
    burnt_t burnt;
    auto& carried = enemy->race_data().carried;
    for (std::int32_t n = 0; n < count; ++n) {
      std::vector<Xorshift::weighted_entry_t<burn_entry_t>> candidates;
      for (std::size_t i = 0; i < carried.size(); ++i)
        if (burnable(carried[i]))
          candidates.push_back({static_cast<double>(carried[i].count), {carried[i].id, static_cast<std::int32_t>(i)}});
      const std::int32_t index = pick_burnt(engine, std::move(candidates));
      if (index < 0) break;
      data::item_t& item = carried[static_cast<std::size_t>(index)];
      ++burnt[item.id];
      if (item.count > 1)
        --item.count;
      else
        carried.erase(carried.begin() + index);
      // The encoded form no longer matches the carried items after a change, so it is marked
      // invalid with every burn.
      enemy->race_data().encoded_valid = false;
    }
    report_burn(*order, *enemy, burnt, point);
  }
  return true;
}

// ---- removal ----

bool remove_t::global_before_compute(status_list_t&) {
  const std::int32_t p0 = row_param(*record, 0);
  // This decides the scope: on a trap cell only objects on the user's own cell go; elsewhere all
  // removable ones go, except those on a cell with a type 5 trap.
  const bool on_trap = on_trap_cell(*user);
  const stratum::point_t own = user->unit ? stratum::point_t{user->unit->x, user->unit->y} : stratum::point_t{};
  // A copy: removing entries while walking the index itself would move them.
  const std::vector<cell_index_t::entry_t> entries = system->cell_index.entries();
  std::vector<std::uint32_t> removed;
  for (const auto& entry : entries) {
    const auto& object = entry.object;
    // An object can show up in more than one entry; the serial check handles it once.
    if (!object || std::find(removed.begin(), removed.end(), object->serial) != removed.end()) continue;
    if (!removable_kind(object->data_kind(), p0)) continue;
    const bool take = on_trap ? object->cell() == own : !trap_5_at(*system, object->cell());
    if (!take) continue;
    removed.push_back(object->serial);
    system->cell_index.erase_serial(object->serial);
  }
  // One suborder erases all the actors, and the index is bumped once, only if something was
  // removed. The line below is pushed either way.
  if (!removed.empty()) {
    auto erase = std::make_unique<act::erase_actors_t>();
    erase->serials = removed;
    order->suborders.push_back(std::move(erase));
    system->cell_index.bump();
  }
  if (const std::int32_t line = row_param(*record, 1); line != 0)
    push_show_log_at(*order, text_args_t(line, 0).to_narrow(), remove_line_point);
  return true;
}

bool remove_t::compute(act::subject_t& subject, unit_status_t& target) {
  // Bit 0x02 of p0 extends the removal to units. It takes living targets with an empty party byte
  // and without hostile bit 0x02.
  if (subject.hits < hit_hit || (row_param(*record, 0) & 0x02) == 0 || !target.unit) return false;
  const unit::unit_t& u = *target.unit;
  if (u.hp() < 1.0 || party_byte(u) != 0 || (hostile_byte(u) & 0x02u) != 0) return false;
  // The unit's own data stays as it is here; only the subject's entry state is cleared and the
  // actor hidden through the order.
  subject.entry_state.first = act::no_value;
  auto hide = std::make_unique<act::hide_actor_t>();
  hide->serial = u.serial;
  hide->flag1 = true;
  hide->flag2 = true;
  hide->fresh_token = true;
  order->suborders.push_back(std::move(hide));
  return true;
}

}  // namespace ostrel::battle::logic
