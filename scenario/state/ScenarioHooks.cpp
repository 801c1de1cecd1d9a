#include "scenario/state/ScenarioHooks.h"

#include "base/installed.h"

namespace Script {

namespace {
// The neutral bodies: the scenario without the areas above it (no battle
// functions to add, no dialog mode to switch, no battle shown, no dialog
// holding the program).
void no_battle_functions(lua_State*) {}
void dialog_mode_alone(bool) {}
bool nothing_above() { return false; }

scenario_hooks_t make_scenario_hooks() {
  scenario_hooks_t h;
  h.bind_to_global = &no_battle_functions;
  h.enable_dialog_box = &dialog_mode_alone;
  h.battle_shown = &nothing_above;
  h.dialog_mode = &nothing_above;
  return h;
}
}  // namespace

scenario_hooks_t& ScenarioHooks() {
  static scenario_hooks_t hooks = make_scenario_hooks();
  return ostrel::restorable_table(hooks, make_scenario_hooks);
}

int report_empty(const scenario_hooks_t& hooks) {
  return ostrel::report_empty_entries(
      "scenario_hooks_t", {{"bind_to_global", !ostrel::holds_body(hooks.bind_to_global, &no_battle_functions)},
                           {"enable_dialog_box", !ostrel::holds_body(hooks.enable_dialog_box, &dialog_mode_alone)},
                           {"battle_shown", !ostrel::holds_body(hooks.battle_shown, &nothing_above)},
                           {"dialog_mode", !ostrel::holds_body(hooks.dialog_mode, &nothing_above)}});
}

}  // namespace Script
