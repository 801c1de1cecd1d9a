// What the game data asks of the battle above it. Start-up fills every entry
// (and logs any it left empty) with the battle's own functions.
#pragma once

#include <functional>

class odlWriter;

namespace ostrel::data {

struct data_hooks_t {
  // Writes the running battle world's state into an open root map; true when
  // written, false while no battle world runs (then no "battle" key).
  std::function<bool(odlWriter& root_map)> save_state;
  // Whether the running "Battle" body holds a battle world; while none does,
  // items found outside a dungeon run are identified.
  std::function<bool()> battle_system;
};

data_hooks_t& DataHooks();
// Logs one line per empty entry; how many were empty.
int report_empty(const data_hooks_t& hooks);
// Fills this table and the reset's as the game data runs without a battle (a
// tool, a test, a fuzz target): nothing to save, no world, nothing to clear.
void fill_standalone_hooks();

}  // namespace ostrel::data
