// What the camp asks of the battle above it. Start-up fills every entry (and
// logs any it left empty) with the battle's own functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace ostrel::camp {

class io_t;

struct camp_hooks_t {
  // A new game-state interface of the running battle; empty while no battle
  // runs (the camp then works on the saved game data).
  std::function<std::shared_ptr<io_t>()> make_io;
  // The battle option "BtlSortMode": 0 no tidy, 1 no tidy inside a dungeon,
  // 2 tidy on request, 3 automatic tidy.
  std::function<std::uint32_t()> sort_mode;
  // After a menu result of 0 or more: an automatic save now when saving is
  // allowed, else one marked pending.
  std::function<void()> autosave;
  // The save and load screens of the system screens: false when a blocking
  // top-level menu is already open (nothing opens).
  std::function<bool()> OpenSaveMenu;
  std::function<bool()> OpenLoadMenu;
  // Drops the battle's pending automatic save (the save and the return to
  // the title have just saved or leave the run).
  std::function<void()> clear_autosave_pending;
};

camp_hooks_t& CampHooks();
// Logs one line per empty entry; how many were empty.
int report_empty(const camp_hooks_t& hooks);
// Fills the table as the camp runs without a battle (a test): no battle runs,
// the tidy is offered on request, nothing is saved and no save or load
// screen opens.
void fill_standalone_hooks();

}  // namespace ostrel::camp
