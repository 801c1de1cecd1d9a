// The actions of the player's two plain commands, as the turn runs them: the
// stay and the step in a direction.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"
#include "battle/logic/turn/turn_sequencer.h"

namespace ostrel::battle::logic {

// The player stays: its last use becomes the stay, a still order with the
// value follows. False: no action was used.
player_action_t stay_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t value);
// The player steps in the direction (below 9; others only mark the use).
player_action_t step_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t direction);

}  // namespace ostrel::battle::logic
