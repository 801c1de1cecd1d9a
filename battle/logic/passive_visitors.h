// The small function objects the rules hand to the helpers that walk a
// unit's passive entries: each decides one thing and says here what. A
// visitor is called once per entry of one passive kind and answers true to
// stop the walk; an entry reads as the signed words a, b, c (args) and d
// (the word at 28), then its floats.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"
#include "data/info_records.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

// The value "none" in an entry's words.
inline constexpr std::int32_t entry_none = static_cast<std::int32_t>(0x80000000u);

// ---- the per-unit turn step ----

// Trap regrowth (passive 14): the entry raises the count toward c by at most
// b; the wait keeps the smallest a seen. Never stops.
struct trap_regrowth_t {
  double& current;
  double& total;
  double& floor;
  bool operator()(const info::passiveinf_t& entry) const;
};

// A kept condition (passive 135): the unit takes the condition a names
// unless it carries it. Never stops.
struct kept_condition_t {
  unit::unit_t& unit;
  bool operator()(const info::passiveinf_t& entry) const;
};

// ---- the execution engine ----

// Stops at the first entry whose a is the id.
struct passive_find_a_t {
  std::int32_t id;
  bool operator()(const info::passiveinf_t& entry) const { return entry.args[0] == id; }
};

// Collects a of every entry whose b is the id. Never stops.
struct passive_collect_b_t {
  std::int32_t id;
  std::vector<std::int32_t>& found;
  bool operator()(const info::passiveinf_t& entry) const;
};

// At the entry whose a is the id, stores its b and stops.
struct passive_store_t {
  std::int32_t id;
  std::int32_t& use_field;
  bool operator()(const info::passiveinf_t& entry) const;
};

// Keeps an entry whose float number `index` (0: the first) is a sure chance
// (at least 1), or a positive chance the draw falls below. Never stops.
struct passive_chance_t {
  std::size_t index;
  std::vector<const info::passiveinf_t*>& kept;
  Xorshift::xorshift_t<32>& engine;
  bool operator()(const info::passiveinf_t& entry) const;
};

// For each of b, c and d up to the first none that names a skill row, the
// map keeps the larger of its level and the entry's level (the low half of
// a). Never stops.
struct passive_levels_t {
  std::map<std::int32_t, std::int16_t>& levels;
  bool operator()(const info::passiveinf_t& entry) const;
};

// Adds the entry's value while the unit carries condition a (0: any) and
// lacks condition b (0: none asked). Never stops.
struct conditional_sum_t {
  const unit::unit_t& unit;
  double& total;
  bool operator()(const info::passiveinf_t& entry) const;
};
// That sum over the unit's entries of the kind.
double conditional_passive_sum(const unit::unit_t& unit, std::int32_t kind);

// ---- the cell-set builders ----

// At the entry whose a is the id: the range b and whether c is set (a
// replaced range) or clear (a secondary range); stops there. Without such
// an entry the outputs stay.
struct passive_range_t {
  std::int32_t id;
  std::int32_t& range;
  bool& flag;
  bool flag_when_set;
  bool operator()(const info::passiveinf_t& entry) const;
};
// The range that replaces the record's (passive 106): the flag forces every
// offset.
inline passive_range_t replaced_range(std::int32_t id, std::int32_t& range, bool& flag) {
  return {id, range, flag, true};
}
// The secondary range the record takes instead (passive 104): the flag keeps
// the plain pattern mode.
inline passive_range_t secondary_range(std::int32_t id, std::int32_t& range, bool& flag) {
  return {id, range, flag, false};
}

// ---- the placement tests ----

// A movement restriction (passive 25): clears in the mask the bits the
// entry's two flag bytes (the low two bytes of a) name:
// bits 1, 3, 4, 5 of the first byte (without bit 1 for the second variant)
// and bits 0 to 3 of the second. Never stops.
struct restriction_mask_t {
  std::uint8_t (&mask)[2];
  bool with_bit_1;
  bool operator()(const info::passiveinf_t& entry) const;
};

// ---- the damage helper ----

// The extremes of the skill factors (passive 6): an entry counts when b is
// none or the element, and a is 1 with bit 0 of the flags or a is 3 with bit
// 1; a counted entry's second float lowers the lowest negative or raises the
// highest positive. Never stops.
struct skill_factor_extremes_t {
  std::int32_t element;
  std::uint8_t flags;
  double& lowest;
  double& highest;
  bool operator()(const info::passiveinf_t& entry) const;
};

}  // namespace ostrel::battle::logic
