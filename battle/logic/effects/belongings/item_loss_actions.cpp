/*
 * Takes items out of the party's shared belongings list, either onto the floor or merely off their
 * wearer, and lets a unit put down what it carries. Floor drops go through put_dropped_item;
 * drop_near_unit finds the cell for scattered and carried items, while dropped equipment ranks the
 * cells itself. In a drop an item leaves the list only after its floor object exists, so a failed
 * placement loses nothing. Erasing shifts the list, so the loops either correct their indices or
 * walk backwards. Caches are freed and log lines queued once the list has settled.
 */
#include "battle/logic/effects/belongings/item_loss_actions.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "base/random.h"
#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/change_records.h"
#include "battle/logic/effects/belongings/item_rows.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/rewards/reward_items.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t scattered_text = 303;
constexpr std::int32_t scattered_many_text = 304;
constexpr std::int32_t scatter_text = 138;
constexpr std::int32_t dropped_here_text = 284;
constexpr std::int32_t dropped_away_text = 277;
constexpr std::int32_t loss_notice = 13;
// A unit with this passive keeps its belongings.
constexpr std::int32_t keeps_belongings = 12;
// When a carried item's presentation starts, and when its reference goes.
constexpr double carried_drop_delay = 0.2;
// The point handed to the discard suborder, counted apart from the delay above, which goes to the
// presentation.
constexpr std::int32_t carried_drop_point = 7;

// Bit 1 of row byte 0x46 exempts a unit from the scatter.
bool loss_immune(const info::unitinf_t* row) { return (row_field<std::uint8_t>(row, 0x46) & 0x02u) != 0; }

// An item that can leave the belongings: it has a master row and is no
// single item someone wears.
bool movable(const data::item_t& item) {
  // The id test comes first, so an empty entry is rejected before its row is looked up. A worn
  // single item has a holder other than 0 and stays; a stack passes whatever its holder says.
  return item.id != 0 && item_row_of(item) && !(item.single() && item.holder != 0);
}

// Either mark is enough: a trap may be named by its serial or only by its row.
bool by_trap(const use_context_t& use) { return use.trigger_trap.serial != 0 || use.trigger_trap.row != nullptr; }

std::string item_line(std::int32_t id, const data::item_t& item) {
  text_args_t line(id, 0);
  line.set_item(item);
  return line.to_narrow();
}

// Equipment of a slot the mask names: kinds 7, 8 and 9 are slots 0 to 2.
bool in_slot_mask(const info::unitinf_t* row, std::int32_t mask) {
  // The kind check keeps the shift within 0 to 2. With mask 5 (bits 0 and 2) kinds 7 and 9 match,
  // and kind 8, which needs bit 1, does not.
  return row && row->kind >= 7 && row->kind <= 9 && (mask & (1 << (row->kind - 7))) != 0;
}

}  // namespace

// ---- the one way onto the floor ----

dropped_object_t put_dropped_item(system_t& world, const info::unitinf_t& row, stratum::point_t cell,
                                  const data::item_t& item) {
  // A negative grid number marks a cell outside the grid. The empty pair returned then reads as
  // "no object" to the callers, which keep the item in that case.
  if (stratum::to_grid_no(cell) < 0) {
    print_log("put_dropped_item: cell (%d, %d) lies outside the grid; item 0x%08x not dropped", cell.x, cell.y,
              static_cast<unsigned>(item.id));
    return {};
  }
  return put_item(world, &row, cell, item, nullptr, true);
}

dropped_object_t drop_near_unit(unit::unit_t& unit, const data::item_t& item) {
  const info::unitinf_t* row = item_row_of(item);
  if (!row || !unit.system) return {};
  // The search starts at the unit's own cell and takes its facing, and the placement request comes
  // from the item's row, so the cell found suits that kind of object.
  const place_result_t place =
      find_place_near({unit.x, unit.y}, static_cast<std::uint32_t>(unit.dir), placement_of(*unit.system, *row), 0);
  if (!place.second) return {};
  return put_dropped_item(*unit.system, *row, place.first, item);
}

// For a drop that happens inside a running order: the presentation is queued first, then a
// suborder that holds the object joins the same order. Nothing is queued when no cell was found.
bool drop_carried_item(act::action_t& order, unit::unit_t& unit, const data::item_t& item) {
  const auto [object, shown] = drop_near_unit(unit, item);
  if (!object) return false;
  push_presentation(*unit.system, shown, *object, nullptr, carried_drop_delay);
  order.suborders.push_back(std::make_unique<act::discard_object_t>(carried_drop_point, object));
  return true;
}

bool drop_carried_item(orders_t& orders, unit::unit_t& unit, const data::item_t& item) {
  const auto [object, shown] = drop_near_unit(unit, item);
  if (!object) return false;
  push_presentation(*unit.system, shown, *object, nullptr, carried_drop_delay);
  // With no order to attach to, the object is kept by a discard order of its own, which goes to
  // the end of the list under the unit's serial.
  auto discard = std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{object});
  discard->unit = unit.serial;
  discard->sync_mode = 0x100;
  orders.push_back(std::move(discard));
  return true;
}

// ---- scattered belongings ----

bool drop_items_t::compute(act::subject_t& subject, unit_status_t& target) {
  // Health below 1 counts as fallen. The party test matters because the items come from the one
  // shared list, which only a friendly target stands for.
  if (subject.hits < hit_hit || !target.unit || target.unit->hp() < 1.0 || loss_immune(target.unit->data) ||
      !is_party(*target.unit))
    return false;
  unit::unit_t& u = *target.unit;
  // The passive always stops the scatter. Only with p2 at 0 is the hit also turned into "not
  // affected"; otherwise the hit result stays as it was.
  if (u.has_passive(keeps_belongings)) {
    if (row_param(*record, 2) == 0) subject.hits = hit_not_affected;
    return false;
  }
  data::item_list_t& list = data::game_sections().items.get_for_update();
  // Indices are shuffled instead of the items, so the belongings that remain keep their order.
  std::vector<std::size_t> order_of(list.items.size());
  for (std::size_t i = 0; i < order_of.size(); ++i) order_of[i] = i;
  shuffle_from_second(data::dungeon_section().get_for_update().duration_rng(), std::span(order_of));
  const std::int32_t p0 = row_param(*record, 0), p1 = row_param(*record, 1);
  // With p0 2 and p1 5 the number is drawn from that range; with p0 3 and p1 0 it is exactly 3. A
  // result below 1 lifts the limit.
  std::int32_t left = p0 < p1 ? ostrel::random_range({p0, p1}) : p0;
  const bool unlimited = left < 1;

  struct dropped_t {
    std::shared_ptr<unit::litem_t> object;
    data::item_t item;
  };
  std::vector<dropped_t> dropped;
  for (std::size_t k = 0; k < order_of.size(); ++k) {
    const std::size_t index = order_of[k];
    data::item_t& item = list.items[index];
    if (!movable(item)) continue;
    // No free cell: the item stays in the belongings.
    auto object = drop_near_unit(u, item).first;
    if (!object) continue;
    // The item is copied here because the reference into the list no longer names it after the
    // erase below; the log text is built from this copy.
    dropped.push_back({object, item});
    list.erase(item, true);
    // The erase moves later items down by one, so the stored indices must follow. If index 3 goes,
    // a stored 5 becomes 4, while a stored 1 stays.
    for (std::size_t& later : order_of)
      if (later > index) --later;
    // Only items that reached the floor are counted; those skipped as unmovable or without a cell
    // do not use up the number.
    if (!unlimited && --left == 0) break;
  }
  // Scattered stacks keep their counts, the goods of group 0x21000061 among
  // them.

  const bool cues = speaks(&subject) && order && (order->voice_flags & 0x01u) != 0;
  // A trap brings the cue even when p2 is not 0. The cue does not depend on whether an item was
  // really dropped.
  if ((row_param(*record, 2) == 0 || by_trap(*use)) && cues) subject.voices.push_back(loss_notice);
  if (!dropped.empty()) {
    // The record belongs to the order, so it is created once and further targets append to it; the
    // origin remains the position of the first target that dropped something.
    if (!order->scatter) {
      order->scatter = std::make_unique<act::scatter_record_t>();
      order->scatter->origin = u.position();
    }
    for (const dropped_t& d : dropped) {
      act::scatter_entry_t entry;
      entry.unit = d.object->serial;
      entry.cell = d.object->cell();
      // Only a stack of two or more gets the text with a number: a stack of 5 is logged with its
      // count, a stack of 1 like a single item.
      if (d.item.single() || d.item.count < 2) {
        entry.text = basic_string_t(item_line(scattered_text, d.item));
      } else {
        text_args_t line(scattered_many_text, 0);
        line.set_item(d.item);
        line.set_num(d.item.count);
        entry.text = basic_string_t(line.to_narrow());
      }
      order->scatter->entries.push_back(std::move(entry));
    }
    // The unit's caches are freed after the last erase, since the belongings have changed under
    // it.
    u.free_caches();
    push_show_log_at(*order, text_args_t(scatter_text, 0).to_narrow(), 4);
  }
  return true;
}

// Reads the list without changing it. A candidate that fails a test is still usable, just not
// counted.
std::int32_t drop_items_ai_check(unit::unit_t&, unit::unit_t& candidate, const info::skillinf_t&) {
  if (candidate.hp() < 1.0 || candidate.is_meddling() || !is_party(candidate)) return ai_usable;
  const auto& items = data::game_sections().items.get().items;
  return std::any_of(items.begin(), items.end(), movable) ? ai_counted : ai_usable;
}

// ---- dropped equipment ----

bool drop_equip_t::global_before_compute(status_list_t& targets) {
  // Only the first friendly target matters; further ones are passed over. Finding none still
  // returns true.
  const auto found = std::find_if(targets.begin(), targets.end(),
                                  [](const unit_status_t* t) { return t && t->unit && is_party(*t->unit); });
  if (found == targets.end()) return true;
  unit::unit_t& u = *(*found)->unit;
  const std::int32_t mask = row_param(*record, 0);
  const bool at_feet = row_param(*record, 1) == 0 && row_param(*record, 2) == 0;
  data::item_list_t& list = data::game_sections().items.get_for_update();

  std::vector<stratum::point_t> cells;
  bool cells_built = false;
  // Runs at most once, and only when a matching piece turns up, so a party with nothing to drop
  // never ranks the grid.
  auto build_cells = [&] {
    cells_built = true;
    const stratum::point_t own{u.x, u.y};
    if (at_feet) {
      cells.push_back(own);
      return;
    }
    struct ranked_t {
      std::int32_t priority;
      stratum::point_t cell;
    };
    std::vector<ranked_t> ranked;
    // Row 0 and column 0 are left out of the candidates.
    for (std::int32_t y = 1; y < static_cast<std::int32_t>(stratum::grid_height); ++y)
      for (std::int32_t x = 1; x < static_cast<std::int32_t>(stratum::grid_width); ++x) {
        const std::int32_t d = std::max(std::abs(x - own.x), std::abs(y - own.y));
        // Distance is the larger of the two axis gaps. A cell 2 across and 1 down is in ring 2 and
        // gets priority 2. Rings 1 to 3 come first, then the wearer's own cell with 4, and all
        // farther cells share 5.
        ranked.push_back({d == 0 ? 4 : d < 4 ? d : 5, {x, y}});
      }
    // A copy of the acting unit's engine: the draw leaves no trace.
    Xorshift::xorshift_t<64> engine;
    // Without an AI memory the engine stays as it was constructed.
    if (ai_t* ai = user->unit ? ai_memory(*user->unit) : nullptr) engine = ai->action_rng;
    shuffle_from_second(engine, std::span(ranked));
    // The sort must be stable: it keeps the shuffled order among cells of equal priority, so the
    // choice within a ring stays random.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ranked_t& a, const ranked_t& b) { return a.priority < b.priority; });
    for (const ranked_t& r : ranked) cells.push_back(r.cell);
  };

  std::vector<act::dropped_item_t> dropped;
  std::vector<std::shared_ptr<void>> held;
  std::vector<std::string> lines;
  // Walking from the end means that an erase shifts only entries already visited.
  for (std::size_t n = list.items.size(); n-- > 0;) {
    data::item_t& item = list.items[n];
    const info::unitinf_t* row = item_row_of(item);
    // A sealed piece stays on, as does one worn by another unit.
    if (!item.single() || item.holder != u.data_id() || !in_slot_mask(row, mask) || item.sealed()) continue;
    if (!cells_built) build_cells();
    const auto cell = std::find_if(cells.begin(), cells.end(), [&](stratum::point_t c) {
      const logic::placement_t request = placement_of(*system, *row);
      return can_place_at(*system, c, request.id, request.size, request.kind, false);
    });
    if (cell == cells.end()) continue;
    // The copy that goes to the floor has no holder, while the list entry remains worn until
    // placing has succeeded.
    data::item_t loose = item;
    loose.holder = 0;
    const auto [object, shown] = put_dropped_item(*system, *row, *cell, loose);
    if (!object) continue;
    // A used cell is withdrawn, so the next piece lands elsewhere. At the feet there is just one
    // cell, which is why a second piece stays worn.
    cells.erase(cell);
    // The piece is taken off while it is still in the list; after the erase the reference must not
    // be used.
    list.unequip(item);
    lines.push_back(item_line(at_feet ? dropped_here_text : dropped_away_text, loose));
    list.erase(item, true);
    dropped.push_back({object->serial, shown});
    held.push_back(object);
  }
  if (!dropped.empty()) {
    auto drop = std::make_unique<act::drop_items_t>();
    drop->items = std::move(dropped);
    // The suborder holds the floor objects by shared pointer, next to the serials it works with.
    drop->keep = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(held));
    order->suborders.push_back(std::move(drop));
    u.free_caches();
    for (const std::string& line : lines) push_show_log_at(*order, line, 4);
  }
  return true;
}

// ---- taken off ----

bool unequip_t::is_hit(unit_status_t& target) {
  return memo_hit(target, [&] {
    if (!target.unit || target.unit->hp() < 1.0) return false;
    const float c = row_real(*record, 0);
    // A chance that is no number counts as certain, like 1 and above; 0 and below never hits.
    // Neither case draws from the engine. With 0.25 a draw of 0.2 hits and one of 0.3 misses.
    if (std::isnan(c) || c >= 1.0f) return true;
    if (c <= 0.0f) return false;
    return data::dungeon_section().get_for_update().hit_rng(use && use->item != nullptr).canonical() < c;
  });
}

bool unequip_t::compute(act::subject_t& subject, unit_status_t& target) {
  // The hit test runs before the party test, so a target outside the party also goes through it.
  if (subject.hits < hit_hit || !target.unit || !is_hit(target) || !is_party(*target.unit)) return false;
  unit::unit_t& u = *target.unit;
  const std::int32_t mask = row_param(*record, 0);
  data::item_list_t& list = data::game_sections().items.get_for_update();
  std::vector<std::string> lines;
  for (int slot = 0; slot < 3; ++slot) {
    if ((mask & (1 << slot)) == 0) continue;
    const auto it = list.find_equipped_by_slot(u.data_id(), slot);
    // An empty slot, or a piece that can_unequip answers with anything but 0, is passed over and
    // the other slots still go on.
    if (it == list.end() || list.can_unequip(*it) != 0) continue;
    // The line is made while the piece is still worn; unlike in a drop, the item remains in the
    // belongings.
    lines.push_back(item_line(dropped_here_text, *it));
    list.unequip(*it);
  }
  // Nothing taken off counts as no effect, and the caches stay untouched.
  if (lines.empty()) return false;
  u.free_caches();
  for (const std::string& line : lines) push_show_log_at(*order, line, 4);
  return true;
}

void take_used_item(std::int32_t slot) {
  const auto& items = data::game_sections().items.get().items;
  if (slot < 0 || static_cast<std::size_t>(slot) >= items.size()) {
    print_log("take_used_item: belongings index %d outside the list of %zu; nothing taken", slot, items.size());
    return;
  }
  data::item_list_t& list = data::game_sections().items.get_for_update();
  data::item_t& entry = list.items[static_cast<std::size_t>(slot)];
  // A stack of 3 loses one piece and stays; a single item or a stack of 1 goes as a whole entry.
  list.erase(entry, entry.single() || entry.count <= 1);
}

}  // namespace ostrel::battle::logic
