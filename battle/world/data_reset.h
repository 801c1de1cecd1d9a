// The battle's steps of the clearing of the whole game data.
#pragma once

namespace ostrel::battle {

// Fills the game data's clearing steps that belong to the battle.
void install_reset_service();

}  // namespace ostrel::battle
