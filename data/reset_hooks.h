// The steps of the clearing of the whole game data that belong to the battle
// above it, in the order the clearing runs them. Start-up fills every entry
// (and logs any it left empty). The process bodies are released directly,
// the master tables unload themselves (every table is known to the table
// base), and the game data's own stores are cleared directly.
#pragma once

#include <functional>

namespace ostrel::data {

struct reset_hooks_t {
  // Step 2, after the kept "battle" bytes are emptied: the battle screen's
  // operation guide and its queue.
  std::function<void()> clear_operation_guide;
  // Step 7, after the master tables are unloaded.
  std::function<void()> free_hit_table;
  // Step 8, after the battle texts are emptied: the range and motion documents.
  std::function<void()> free_battle_documents;
  // Step 8, after the level value table is emptied.
  std::function<void()> clear_rule_cache;
  // Last: the record of the dungeon's events.
  std::function<void()> clear_dungeon_events;
};

reset_hooks_t& ResetHooks();
// Logs one line per empty entry that start-up fills; how many were empty.
int report_empty(const reset_hooks_t& hooks);

}  // namespace ostrel::data
