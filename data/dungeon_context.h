// The dungeon context: which dungeon the current floor belongs to. It selects
// the dropped-item tables and is kept in the saved game data ("inf").
#pragma once

#include <cstdint>

namespace ostrel::info {

extern std::int32_t dungeon_kind;   // 0 normal, 1 to 3 the special dungeons
extern std::int32_t dungeon_level;  // 0 to 3; at least 1 whenever the kind is not 0
extern std::int32_t dungeon_value;
extern bool dungeon_flag;
extern bool dungeon_plain;  // dungeon_level is 0 or less

// Sets the context with the level clamped: above 3 to 3, below 1 to 1 when
// the kind is not 0 and to 0 when it is.
void set_dungeon_context(std::int32_t kind, std::int32_t level, std::int32_t value, bool flag);
// Kind, level and value 0, the flag false, plain.
void reset_dungeon_context();

}  // namespace ostrel::info
