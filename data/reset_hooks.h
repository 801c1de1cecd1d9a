// The steps of the clearing of the whole game data that belong to later
// parts of the program, in the order the clearing runs them. Each part fills
// its entry at start-up; an empty entry does nothing. Open entries:
//   release_process_bodies - the camp and battle process bodies
//   clear_operation_guide  - the battle screen's operation guide and its queue
//   free_battle_documents  - the range and motion documents
//   clear_rule_cache       - the cached table of the battle rules
// The master tables unload themselves (every table is known to the table
// base), and the game data's own stores are cleared directly.
#pragma once

#include <functional>

namespace ostrel::data {

struct reset_hooks_t {
  // Step 1, before anything of the game data changes.
  std::function<void()> release_process_bodies;
  // Step 2, after the kept "battle" bytes are emptied.
  std::function<void()> clear_operation_guide;
  // Step 7, after the master tables are unloaded.
  std::function<void()> free_hit_table;
  // Step 8, after the battle texts are emptied.
  std::function<void()> free_battle_documents;
  // Step 8, after the level value table is emptied.
  std::function<void()> clear_rule_cache;
};

reset_hooks_t& ResetHooks();

}  // namespace ostrel::data
