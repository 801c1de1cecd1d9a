/*
 * Keeps one table of callable services for the scene cores, built from neutral entries on first
 * use. Callers share it by reference, so an entry assigned through core_hooks() is what later
 * callers run.
 */
#include "core/core_hooks.h"

#include "base/installed.h"

namespace ostrel::core {

core_hooks_t neutral_core_hooks() {
  // A default-made std::function is empty and throws std::bad_function_call when called. Since
  // callers do not test entries, a new field needs an assignment here and a row in report_empty.
  core_hooks_t h;
  h.pause_inactive = [] { return false; };
  h.set_cursor_mode = [](int) {};
  h.cursor_mode = [] { return 0; };
  h.skip_mode = [] { return false; };
  h.set_skip_mode = [](bool) {};
  h.script_stack = [] { return std::vector<std::string>{}; };
  h.call_script = [](const std::string&, const std::string&) { return 0; };
  h.collect_script_garbage = [] {};
  return h;
}

core_hooks_t& core_hooks() {
  static core_hooks_t hooks = neutral_core_hooks();
  return restorable_table(hooks, &neutral_core_hooks);
}

int report_empty(const core_hooks_t& h) {
  // A neutral lambda counts as filled; an entry is reported when its std::function has no target.
  return report_empty_entries("core_hooks", {{"pause_inactive", static_cast<bool>(h.pause_inactive)},
                                             {"set_cursor_mode", static_cast<bool>(h.set_cursor_mode)},
                                             {"cursor_mode", static_cast<bool>(h.cursor_mode)},
                                             {"skip_mode", static_cast<bool>(h.skip_mode)},
                                             {"set_skip_mode", static_cast<bool>(h.set_skip_mode)},
                                             {"script_stack", static_cast<bool>(h.script_stack)},
                                             {"call_script", static_cast<bool>(h.call_script)},
                                             {"collect_script_garbage", static_cast<bool>(h.collect_script_garbage)}});
}

}  // namespace ostrel::core
