// What the scripts announce about a floor: summons that became available,
// and the start of a floor, when belongings grow or change and the
// difficulty reveals parts of the floor.
#pragma once

namespace ostrel::battle {

class system_t;

// Logs every summon skill that the party's valets unlocked since the table
// was last built.
void on_summons_added(system_t& world);

// The growth of the items named by the active player's passive 110: first
// each may change into its successor by the chance of its growth, then each
// grows toward its maximum. True when an item changed.
bool grow_items_on_floor(system_t& world);

// Reveals the minimap and marks enemies, traps or items as the dungeon
// record's reveal word asks.
void reveal_on_floor(system_t& world);

}  // namespace ostrel::battle
