#include "scenario/state/ScenarioHooks.h"

#include "base/installed.h"

namespace Script {

namespace {
scenario_hooks_t make_scenario_hooks() {
  scenario_hooks_t h;
  h.battle_shown = [] { return false; };
  h.dialog_mode = [] { return false; };
  return h;
}
}  // namespace

scenario_hooks_t& ScenarioHooks() {
  static scenario_hooks_t hooks = make_scenario_hooks();
  return ostrel::restorable_table(hooks, make_scenario_hooks);
}

int report_empty(const scenario_hooks_t& hooks) {
  return ostrel::report_empty_entries("scenario_hooks_t", {{"bind_to_global", bool(hooks.bind_to_global)},
                                                           {"enable_dialog_box", bool(hooks.enable_dialog_box)},
                                                           {"battle_shown", bool(hooks.battle_shown)},
                                                           {"dialog_mode", bool(hooks.dialog_mode)}});
}

}  // namespace Script
