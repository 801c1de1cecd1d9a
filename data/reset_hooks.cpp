#include "data/reset_hooks.h"

#include "base/installed.h"

namespace ostrel::data {

namespace {
reset_hooks_t make_reset_hooks() { return {}; }
}  // namespace

reset_hooks_t& ResetHooks() {
  static reset_hooks_t hooks = make_reset_hooks();
  return restorable_table(hooks, make_reset_hooks);
}

int report_empty(const reset_hooks_t& hooks) {
  return report_empty_entries("reset_hooks_t", {{"clear_operation_guide", bool(hooks.clear_operation_guide)},
                                                 {"free_hit_table", bool(hooks.free_hit_table)},
                                                 {"free_battle_documents", bool(hooks.free_battle_documents)},
                                                 {"clear_rule_cache", bool(hooks.clear_rule_cache)},
                                                 {"clear_dungeon_events", bool(hooks.clear_dungeon_events)}});
}

}  // namespace ostrel::data
