// The steps of the clearing of the whole game data that belong to the battle
// above it, in the order the clearing runs them. The battle installs its
// bodies at start-up; the neutral ones do nothing (a game data with no battle
// above it has nothing of the battle's to clear). The process bodies are
// released directly, the master tables unload themselves (every table is
// known to the table base), and the game data's own stores are cleared
// directly.
#pragma once

#include "base/installed.h"

namespace ostrel::data {

class reset_service_t {
 public:
  virtual ~reset_service_t() = default;
  // Step 2, after the kept "battle" bytes are emptied: the battle screen's
  // operation guide and its queue.
  virtual void clear_operation_guide() {}
  // Step 7, after the master tables are unloaded.
  virtual void free_hit_table() {}
  // Step 8, after the battle texts are emptied: the range and motion documents.
  virtual void free_battle_documents() {}
  // Step 8, after the level value table is emptied.
  virtual void clear_rule_cache() {}
  // Last: the record of the dungeon's events.
  virtual void clear_dungeon_events() {}
};

installed_t<reset_service_t>& reset_service_slot();
inline reset_service_t& reset_service() { return reset_service_slot().get(); }

}  // namespace ostrel::data
