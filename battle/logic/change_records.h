// What a use did to its units, written into the order's participants while
// the rules compute: HP and resource changes, units that moved (and units
// carried along by their holder), and the reaction cues a change gives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::act {
class unit_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

struct unit_status_t;

// Notes an HP change on the participant: the target's danger state, the
// first old HP kept, the new HP and the snapshot maximum; below 1 the
// participant is marked fallen; `kept_alive` marks a unit held at 1 HP.
void record_hp_change(act::unit_t& record, const unit_status_t& target, double change, double new_hp,
                      bool kept_alive, double old_hp);
// Kind 23 notes the HP change; 24 to 26 (MP, TP, DP) the player's resource
// change, on a target's record only (the user's record keeps none); other
// kinds nothing.
void record_change(act::unit_t& record, const unit_status_t& target, std::int32_t kind, double new_value,
                   double change, bool kept_alive, double old_value);

// The order's target record of the snapshot's unit, appended when missing.
act::subject_t& find_or_add_subject(act::action_t& order, const unit_status_t& status);

// The use's moves by unit serial: the areas before and after the last move.
using unit_moves_t = std::map<std::uint32_t, std::pair<stratum::rect_t, stratum::rect_t>>;
// A unit moved during the use: its records in the order show the new area,
// the move map keeps both areas, and the unit joins the moved units.
void on_unit_moved(act::action_t& order, unit_moves_t& moves, const std::shared_ptr<unit::unit_t>& unit,
                   const stratum::rect_t& old_area);

// ---- units carried along by their holder ----

// Writes the unit's current area into its records of the order (the
// user's, the targets'); false when it has none there.
bool show_area_in_order(act::action_t& order, const unit::unit_t& unit);

// Old and current area by unit serial, of units moved outside the order's
// records.
using moved_areas_t = std::map<std::uint32_t, std::pair<stratum::rect_t, stratum::rect_t>>;

// A held unit followed its holder: its records in the running order show
// where it is now; a unit the order has no record of goes into the moved
// map (keeping its first old area); the unit joins the changed units.
struct holder_moved_t {
  act::action_t* order = nullptr;
  moved_areas_t* moved = nullptr;
  void operator()(unit::unit_t& unit, const stratum::rect_t& old_area) const;
};

// ---- the reaction cues of a change ----

// The participant's unit row lets it speak reaction voices (byte 70 bit 5).
bool speaks(const act::unit_t* record);
// The low-HP cue: the change takes the unit from 21% or more of its maximum
// to below (whole percent, truncated).
bool crosses_low_hp(double before, double after, double max_hp);

}  // namespace ostrel::battle::logic
