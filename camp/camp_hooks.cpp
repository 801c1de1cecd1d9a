#include "camp/camp_hooks.h"

#include "base/installed.h"
#include "data/camp_io.h"

namespace ostrel::camp {

namespace {
camp_hooks_t make_camp_hooks() { return {}; }
}  // namespace

camp_hooks_t& CampHooks() {
  static camp_hooks_t hooks = make_camp_hooks();
  return restorable_table(hooks, make_camp_hooks);
}

int report_empty(const camp_hooks_t& hooks) {
  return report_empty_entries("camp_hooks_t", {{"make_io", bool(hooks.make_io)},
                                               {"sort_mode", bool(hooks.sort_mode)},
                                               {"autosave", bool(hooks.autosave)},
                                               {"OpenSaveMenu", bool(hooks.OpenSaveMenu)},
                                               {"OpenLoadMenu", bool(hooks.OpenLoadMenu)},
                                               {"clear_autosave_pending", bool(hooks.clear_autosave_pending)}});
}

void fill_standalone_hooks() {
  CampHooks().make_io = [] { return std::shared_ptr<io_t>(); };
  CampHooks().sort_mode = [] { return 2u; };
  CampHooks().autosave = [] {};
  CampHooks().OpenSaveMenu = [] { return false; };
  CampHooks().OpenLoadMenu = [] { return false; };
  CampHooks().clear_autosave_pending = [] {};
}

}  // namespace ostrel::camp
