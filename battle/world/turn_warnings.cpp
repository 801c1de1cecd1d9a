#include "battle/world/turn_warnings.h"

#include <string>

#include "battle/btSystem.h"
#include "data/btConfig.h"
#include "data/floor_progress.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// The world's warning record as the check reads it: a is the elapsed count
// at the last announcement, b the next threshold (0: scan again), c the next
// level, stage the current level, flag the final level.
constexpr std::uint32_t kNoFurtherLevel = 0x7FFFFFFFu;
constexpr std::uint32_t kWarningCountId = 53;
constexpr std::uint32_t kFirstThresholdId = 54;
constexpr std::int32_t kFirstWarningText = 234;

// The threshold of level i; negative ones count as 0, and so does an id
// beyond the table's reach.
std::uint32_t warning_threshold(std::int32_t level) {
  const std::int64_t id = static_cast<std::int64_t>(kFirstThresholdId) + 3 * static_cast<std::int64_t>(level);
  if (id > 0xFFFFFFFFll) return 0;
  const std::int32_t t = data::config_t::instance().get_int(static_cast<std::uint32_t>(id), 0);
  return t < 0 ? 0u : static_cast<std::uint32_t>(t);
}

}  // namespace

void check_turn_warnings(system_t& world, bool silent) {
  world.input_values[0] = static_cast<std::int32_t>(world.ex_turn);
  if (floor_type_of(world.current_floor.floor_word) == kFloorRest) return;
  const std::int32_t count = data::config_t::instance().get_int(kWarningCountId, 0);
  const std::uint32_t elapsed = world.ex_turn - world.tw_turn;
  system_t::warning_t& w = world.warning;

  const std::uint32_t next = static_cast<std::uint32_t>(w.b);
  if (next != 0) {
    if (next <= elapsed && next < kNoFurtherLevel && w.c >= 0) announce_turn_warning(world, w.c, elapsed, silent, count);
    return;
  }

  w.b = static_cast<std::int32_t>(kNoFurtherLevel);
  w.c = -1;
  for (std::int32_t i = count - 1; i >= 0; --i) {
    const std::uint32_t t = warning_threshold(i);
    if (t <= static_cast<std::uint32_t>(w.a)) break;
    if (t <= elapsed) {
      announce_turn_warning(world, i, elapsed, silent, count);
      if (!silent) break;
    } else {
      w.b = static_cast<std::int32_t>(t);
      w.c = i;
    }
  }
}

void announce_turn_warning(system_t& world, std::int32_t level, std::uint32_t elapsed, bool silent,
                           std::int32_t count) {
  system_t::warning_t& w = world.warning;
  w.b = 0;
  w.a = static_cast<std::int32_t>(elapsed);
  Interface::interface_t& screen = *world.interface;
  if (!silent) screen.container()->push(screen.log(1, 0, text_args_t(kFirstWarningText + level, 0).to_narrow()));
  screen.container()->push(screen.warning_level(level, silent));
  w.flag = count != 0 && level + 1 >= count;
  w.stage = level;
}

}  // namespace ostrel::battle
