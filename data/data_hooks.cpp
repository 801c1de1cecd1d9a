/*
 * Holds the one table of callbacks through which the game data reaches the battle, reports its
 * empty entries, and can fill it with defaults that say no battle is running.
 */
#include "data/data_hooks.h"

#include "base/installed.h"
#include "data/reset_service.h"

namespace ostrel::data {

namespace {
data_hooks_t make_data_hooks() { return {}; }
}  // namespace

data_hooks_t& DataHooks() {
  static data_hooks_t hooks = make_data_hooks();
  return restorable_table(hooks, make_data_hooks);
}

int report_empty(const data_hooks_t& hooks) {
  return report_empty_entries("data_hooks_t",
                              {{"save_state", bool(hooks.save_state)}, {"battle_system", bool(hooks.battle_system)}});
}

void fill_standalone_hooks() {
  // A reference, so the assignments change the shared table itself.
  data_hooks_t& data = DataHooks();
  data.save_state = [](odlWriter&) { return false; };
  data.battle_system = [] { return false; };
  reset_service_slot().install(nullptr);
}

}  // namespace ostrel::data
