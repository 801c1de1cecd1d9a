/*
 * Keeps the current dungeon context in globals that one setter writes together, so they stay in
 * step.
 */
#include "data/dungeon_context.h"

namespace ostrel::info {

std::int32_t dungeon_kind = 0;
std::int32_t dungeon_level = 0;
std::int32_t dungeon_value = 0;
bool dungeon_flag = false;
bool dungeon_plain = true;

void set_dungeon_context(std::int32_t kind, std::int32_t level, std::int32_t value, bool flag) {
  if (level > 3) level = 3;
  if (level < 1) level = kind != 0 ? 1 : 0;
  dungeon_kind = kind;
  dungeon_level = level;
  dungeon_value = value;
  dungeon_flag = flag;
  // Tests the clamped level: kind 2 with level 0 gives level 1, not plain.
  dungeon_plain = level <= 0;
}

void reset_dungeon_context() { set_dungeon_context(0, 0, 0, false); }

}  // namespace ostrel::info
