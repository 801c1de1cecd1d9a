// Which floor of a dungeon the player stands on, and in which phase of it.
// The state lives in integer game variables (6 the floor word, 7 the serial,
// 18 the level, 22 a pending monster phase, 33 a next-floor override), so it
// survives saves and works with or without a battle world.
#pragma once

#include <cstdint>
#include <string>

#include "data/data_fwd.h"

namespace ostrel::battle {

// Floor types (bits 16-23 of a floor word) and flags (bits 24-31).
enum floor_type : std::uint32_t {
  kFloorNormal = 0,
  kFloorMonster = 1,
  kFloorRest = 2,
  kFloorBoss = 3,
  kFloorEvent = 4,
  kFloorRescue = 5,
};
inline constexpr std::uint32_t kFloorLast = 0x01;
inline constexpr std::uint32_t kFloorPreBoss = 0x02;
inline constexpr std::uint32_t kFloorNoRest = 0x04;
inline constexpr std::uint32_t kFloorPlainName = 0x40;
// A dark floor: the stage is dimmed while the floor is played.
inline constexpr std::uint32_t kFloorDark = 0x80;

constexpr std::uint32_t floor_type_of(std::uint32_t word) { return (word >> 16) & 0xFFu; }
constexpr std::uint32_t floor_flags_of(std::uint32_t word) { return word >> 24; }
constexpr std::uint32_t make_floor_word(std::uint32_t word, std::uint32_t type, std::uint32_t flags) {
  return (word & 0xFFFFu) | ((type & 0xFFu) << 16) | ((flags & 0xFFu) << 24);
}

// The dungeon kind of a dungeon id: 1 for 0x25100008 and 0x25100009, 3 for
// 0x2510000A, else 0; and its maze rank (1, 2, 3, else 0).
std::int32_t dungeon_kind_of(std::int32_t dungeon_id);
std::int32_t maze_rank_of(std::int32_t dungeon_id);

// A floor row by key: a value whose top byte is 0x25 is a dungeon id and
// finds that dungeon's first row; any other value is a serial.
const info::floorinf_t* find_floor_row(std::int32_t key);

// Sets the dungeon context from the arguments, finds the floor and enters it;
// the floor's dungeon id, or 0 (logged) when no row is found.
std::int32_t init_floor(std::int32_t floor, std::int32_t use_kind, std::int32_t value, bool flag);
// Writes the floor variables of a row: a boss floor starts in its rest
// phase, special dungeons skip rest phases. Always true.
bool enter_floor(const info::floorinf_t& row);
// Advances to the next phase of the floor or to the next row; false when
// there is no current floor or no next row.
bool next_floor(bool skip_boss, bool allow_monster, bool event);

// The serial of the first row of a key's dungeon (0 when not found).
std::int32_t entry_floor_serial(std::int32_t key);
// The floor's display name; the same with the current floor's number in the
// form of the current floor's type. Empty when unknown.
std::string floor_name(std::int32_t serial);
std::string floor_name_ex(std::int32_t serial);

// The fields of the dungeon run record that floor changes use: the engine of
// the monster-phase chance, the two values a floor advance clears and the
// serial of the last monster phase.
struct floor_fields_t {
  static double monster_draw(data::dungeon_record_t& record);
  static void clear_per_floor(data::dungeon_record_t& record);
  static void set_last_monster_serial(data::dungeon_record_t& record, std::int32_t serial);
};

}  // namespace ostrel::battle
