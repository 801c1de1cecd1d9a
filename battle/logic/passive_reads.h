// Passive look-ups that first ask whether the unit holds any passive at all.
// Most units of a battle hold none and no condition either: with its kept
// passive table and its condition list both empty, every look-up of every
// kind finds nothing, so these answer at once and ask the unit's own
// look-ups only otherwise. Nothing is kept between calls: each call reads
// the two tables as they stand.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

// The unit keeps its passive table (the one its look-ups read) and both it
// and its condition list are empty. A unit whose table is not kept yet, or
// with no condition list of its own, is asked in full.
inline bool holds_no_passive(const unit::unit_t& unit) {
  const data::passive_map_t* kept = unit.kept_passives();
  if (!kept || !kept->empty()) return false;
  const data::condition_list_t* list = unit.conditions();
  return list && list->empty();
}

inline bool has_passive_of(const unit::unit_t& unit, std::int32_t kind) {
  return !holds_no_passive(unit) && unit.has_passive(kind);
}

inline std::map<const info::passiveinf_t*, std::int32_t> passive_entries_of(const unit::unit_t& unit,
                                                                            std::int32_t kind) {
  if (holds_no_passive(unit)) return {};
  return unit.passive_entries(kind);
}

// The unit's passive-27 state, which is 0 without passive 27.
inline std::int32_t passive_27_state_of(const unit::unit_t& unit) {
  return holds_no_passive(unit) ? 0 : unit.passive_27_state();
}

// The visitor is wrapped for the unit's walk only when there is one to run.
template <class Visit>
bool for_each_passive_of(const unit::unit_t& unit, std::int32_t kind, Visit&& visit) {
  if (holds_no_passive(unit)) return false;
  return unit.for_each_passive(kind, std::forward<Visit>(visit));
}

}  // namespace ostrel::battle::logic
