// Handing the player's state to the battle screen: the player's display
// set-up after a placement or restore, and the refresh of the acting units'
// conditions. (Where a new unit's or floor object's appearance is queued is
// the creation's, battle/logic/roster/spawn.h.)
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "battle/battle_fwd.h"
#include "interface/command.h"

namespace ostrel::driver {
class has_push_t;
}

namespace ostrel::battle {

class system_t;

// Clears the entry conditions of every acting unit, chained behind the
// handle made for a new valet when there is one.
void refresh_acting_units(system_t& world,
                          const std::map<const unit::unit_t*, Interface::handle_t>& valet_handles);

// The player's display set-up: status line, scope, marker, the MP raise of a
// new battle, and the party's gauges.
void present_player(system_t& world, const std::shared_ptr<unit::player_unit_t>& player);
void refresh_party_gauges(system_t& world, std::shared_ptr<driver::has_push_t> target);
void preload_party_puppets(system_t& world);
void queue_fast_forward(system_t& world);

}  // namespace ostrel::battle
