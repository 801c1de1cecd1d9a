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
                                               {"autosave", bool(hooks.autosave)}});
}

void fill_standalone_hooks() {
  CampHooks().make_io = [] { return std::shared_ptr<io_t>(); };
  CampHooks().sort_mode = [] { return 2u; };
  CampHooks().autosave = [] {};
}

}  // namespace ostrel::camp
