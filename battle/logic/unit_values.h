// The quantities an effect record names by a small integer (the value
// kind), read and written on units through their snapshots; the record of
// the player's resources a use changed; the passives an attacker brings; the
// trap-cell test of the engine; the units the rules moved during a use; and
// a held unit kept on its holder after a move.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"
#include "data/passives.h"

namespace ostrel::battle::act {
struct gauges_t;
}

namespace ostrel::battle::logic {

class action_t;
struct unit_status_t;

// Kinds 1 to 13 read A, 14 to 26 the same kinds of B, 27 the input, 28 A's
// level; any other kind reads 0.
double value_of_kind(const unit_status_t& a, const unit_status_t& b, std::int32_t kind, double input);
// Kind 27 reads the maximum of kind m (23 the target's snapshot maximum HP;
// for the player 24 to 26 its MP, TP and DP maxima), else the default; any
// other kind is value_of_kind of the action's user and the target.
double action_value(const action_t& action, const unit_status_t& target, std::int32_t kind, std::int32_t m,
                    double fallback);
// Writes kind 23 (the snapshot unit's HP; true), 24 to 26 (the player's MP,
// TP and DP; a companion's TP is the player's; false); nothing elsewhere.
bool set_value(double value, unit_status_t& target, std::int32_t kind);

// Notes a change of kind 24, 25 or 26 (MP, TP, DP; others are ignored) in
// the record's group: the first call of a use fixes the old value; later
// ones move the new value and add up.
void note_resource_change(act::gauges_t& record, std::int32_t kind, double new_value, double change,
                          double old_value);

// The passives an attacker brings to a hit: an item's when the use employs
// one, else the unit's own.
struct passive_source_t {
  const data::passive_map_t* item_passives = nullptr;
  const unit::unit_t* unit = nullptr;

  bool has(std::int32_t kind) const;
  // The entries of the kind with their counts.
  std::map<const info::passiveinf_t*, std::int32_t> entries(std::int32_t kind) const;
  // True at the first entry (asked once per count) the predicate accepts.
  bool any_entry(std::int32_t kind, const data::passive_predicate_t& predicate) const;
};

// Whether the snapshot's one-cell unit stands on a trap of type 5, kept
// until the unit moves.
bool on_trap_cell(unit_status_t& status);

// The units the rules moved, made or replaced during a use, in order; the
// sight step takes them.
std::vector<std::shared_ptr<unit::unit_t>>& changed_units();
void push_changed_unit(const std::shared_ptr<unit::unit_t>& unit);

// After the holder moved: the relation follows the holder, and the held unit
// goes onto the holder's cell (for a larger holder, the cell of its area
// nearest to the held unit's place, the first met on ties); when it moved,
// the callback gets it and its old rectangle.
using unit_moved_t = std::function<void(unit::unit_t& unit, const stratum::rect_t& old_area)>;
void follow_holder(unit::unit_t& holder, const unit_moved_t& moved);

}  // namespace ostrel::battle::logic
