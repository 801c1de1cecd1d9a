// What a use did to its units, written into the order's participants while
// the rules compute: HP and resource changes, and units that moved.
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

}  // namespace ostrel::battle::logic
