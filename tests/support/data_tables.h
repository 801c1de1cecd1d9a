// The game data's tables to the battle, filled for tests that run the game
// data without the battle: nothing to save, no battle world, and clearing
// steps with nothing to clear. Start-up fills them with the battle's own
// functions; the test main empties them after every test.
#pragma once

#include "data/data_hooks.h"
#include "data/reset_hooks.h"

namespace test_support {

inline void fill_data_tables() {
  ostrel::data::data_hooks_t& data = ostrel::data::DataHooks();
  data.save_state = [](odlWriter&) { return false; };
  data.battle_system = [] { return false; };
  ostrel::data::reset_hooks_t& reset = ostrel::data::ResetHooks();
  reset.clear_operation_guide = [] {};
  reset.free_hit_table = [] {};
  reset.free_battle_documents = [] {};
  reset.clear_rule_cache = [] {};
}

}  // namespace test_support
