/*
 * Builds items, settles whether they are identified, and keeps item lists in order while entries
 * are equipped, stacked, moved and erased. The can_ checks return a result code, and the
 * operations behind them mostly rely on the caller having asked first. Entries are told apart by
 * their address in the vector, so adding or erasing can invalidate references and iterators a
 * caller still holds. Being equipped is just the holder field of an entry, and changing it goes
 * together with invalidate_passives. Only identified stacks share entries, so identification is
 * settled before counts are combined.
 */
#include <algorithm>
#include <set>

#include "base/log_print.h"
#include "data/btConfig.h"
#include "data/data_hooks.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::data {

namespace {

// Kinds 7 to 9 take one entry per item, and kinds 6, 10 and 11 are counted. can_add refuses a row
// of any other kind.
bool item_kind_single(std::int32_t kind) { return kind >= 7 && kind <= 9; }
bool item_kind_stack(std::int32_t kind) { return kind == 6 || kind == 10 || kind == 11; }
bool item_row_cursed(const info::unitinf_t* row) { return row && (row->flags68 & 0x04); }
std::int32_t item_kind_of(const item_t& item) { return item.master ? item.master->kind : 0; }

}  // namespace

// A null row gives id 0 and an empty item that is treated as a stack of 1. Identification 0 sets
// neither flag and leaves the decision to identified() or roll_identified().
item_t::item_t(const info::unitinf_t* row, int identification) {
  master = row;
  id = row ? row->id : 0;
  if (row && item_kind_single(row->kind)) flags |= kSingle;
  if (identification == 2 && id != 0) flags |= kIdentified;
  if (identification == 1) flags |= kUnidentified;
  if (!single()) count = 1;
}

// The first question settles the matter for good: without row bit 0x01 the item is stored as
// unidentified. For ordinary items roll_identified must run before, since it leaves decided items
// alone.
bool item_t::identified() {
  if (id == 0) return false;
  if (flags & (kUnidentified | kIdentified)) return (flags & kIdentified) != 0;
  if (master && (master->flags68 & 0x01)) {
    flags |= kIdentified;
    return true;
  }
  flags |= kUnidentified;
  return false;
}

void item_t::set_identified(bool yes) {
  if (id == 0) return;
  flags = yes ? (flags & ~kUnidentified) | kIdentified : (flags & ~kIdentified) | kUnidentified;
}

void item_t::roll_identified(Xorshift::xorshift_t<64>& engine) {
  if (master && (master->flags68 & 0x01)) {
    set_identified(true);
    return;
  }
  // Stands before the test for a decided item, so a sealed or cursed item becomes unidentified
  // even if it was identified.
  if ((single() && sealed()) || item_row_cursed(master)) {
    set_identified(false);
    return;
  }
  if (flags & (kUnidentified | kIdentified)) return;
  if (!DataHooks().battle_system()) {
    set_identified(true);
    return;
  }
  const identification_map_t& map = dungeon_section().get().identification.get();
  const auto seen = map.find(id);
  if (seen != map.end() && seen->second != 0) {
    // A stored state of 1 means unidentified and 2 or more identified; 0 counts as no entry and
    // goes on to the chance.
    set_identified(seen->second >= 2);
    return;
  }
  const double chance = config_t::instance().get_double(single() ? 38 : 39, 0.0);
  // A chance of 1 or more, or of 0 or less, is settled without a draw, so the engine does not
  // move.
  if (chance >= 1.0) {
    set_identified(true);
  } else if (chance > 0.0) {
    const double u = engine.canonical();
    set_identified(chance > u);
  } else {
    set_identified(false);
  }
}

void identify_kind(std::int32_t id) {
  dungeon_record_t& record = dungeon_section().get();
  const identification_map_t& map = record.identification.get();
  const auto state = map.find(id);
  // The record is touched only if the state is not yet 2, so repeating the call leaves the
  // section's bytes_valid alone.
  if (state == map.end() || state->second != 2) {
    dungeon_section().bytes_valid = 0;
    record.identification.get_for_update()[id] = 2;
  }
  item_list_t& belongings = game_sections().items.get();
  bool changed = false;
  for (item_t& item : belongings.items) {
    if (item.id != id) continue;
    item.flags = (item.flags & ~item_t::kUnidentified) | item_t::kIdentified;
    changed = true;
  }
  if (changed) game_sections().items.bytes_valid = 0;
}

bool item_t::same_stack(const item_t& other) const {
  // The whole flag word must match, so identified and unidentified items never share a stack.
  // Count and float value are not compared.
  if (id != other.id || flags != other.flags) return false;
  if (!single()) return true;
  return level == other.level && appends[0] == other.appends[0] && appends[1] == other.appends[1];
}

std::int32_t item_t::use_effect_id() const {
  if (master && item_kind_stack(master->kind) && master->effect_present != 0) return master->effect_id;
  return static_cast<std::int32_t>(0x80000000u);
}

int item_t::can_equip_by(std::int32_t unit_id) const {
  if (unit_id == 0) return kItemNoUnit;
  if (id == 0 || !master || !single()) return kItemInvalid;
  switch (master->kind) {
    case 8:
    case 9:
      return kItemAllowed;
    case 7: {
      const info::unitinf_t* unit = find_unit_row(unit_id);
      if (!unit) return kItemNoUnit;
      // One common bit between the unit's mask and the weapon's bits is enough.
      return (unit->weapon_mask & master->weapon_bits()) != 0 ? kItemAllowed : kItemCannotEquip;
    }
    default:
      return kItemCannotEquip;
  }
}

std::int32_t item_t::stack_limit() const {
  if (!master || master->stack_limit <= 0) return 1;
  return master->stack_limit;
}

// ---- Lists ----

bool item_list_t::contains(const item_t* item) const {
  return !items.empty() && item >= items.data() && item < items.data() + items.size();
}

int item_list_t::can_equip(item_t& item, const item_t* entry, std::int32_t unit_id) {
  const int code = item.can_equip_by(unit_id);
  if (code != kItemAllowed) return code;
  // A sealed item that is equipped cannot change hands, not even to the unit that holds it.
  if (item.single() && item.sealed() && item.holder != 0) return kItemLocked;
  const std::int32_t kind = item_kind_of(item);
  for (const item_t& other : items) {
    // Skips the list entry that stands for the item itself, which matters when item is a copy.
    // Another sealed item of the same kind on this unit blocks the place.
    if (&other == entry) continue;
    if (item_kind_of(other) == kind && other.sealed() && other.single() && other.holder == unit_id) return kItemLocked;
  }
  return kItemAllowed;
}

int item_list_t::equip(item_t& item, std::int32_t unit_id, bool seal, const seal_callback_t& callback) {
  if (item.holder == unit_id) return 1;
  const std::int32_t kind = item_kind_of(item);
  for (item_t& other : items) {
    if (&other == &item) continue;
    // Only unsealed items give way; a sealed one would stay equipped beside the new one, which is
    // why can_equip is asked first.
    if (item_kind_of(other) == kind && other.single() && !other.sealed() && other.holder == unit_id) {
      other.holder = 0;
      invalidate_passives();
    }
  }
  item.holder = unit_id;
  if (item.id != 0) item.flags = (item.flags & ~item_t::kUnidentified) | item_t::kIdentified;
  invalidate_passives();
  if (!seal || !(item_row_cursed(item.master) || item.sealed())) {
    item.flags &= ~item_t::kSealed;
    return 1;
  }
  // The seal is set before the callback runs, so the callback sees the item sealed. True lifts it
  // and gives 1; false or no callback keeps it and gives 2. The entry must stay in place during
  // the call.
  item.flags |= item_t::kSealed;
  invalidate_passives();
  if (!callback || !callback()) return 2;
  item.flags &= ~item_t::kSealed;
  invalidate_passives();
  return 1;
}

int item_list_t::can_unequip(const item_t& item) const {
  if (!contains(&item)) return kItemNotInList;
  if (!item.single()) return kItemCannotEquip;
  if (item.sealed() && item.holder != 0) return kItemLocked;
  return kItemAllowed;
}

void item_list_t::unequip(item_t& item) {
  if (!item.single() || item.holder == 0) return;
  item.holder = 0;
  invalidate_passives();
}

item_list_t::iterator item_list_t::find_equipped_by_slot(std::int32_t unit_id, int slot) {
  // Holder 0 means not equipped, so without this test unit 0 would match the first free item.
  // Slots 0 to 2 stand for kinds 7 to 9.
  if (unit_id == 0 || slot < 0 || slot > 2) return end();
  const std::int32_t kind = 7 + slot;
  for (auto it = begin(); it != end(); ++it) {
    if (it->single() && item_kind_of(*it) == kind && it->holder == unit_id) return it;
  }
  return end();
}

int item_list_t::can_add(item_t item) const {
  if (item.id == 0) return kItemInvalid;
  if (item.master) {
    if (item.id != item.master->id) return kItemInvalid;
    if (item.single() && !item_kind_single(item.master->kind)) return kItemInvalid;
    if (!item.single() && !item_kind_stack(item.master->kind)) return kItemInvalid;
  }
  if (!item.single() && item.count <= 0) return kItemInvalid;
  if (items.size() < limit) return kItemAllowed;
  // Asked on the local copy, which can settle its flags. That has to come before same_stack, which
  // compares them.
  if (item.single() || !item.identified()) return kItemNoRoom;
  const std::int32_t cap = item.stack_limit();
  std::int32_t n = item.count;
  for (const item_t& entry : items) {
    if (!entry.same_stack(item)) continue;
    // With a limit of 10 and entries of 8 and 9, adding 3 puts 2 in the first and 1 in the second,
    // so it fits in a full list. An entry above the limit gives a negative room and is passed
    // over.
    const std::int32_t room = std::min(cap - entry.count, n);
    if (room > 0) n -= room;
    if (n <= 0) return kItemAllowed;
  }
  return kItemNoRoom;
}

item_list_t::iterator item_list_t::add(item_t item) {
  // Does not test the list's limit; the caller asks can_add first.
  if (item.single() || !item.identified()) {
    items.push_back(item);
    return items.end() - 1;
  }
  const std::int32_t cap = item.stack_limit();
  std::int32_t n = item.count;
  std::ptrdiff_t last = -1;
  for (std::size_t i = 0; i < items.size() && n > 0; ++i) {
    item_t& entry = items[i];
    if (!entry.same_stack(item)) continue;
    const std::int32_t room = std::min(cap - entry.count, n);
    if (room <= 0) continue;
    entry.count += room;
    n -= room;
    last = static_cast<std::ptrdiff_t>(i);
  }
  if (n > 0) {
    item.count = n;
    items.push_back(item);
    return items.end() - 1;
  }
  // Returns the entry topped up last, or end() if the count was 0 or less and nothing was added.
  return last >= 0 ? items.begin() + last : end();
}

int item_list_t::can_erase(const item_t& item) const {
  if (!contains(&item)) return kItemNotInList;
  if (item.sealed() && item.single() && item.holder != 0) return kItemLocked;
  return kItemAllowed;
}

bool item_list_t::erase(item_t& item, bool whole) {
  // An item of another list (or a copy) would make the removal below write
  // outside the vector.
  if (!contains(&item)) {
    print_log("item_list_t::erase: the item 0x%08x is not an entry of the list", item.id);
    return false;
  }
  // True tells the caller that the entry still exists with one item less; false after a removal
  // means that later entries have moved down by one.
  if (!whole && !item.single() && item.count > 1) {
    --item.count;
    return true;
  }
  if (item.single() && item.holder != 0 && !item.sealed()) {
    item.holder = 0;
    invalidate_passives();
  }
  items.erase(items.begin() + (&item - items.data()));
  return false;
}

int item_list_t::can_move(item_list_t& source, item_t& item) {
  if (&source == this) return kItemSameList;
  if (item.single()) {
    const int code = source.can_unequip(item);
    if (code != kItemAllowed) return code;
  }
  const int code = source.can_erase(item);
  if (code != kItemAllowed) return code;
  item_t copy = item;
  // One piece is enough to allow the move, because move() then carries over as many as fit.
  if (!copy.single() && copy.count > 1) copy.count = 1;
  return can_add(copy);
}

std::pair<bool, item_list_t::iterator> item_list_t::move(item_list_t& source, item_t& item, bool all) {
  if (!source.contains(&item) || &source == this) {
    print_log("item_list_t::move: the item 0x%08x is not an entry of another list", item.id);
    return {false, end()};
  }
  item_t copy = item;
  if (copy.single()) {
    if (item.holder != 0) invalidate_passives();
    // The item arrives unequipped, and a stack travels one piece at a time so that it can stop
    // when the room runs out. With all false the room is not tested here.
    copy.holder = 0;
  } else if (copy.count >= 2) {
    copy.count = 1;
  }
  const std::ptrdiff_t index = &item - source.items.data();
  std::pair<bool, iterator> result{false, end()};
  do {
    // Moving a whole entry, what does not fit stays where it was: the list
    // never grows past its limit, whatever the caller checked before.
    if (all && can_add(copy) != kItemAllowed) {
      if (result.second == end()) print_log("item_list_t::move: no room for the item 0x%08x", item.id);
      result.first = true;
      break;
    }
    item_t& entry = source.items[static_cast<std::size_t>(index)];
    if (entry.single() || entry.count < 2) {
      if (entry.single() && entry.holder != 0 && !entry.sealed()) {
        entry.holder = 0;
        invalidate_passives();
      }
      source.items.erase(source.items.begin() + index);
      result.first = false;
    } else {
      --entry.count;
      result.first = true;
    }
    result.second = add(copy);
  } while (all && result.first);
  return result;
}

bool item_list_t::move_all(item_list_t& source, int& counter) {
  counter = 0;
  std::size_t i = 0;
  while (i < source.items.size()) {
    if (can_move(source, source.items[i]) != kItemAllowed) {
      ++i;
      continue;
    }
    const std::size_t before = source.items.size();
    move(source, source.items[i], true);
    // When the entry is gone, the next one has moved to index i, so i stays. The counter counts
    // entries that left completely; one moved in part is stepped over.
    if (source.items.size() < before) {
      ++counter;
    } else {
      ++i;
    }
  }
  return source.items.empty();
}

bool item_list_t::can_move_all(const item_list_t& source, int& counter) const {
  // Plays the whole move through on copies, so neither list changes and stacks compete for room as
  // they would in the real move.
  item_list_t destination = *this;
  item_list_t from = source;
  return destination.move_all(from, counter);
}

void item_list_t::merge_stacks() {
  std::set<std::int32_t> finished;
  auto is_stack = [](item_t& e) { return !e.single() && e.identified(); };
  // Moves one piece per pass from the last matching entry to the first one with room, then starts
  // over. With a limit of 10, counts 7, 5, 4 become 10, 5, 1 and then 10, 6.
  for (;;) {
    bool again = false;
    for (std::size_t p = 0; p < items.size() && !again; ++p) {
      item_t& first = items[p];
      if (!is_stack(first) || first.count >= first.stack_limit() || finished.count(first.id)) continue;
      for (std::size_t q = items.size() - 1; q > p; --q) {
        item_t& later = items[q];
        if (!is_stack(later) || later.id != first.id) continue;
        ++first.count;
        if (later.count < 2) {
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(q));
        } else {
          --later.count;
        }
        again = true;
        break;
      }
      // No later entry has this id, so the remembered id spares the following passes the search.
      if (!again) finished.insert(first.id);
    }
    if (!again) return;
  }
}

item_list_t::iterator item_list_t::find_best(std::int32_t id, std::int32_t level, std::int32_t unit_id) {
  if (id == 0) return end();
  const info::unitinf_t* row = find_unit_row(id);
  if (row && item_kind_single(row->kind)) {
    iterator best[3] = {end(), end(), end()};  // free, other units, this unit
    for (auto it = begin(); it != end(); ++it) {
      if (it->id != id || it->level != level || !it->identified()) continue;
      const int group = it->holder == 0 ? 0 : it->holder != unit_id ? 1 : 2;
      const auto score = [](const item_t& e) { return e.level + e.append_count_with_mark(); };
      // Levels are equal here, so the append count decides, and on a tie the earlier entry stays.
      // The groups are then tried in order, so a free item beats an equipped one with more
      // appends.
      if (best[group] == end() || score(*it) > score(*best[group])) best[group] = it;
    }
    for (iterator it : best) {
      if (it != end()) return it;
    }
    return end();
  }
  // For stacks the level and the unit do not matter; the smallest count wins, so nearly empty
  // entries are found first.
  iterator best = end();
  for (auto it = begin(); it != end(); ++it) {
    if (it->id != id || !it->identified()) continue;
    if (best == end() || it->count < best->count) best = it;
  }
  return best;
}

}  // namespace ostrel::data
