// How the battle world describes a new unit's or floor object's actor to the
// battle screen, and the commands that follow the new actor: a valet's
// cockpit panel, the condition icons and aura of a unit, a trap's
// visibility, and, during the run, the refresh of what the player sees.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"
#include "battle/logic/roster/spawn.h"

namespace ostrel::Interface {
struct unit_actor_init_t;
}
namespace ostrel::core {
class core_t;
}

namespace ostrel::battle {

// The presentation mode of an object that appears during the run; other
// modes are the floor set-up and the restore.
inline constexpr std::int32_t present_during_run = 2;

std::shared_ptr<Interface::unit_actor_init_t> unit_actor_init(system_t& world, unit::unit_t& unit);
std::shared_ptr<Interface::unit_actor_init_t> lower_actor_init(system_t& world, unit::lower_t& object);

// The actor kind of a unit: 13 the player, 12 other friends, 9 to 11 bosses
// by size, 8 the hostile form, 6 or 7 other enemies, 0 neutral units.
std::int32_t unit_actor_kind(const unit::unit_t& unit);
// The actor kind of a floor object: 2 items, 5 object actors, 1, 4, 3 the
// trap kinds 3, 4, 5, else 0.
std::int32_t lower_actor_kind(const info::unitinf_t* row);

// The actor a row shows as: its alias, or the row itself when it has none
// (0x21FFFFFF); 0 without a row.
std::int32_t actor_id_of(const info::unitinf_t* row);

void present_unit_extras(system_t& world, present_handle_t& handle, unit::unit_t& unit, std::int32_t mode);
void present_lower_extras(system_t& world, present_handle_t& handle, unit::lower_t& object, std::int32_t mode);
void present_sight_change(system_t& world, present_handle_t& handle, std::int32_t mode);

// For the presentation orders: when the core is a battle world, its
// presentation of the unit (mode 2) behind the handle. The handle is passed
// on in any case.
present_handle_t present_unit_in_core(core::core_t* core, unit::unit_t& unit, present_handle_t handle);

// The enemy's display: maximum and stored HP, danger and name.
void refresh_enemy_plate(system_t& world, const std::shared_ptr<unit::enemy_unit_t>& enemy,
                         present_handle_t& handle);

}  // namespace ostrel::battle
