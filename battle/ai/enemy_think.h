// The share of a turn of every unit the program moves by itself: the
// dispatch by class to the enemy or the valet think, and the enemy think,
// which tries a skill, keeps away when calm, chases what it notices, patrols
// its room and walks the corridors, its mood kept in its AI memory from turn
// to turn.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "battle/ai/ai_step.h"
#include "battle/battle_fwd.h"
#include "battle/logic/rules.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// Bumps the order serial, then the enemy think for an enemy (a scripted
// answer of the enemy first), the valet think for a valet, 0 for any other
// unit. 0 nothing done, -1 moved (or chose to stay), else the action
// choice's result.
std::int32_t think_npc(const think_args_t& args);
std::int32_t think_enemy(const think_args_t& args);

// One noticed unit per room of its top-left cell (-1 none), the first entered.
using noticed_t = std::map<std::int32_t, std::shared_ptr<unit::unit_t>>;

// Visits every live unit of the world's registry (the caller's unit
// included) through weak references, so a unit that dies during another's
// visit is skipped. Returns false.
bool for_each_registered_unit(system_t& world, const std::function<void(const std::shared_ptr<unit::unit_t>&)>& visit);
// Enters every unit the observer notices from the room with its margin.
void notice_units(system_t& world, const unit::unit_t& observer, std::int32_t room, std::int32_t margin, bool blind,
                  noticed_t& noticed);
// The point lies in the area grown by one cell on every side.
bool near_area(const stratum::rect_t& area, stratum::point_t point);
// The plain strike of the attacker reaches the defender in its hostile mode.
bool can_strike(const unit::unit_t& attacker, const unit::unit_t& defender);
// The sight of an AI unit: blind (passive 29, margin 0), else the balance
// constant's margin.
struct sight_t {
  bool blind = false;
  std::int32_t margin = 2;
};
sight_t sight_of(const unit::unit_t& unit);
// The room of the cell (-1 none or off the floor).
std::int32_t room_at(const unit::unit_t& unit, stratum::point_t cell);

}  // namespace ostrel::battle::logic
