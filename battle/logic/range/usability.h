// The small questions the rules, the AI, the player's input and the menus
// ask again and again: may this unit act, move or use this skill now; may it
// stand on this rectangle; may it step in this direction; where does it
// slide when a diagonal step is blocked. None of them changes anything.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The unit is held by a living holder, or holds a unit that still stands.
bool in_hold_relation(const unit::unit_t& unit);
// A stationary unit, or an enemy under the special condition.
bool cannot_act(const unit::unit_t& unit);

// 0 when nothing blocks the unit; 1 it cannot act at all, 6 a hostile unit
// while the battle is frozen; with passive 54: 2 to 5 by its conditions.
std::int32_t block_reason(const unit::unit_t& unit);
bool can_act(const unit::unit_t& unit);
// The block reason, or 6 when the unit's restrictions forbid every action.
std::int32_t act_block_reason(const unit::unit_t& unit);
bool can_move(const unit::unit_t& unit);
bool can_use_skill(const unit::unit_t& unit, const info::skillinf_t& record);
// can_use_skill, and the MP to pay for it (unless the floor makes skills
// free); a cost of 127 takes all the MP there is, at least 1.
bool can_afford_skill(const unit::unit_t& unit, const info::skillinf_t& record);
// The whole test of a player command; skip_unit_checks leaves out what the
// unit and its companions must be able to do.
bool can_use_skill_now(const unit::unit_t& unit, const info::skillinf_t& record, bool skip_unit_checks);
// False when one of the unit's restrictions carries the use lock.
bool no_use_lock(const unit::unit_t& unit);
// The party skill needs every active valet recorded in the dungeon record
// (the valets that set out), and no other.
bool whole_party_present();
// The menus' test of a skill inside a dungeon: the active player can afford
// it, and the party skill finds the whole party present.
bool dungeon_set_check(system_t& world, const info::skillinf_t* skill);

// Whether the unit may stand on the rectangle. Mode 1: the player's own
// moves (party units that nobody holds never block); mode 0: a party unit
// also passes the party units that act after it and have not moved; mode 2:
// the floor alone; any other mode: every unit blocks but a stationary one,
// for a unit whose row passes stationary units.
bool is_area_free(const unit::unit_t& unit, std::int32_t mode, const stratum::rect_t& rect);
bool is_area_free_at(const unit::unit_t& unit, std::int32_t mode, stratum::point_t point);
// The same, asking only `near`: every other unit of the world's map whose
// area meets a rectangle holding `rect`, in map order (see units_meeting).
bool is_area_free_among(const unit::unit_t& unit, std::int32_t mode, const stratum::rect_t& rect,
                        std::span<const unit::unit_t* const> near);
// The other units of the unit's world whose area meets the rectangle, in
// map order: a rectangle's free test that asks them alone answers as one
// that asks the whole map (each question starts with the overlap).
std::vector<const unit::unit_t*> units_meeting(const unit::unit_t& unit, const stratum::rect_t& rect);
// A step onto the rectangle in the direction: the target free for the
// unit's side (mode 3 keeps mode 3), and for a diagonal both cells beside
// the corner floor. A direction outside 0 to 7 is refused.
bool can_step(const unit::unit_t& unit, const stratum::rect_t& target, std::int32_t direction, std::int32_t mode);
bool can_step_dir(const unit::unit_t& unit, std::int32_t direction, std::int32_t mode);
// The direction the player's movement input actually takes (the angle of the
// input in radians, north 0, clockwise), or -1.
std::int32_t slide_step(const unit::unit_t& unit, std::int32_t direction, float angle);

}  // namespace ostrel::battle::logic
