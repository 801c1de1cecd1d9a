// What the camp asks of the battle above it. Start-up fills every entry (and
// logs any it left empty) with the battle's own functions.
#pragma once

#include <functional>
#include <memory>

namespace ostrel::camp {

class io_t;

struct camp_hooks_t {
  // A new game-state interface of the running battle; empty while no battle
  // runs (the camp then works on the saved game data).
  std::function<std::shared_ptr<io_t>()> make_io;
};

camp_hooks_t& CampHooks();
// Logs one line per empty entry; how many were empty.
int report_empty(const camp_hooks_t& hooks);
// Fills the table as the camp runs without a battle (a test): no battle runs.
void fill_standalone_hooks();

}  // namespace ostrel::camp
