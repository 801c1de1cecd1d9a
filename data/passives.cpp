/*
 * Gathers passives into multimaps keyed by kind, answers queries over them, and ages, removes or
 * moves conditions. passive_multimap caches the player's map until invalidate_passives drops it,
 * so a change to the player's values or items shows only after an invalidation. The queries also
 * count the player's conditions when they are given that same cached map. The functions that
 * shrink a condition list record its ids before their first change, which lets a caller compare
 * before and after.
 */
#include "data/passives.h"

#include <algorithm>

#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::data {

std::uint32_t passive_change_count = 0;

namespace {

passive_map_ptr& player_passive_cache() {
  static passive_map_ptr cache;
  return cache;
}

}  // namespace

void invalidate_passives() {
  if (++passive_change_count == 0) passive_change_count = 1;
  // Callers that still hold the old pointer keep a usable map, but it is no longer the cached one,
  // so conditions_for stops adding the player's conditions to it.
  player_passive_cache().reset();
  auto& status = game_sections().status;
  if (!status) return;
  std::int32_t* cached = status->content.cached;
  if (cached[0] == 0 && cached[1] == -1 && cached[2] == 0) return;
  cached[0] = 0;
  cached[1] = -1;
  cached[2] = 0;
  status->bytes_valid = 0;
}

passive_map_ptr passive_multimap() {
  passive_map_ptr& cache = player_passive_cache();
  if (cache) return cache;
  auto map = std::make_shared<passive_map_t>();
  // Cached before it is filled, so a nested call during the build gets the unfinished map instead
  // of starting another build.
  cache = map;
  const std::int32_t player = ivalue(0);
  add_passive_rows(*map, player, 1);
  if (ivalue(16) == player) add_passive_rows(*map, ivalue(15), 1);
  // Collects the passives of marked single items that someone other than the player holds,
  // evaluated for that holder. They stay apart from the player's map because only their kind 61
  // entries are passed on to it below.
  passive_map_t shared;
  for (const item_t& item : game_sections().items.get().items) {
    item.add_master_passives(*map, player, false);
    item.add_append_passives(*map, player, false);
    if (item.master && (item.master->flags69 & 0x04) && item.single() && item.holder != 0 && item.holder != player) {
      item.add_master_passives(shared, item.holder, false);
    }
  }
  const auto [first, last] = shared.equal_range(61);
  for (auto it = first; it != last; ++it) map->emplace(it->first, it->second);
  return map;
}

passive_map_ptr unit_passives(passive_map_ptr& holder, const info::unitinf_t& unit_row,
                              const std::set<std::int32_t>& listed_ids, bool flag) {
  // A filled holder is returned as it stands, so new listed ids or another flag take effect only
  // after the caller resets it.
  if (holder) return holder;
  holder = std::make_shared<passive_map_t>();
  const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(unit_row.id);
  for (const info::passiveinf_t* row = first; row != last; ++row) {
    if (row->requirement != 0) {
      const bool listed = listed_ids.count(row->requirement) != 0;
      const bool exclusion = (row->flags & 0x04) != 0;
      // Flag 0x04 turns the requirement round. With requirement 500, a row without the flag is
      // kept only if 500 is listed, and a row with it only if 500 is not.
      if (listed == exclusion) continue;
    }
    holder->emplace(row->kind, std::make_pair(passive_t{unit_row.id, row->variant, row}, 1u));
  }
  if (flag && !(unit_row.flags72 & 0x04)) add_passive_rows(*holder, 0x24010003, 1);
  return holder;
}

namespace {

// The condition list that goes with a map: the given one, or for the
// player's cached map the player's own conditions.
const condition_list_t* conditions_for(const passive_map_t& map, const condition_list_t* conditions) {
  if (conditions) return conditions;
  const passive_map_ptr& cache = player_passive_cache();
  // Compares addresses, not contents, so a copy of the player's map brings no conditions with it.
  if (cache && cache.get() == &map && game_sections().status) return &game_sections().status->get().conditions;
  return nullptr;
}

}  // namespace

std::map<const info::passiveinf_t*, std::int32_t> passives_of(info::passive kind, const passive_map_t& map,
                                                              const condition_list_t* conditions) {
  std::map<const info::passiveinf_t*, std::int32_t> counts;
  const auto [first, last] = map.equal_range(kind);
  // Entries that share a row add up. A map entry without a row is counted under the null key, so
  // users of the result must test the row, as tick_conditions does.
  for (auto it = first; it != last; ++it) counts[it->second.first.row] += static_cast<std::int32_t>(it->second.second);
  if (const condition_list_t* list = conditions_for(map, conditions)) {
    const auto [cfirst, clast] = list->equal_range(kind);
    for (auto it = cfirst; it != clast; ++it) {
      if (it->second.row) counts[it->second.row] += 1;
    }
  }
  return counts;
}

bool any_passive_in(info::passive kind, const passive_map_t& map, const passive_predicate_t& predicate) {
  const auto [first, last] = map.equal_range(kind);
  for (auto it = first; it != last; ++it) {
    const info::passiveinf_t* row = it->second.first.row;
    if (!row) continue;
    // The repeats matter when the predicate can answer differently each time, as a chance roll
    // does: a count of 3 gives three tries.
    for (std::uint32_t n = 0; n < it->second.second; ++n) {
      if (predicate(*row)) return true;
    }
  }
  return false;
}

bool any_passive(info::passive kind, const passive_map_t& map, const condition_list_t* conditions,
                 const passive_predicate_t& predicate) {
  if (any_passive_in(kind, map, predicate)) return true;
  if (const condition_list_t* list = conditions_for(map, conditions)) {
    const auto [first, last] = list->equal_range(kind);
    for (auto it = first; it != last; ++it) {
      if (it->second.row && predicate(*it->second.row)) return true;
    }
  }
  return false;
}

bool kind_present(info::passive kind, const std::set<info::passive>& kinds, const passive_map_t& map) {
  return kinds.count(kind) != 0 || map.count(kind) != 0;
}

std::vector<std::int32_t> passive_ids(const condition_list_t& list) {
  std::vector<std::int32_t> ids;
  ids.reserve(list.size());
  for (const auto& [kind, entry] : list) ids.push_back(entry.id);
  // The list is ordered by kind, so equal ids can lie apart, and std::unique drops only
  // neighbours.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

namespace {

void note_first_removal(condition_change_t& change, const condition_list_t& list) {
  // Must be called before the erase, while the list is still complete. Later removals in the same
  // pass keep the first snapshot.
  if (change.removed) return;
  change.ids_before = passive_ids(list);
  change.removed = true;
}

}  // namespace

condition_change_t tick_conditions(condition_list_t& list,
                                   const std::map<const info::passiveinf_t*, std::int32_t>& speed_rows,
                                   bool half_speed) {
  condition_change_t change;
  for (auto it = list.begin(); it != list.end();) {
    condition_entry_t& entry = it->second;
    if (!entry.row) {
      note_first_removal(change, list);
      it = list.erase(it);
      continue;
    }
    double decrement = 1.0;
    // An entry that has a row but no condition row loses exactly 1 per turn, untouched by speed
    // rows or halving.
    if (entry.condition) {
      // Conditions with this flag do not run down, so their remaining time stays as it is.
      if (entry.condition->flags & 0x20) {
        ++it;
        continue;
      }
      float speed = 1.0f;
      for (const auto& [row, count] : speed_rows) {
        // Each matching row adds its value times its count to the base speed of 1: a value of 0.5
        // counted twice gives 2 per turn, or 1 after halving.
        if (row && row->args[0] == entry.id) speed += static_cast<float>(count) * row->value;
      }
      decrement = speed;
      if (half_speed && entry.id != 0x24000004) decrement /= 2.0;
    }
    entry.remaining -= decrement;
    // An entry at 0 survives until the next turn: starting from 2 at speed 1 it passes 1 and 0 and
    // goes on the third. The margin keeps small rounding errors around 0 from ending it a turn
    // early.
    if (entry.remaining < -0.1) {
      note_first_removal(change, list);
      it = list.erase(it);
      continue;
    }
    ++it;
  }
  return change;
}

condition_change_t remove_conditions(condition_list_t& list, std::int32_t id) {
  condition_change_t change;
  for (auto it = list.begin(); it != list.end();) {
    // The id is compared with the row's owner, not with the entry's own id. Entries without a row
    // go whatever the id, so a removal can be reported for an id that was not in the list.
    if (!it->second.row || it->second.row->owner_id == id) {
      note_first_removal(change, list);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return change;
}

condition_move_t move_conditions(condition_list_t& source, condition_list_t& target, bool filter) {
  condition_move_t result;
  for (auto it = source.begin(); it != source.end();) {
    const info::conditioninf_t* row = it->second.condition;
    const bool movable = row && (row->flags & 0x40) && (!filter || !(row->flags & 0x04));
    if (!movable) {
      ++it;
      continue;
    }
    // Both snapshots are taken before the first transfer, since each move changes both lists. They
    // stay empty when nothing moves.
    if (!result.moved) {
      result.target_ids_before = passive_ids(target);
      result.source_ids_before = passive_ids(source);
      result.moved = true;
    }
    // Copied into the target first, because the erase destroys the entry that the iterator refers
    // to.
    target.emplace(it->first, it->second);
    it = source.erase(it);
  }
  return result;
}

}  // namespace ostrel::data
