// The battle's table of the summon skills the party has unlocked, shared by
// every battle world and rebuilt when the program's data version moves.
#pragma once

#include "data/deviltry.h"

namespace ostrel::battle {

class system_t;

// The table for the number of stored valets that are not excluded; rebuilt
// only when that number changed since the last data version.
const info::deviltry_table_t& hit_table(system_t& world);
// Drops the shared table (the reset of the game data).
void free_hit_table();

}  // namespace ostrel::battle
