// The player's passives and the passive rules shared by items, conditions
// and battle units. A passive is one btPassive row conferred on a holder by
// its unit id, an item it carries or wears, or an active condition; every
// rule that asks how strong an effect is goes through the queries here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "data/conditions.h"
#include "data/master_rows.h"

namespace ostrel::info {
// The passive kind of a btPassive row; the battle rules that query a kind
// give it its meaning.
using passive = std::int32_t;
}  // namespace ostrel::info

namespace ostrel::data {

struct passive_t {
  std::int32_t owner_id = 0;
  std::int32_t variant = 0;
  const info::passiveinf_t* row = nullptr;
};

// An ordered multimap in which a new entry goes after the entries of its key.
template <class K, class V>
using multimap_ex = std::multimap<K, V>;

// Kind -> (passive, how many times it is conferred).
using passive_map_t = multimap_ex<info::passive, std::pair<passive_t, std::uint32_t>>;
using passive_map_ptr = std::shared_ptr<passive_map_t>;
using passive_predicate_t = std::function<bool(const info::passiveinf_t&)>;

// Counts invalidations; after 0xFFFFFFFF it goes on at 1, so it is never 0
// after the first one.
extern std::uint32_t passive_change_count;

// Drops the player's cached passives, counts one more change and resets the
// status record's passive caches (marking the record changed only when they
// were not reset already).
void invalidate_passives();

// The player's passives, built on first use after an invalidation.
passive_map_ptr passive_multimap();

// Every row of the owner, in table order, count times (nothing for a count
// of 0 or below).
void add_passive_rows(passive_map_t& map, std::int32_t owner, std::int32_t count);

// A battle unit's passives, built once into `holder`: the rows of the unit's
// own id whose requirement the listed ids satisfy, and with `flag` set the
// rows of 0x24010003 unless the unit row's flags word has bit 2.
passive_map_ptr unit_passives(passive_map_ptr& holder, const info::unitinf_t& unit_row,
                              const std::set<std::int32_t>& listed_ids, bool flag);

// Per-row counts of one kind. With the player's cached map and no condition
// list, the player's conditions count too.
std::map<const info::passiveinf_t*, std::int32_t> passives_of(info::passive kind, const passive_map_t& map,
                                                              const condition_list_t* conditions);
// Whether some row of the kind satisfies the predicate; an entry is tested
// once per unit of its count, each condition with a row once.
bool any_passive(info::passive kind, const passive_map_t& map, const condition_list_t* conditions,
                 const passive_predicate_t& predicate);
// The multimap part of any_passive alone.
bool any_passive_in(info::passive kind, const passive_map_t& map, const passive_predicate_t& predicate);
bool kind_present(info::passive kind, const std::set<info::passive>& kinds, const passive_map_t& map);

// The ids of a condition list, ascending, without repeats.
std::vector<std::int32_t> passive_ids(const condition_list_t& list);

struct condition_change_t {
  bool removed = false;
  std::vector<std::int32_t> ids_before;
};
// One turn of decay; speed rows are a per-row count map of the holder.
condition_change_t tick_conditions(condition_list_t& list,
                                   const std::map<const info::passiveinf_t*, std::int32_t>& speed_rows,
                                   bool half_speed);
// Removes the entries without a row and those whose row's owner is the id.
condition_change_t remove_conditions(condition_list_t& list, std::int32_t id);

struct condition_move_t {
  std::vector<std::int32_t> source_ids_before;
  std::vector<std::int32_t> target_ids_before;
  bool moved = false;
};
// Moves the movable conditions (flag 0x40; with the filter only those
// without 0x04) from source to target.
condition_move_t move_conditions(condition_list_t& source, condition_list_t& target, bool filter);

// True for the passive kinds whose first argument names a game id.
bool passive_kind_has_id_argument(info::passive kind);
// Whether an entry of the kind has a row whose first argument is the id.
bool has_passive_argument(info::passive kind, std::int32_t id, const passive_map_t& map);
// Row -> total count of the row under the kind.
std::map<const info::passiveinf_t*, std::uint32_t> sum_passives(info::passive kind, const passive_map_t& map);

}  // namespace ostrel::data
