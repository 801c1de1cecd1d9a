// Floor choice and floor changes on the integer game variables.
#include "data/floor_progress.h"

#include <algorithm>
#include <cstdio>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "script/LuaScript.h"
#include "data/info_records.h"

namespace ostrel::battle {

namespace {

// These indexes are part of the save format: the integer variables are stored by position, so a
// changed number would make existing saves read some other variable.
constexpr unsigned kVarFloorWord = 6;
constexpr unsigned kVarFloorSerial = 7;
constexpr unsigned kVarFloorLevel = 18;
constexpr unsigned kVarMonsterPending = 22;
constexpr unsigned kVarNextFloor = 33;

// Looks at the top byte only: 0x25100008 shifted right by 24 gives 0x25 and counts as a dungeon
// id, while a serial such as 12 gives 0.
bool is_dungeon_id(std::int32_t key) { return (static_cast<std::uint32_t>(key) >> 24) == 0x25; }

fld_t<info::floorinf_t>& floor_table() { return fld_t<info::floorinf_t>::instance(); }

}  // namespace

std::int32_t dungeon_kind_of(std::int32_t dungeon_id) {
  switch (static_cast<std::uint32_t>(dungeon_id)) {
    case 0x25100008u:
    case 0x25100009u:
      return 1;
    case 0x2510000Au:
      return 3;
    default:
      return 0;
  }
}

std::int32_t maze_rank_of(std::int32_t dungeon_id) {
  switch (static_cast<std::uint32_t>(dungeon_id)) {
    case 0x25100008u:
      return 1;
    case 0x25100009u:
      return 2;
    case 0x2510000Au:
      return 3;
    default:
      return 0;
  }
}

const info::floorinf_t* find_floor_row(std::int32_t key) { return floor_table().find_serial(key); }

// The context is set before enter_floor because that method reads the dungeon level to decide
// whether a rest phase is skipped. When no row is found, the context set first stays in place,
// although 0 is returned.
std::int32_t init_floor(std::int32_t floor, std::int32_t use_kind, std::int32_t value, bool flag) {
  std::int32_t kind = 0;
  if (use_kind != 0) {
    std::int32_t id = floor;
    // dungeon_kind_of knows dungeon ids only, so a serial is first turned into its row's dungeon
    // id. In a row, serial holds the dungeon id and id holds the number kept in variable 7. An
    // unknown serial gives id 0 and so kind 0.
    if (!is_dungeon_id(floor)) {
      const info::floorinf_t* row = floor_table().find(floor);
      id = row ? row->serial : 0;
    }
    kind = dungeon_kind_of(id);
  }
  info::set_dungeon_context(kind, kind != 0 ? 1 : 0, value, flag);
  const info::floorinf_t* row = find_floor_row(floor);
  if (!row) {
    // Said at the script's line, the number as the script wrote it and in
    // hexadecimal as the table's ids are read.
    LuaScript::LogAsked("error: floor not found. %d (0x%X): btFloor has no row of that id, nor one of that serial",
                        floor, static_cast<unsigned>(floor));
    return 0;
  }
  // Replaces the provisional level 1 by the maze rank, now that the row is known: 0x25100009 has
  // kind 1 and goes from level 1 to level 2.
  if (kind != 0) info::set_dungeon_context(kind, maze_rank_of(row->serial), value, flag);
  enter_floor(*row);
  return row->serial;
}

// The two phase changes run in this order on purpose, the second working on the result of the
// first. A boss row with flags 0x01 becomes a rest floor with flags 0x03; at a dungeon level above
// 0 it turns back into a boss floor with 0x01. A row that is itself a rest floor also becomes a
// boss floor there.
bool enter_floor(const info::floorinf_t& row) {
  std::uint32_t type = floor_type_of(row.floor_word);
  std::uint32_t flags = floor_flags_of(row.floor_word);
  if (type == kFloorBoss && (flags & kFloorNoRest) == 0) {
    type = kFloorRest;
    flags |= kFloorPreBoss;
  }
  if (type == kFloorRest && info::dungeon_context().dungeon_level > 0) {
    type = kFloorBoss;
    flags &= ~kFloorPreBoss;
  }
  data::set_ivalue(kVarFloorLevel, row.level);
  data::set_ivalue(kVarFloorSerial, row.id);
  data::set_ivalue(kVarFloorWord, static_cast<std::int32_t>(make_floor_word(row.floor_word, type, flags)));
  if (type != kFloorMonster) data::set_ivalue(kVarMonsterPending, 0);
  return true;
}

// Tries the phase changes of the current floor first and moves to another row only when none
// applies. The order of the tests decides which phase wins; event comes before all others.
bool next_floor(bool skip_boss, bool allow_monster, bool event) {
  const std::int32_t serial = data::ivalue(kVarFloorSerial);
  const auto word = static_cast<std::uint32_t>(data::ivalue(kVarFloorWord));
  const std::int32_t override_serial = data::ivalue(kVarNextFloor);
  // Cleared before the first return, so an override lasts for one call, even one that ends in a
  // phase change or returns false.
  data::set_ivalue(kVarNextFloor, 0);
  data::dungeon_record_t& record = data::dungeon_section().get_for_update();
  floor_fields_t::clear_per_floor(record);
  if (word == 0) return false;

  const std::uint32_t type = floor_type_of(word);
  const std::uint32_t flags = floor_flags_of(word);
  const auto rewrite = [&](std::uint32_t new_type, std::uint32_t new_flags) {
    data::set_ivalue(kVarFloorWord, static_cast<std::int32_t>(make_floor_word(word, new_type, new_flags)));
  };
  if (event) {
    // The old type is not kept: a later call without event turns the event floor into a normal
    // one.
    rewrite(kFloorEvent, flags);
    return true;
  }
  // A pending phase in variable 22 forces the monster phase without a draw. If no monster phase
  // comes up, control falls through to the search for the next row.
  if (allow_monster && type == kFloorNormal) {
    bool monster = data::ivalue(kVarMonsterPending) != 0;
    if (!monster) {
      const double p = data::config_t::instance().get_double(78, 0.5);
      if (p >= 1.0) {
        // A draw is taken only for a chance strictly between 0 and 1, so the certain cases leave
        // the engine untouched. With p 0.5, a draw of 0.3 starts the phase and a draw of 0.5 does
        // not.
        monster = true;
      } else if (p > 0.0) {
        const double u = floor_fields_t::monster_draw(record);
        monster = p > u;
      }
    }
    if (monster) {
      rewrite(kFloorMonster, flags);
      floor_fields_t::set_last_monster_serial(record, serial);
      return true;
    }
  } else if (allow_monster && type == kFloorBoss) {
    // The floor word stays as it is: with allow_monster set, a boss floor reports success without
    // moving on.
    data::set_ivalue(kVarMonsterPending, 0);
    return true;
  }
  if (type == kFloorRest && !skip_boss) {
    rewrite(kFloorBoss, flags & ~kFloorPreBoss);
    data::set_ivalue(kVarMonsterPending, 0);
    return true;
  }
  if (type == kFloorEvent) {
    rewrite(kFloorNormal, flags);
    data::set_ivalue(kVarMonsterPending, 0);
    return true;
  }
  // The next row: the first whose serial is above the key. The override
  // names the first serial to enter, so the key is one below it.
  const std::int64_t key = override_serial != 0 ? static_cast<std::int64_t>(override_serial) - 1 : serial;
  const info::floorinf_t* first = floor_table().begin();
  const info::floorinf_t* last = floor_table().end();
  // The binary search needs the table sorted by ascending id.
  const info::floorinf_t* next = std::upper_bound(
      first, last, key, [](std::int64_t k, const info::floorinf_t& row) { return k < row.id; });
  if (next == last) return false;
  data::set_ivalue(kVarMonsterPending, 0);
  return enter_floor(*next);
}

// A serial takes two lookups: the first finds its row, the second uses that row's dungeon id to
// reach the dungeon's first row.
std::int32_t entry_floor_serial(std::int32_t key) {
  const info::floorinf_t* row = find_floor_row(key);
  if (!row) return 0;
  if (is_dungeon_id(key)) return row->id;
  const info::floorinf_t* first = find_floor_row(row->serial);
  return first ? first->id : 0;
}

namespace {

// The dungeon's name of a row, from the names by game id.
std::string base_floor_name(const info::floorinf_t* row) {
  if (!row) return {};
  return std::string(data::text_t::instance().find(1, row->serial).view());
}

}  // namespace

std::string floor_name(std::int32_t serial) {
  const info::floorinf_t* row = floor_table().find(serial);
  std::string name = base_floor_name(row);
  // Also guards the use of row below: a null row gives an empty name, so past this point row is
  // valid.
  if (name.empty()) return name;
  const std::uint32_t flags = floor_flags_of(row->floor_word);
  if ((flags & kFloorLast) != 0 && (flags & kFloorPlainName) == 0) {
    const basic_string_t& format = data::text_t::instance().find(0, 173);
    std::string out;
    // If the text is missing or the format does not take its argument, the plain name is returned.
    if (!format.empty() && format_checked(out, format.c_str(), {name.c_str()})) return out;
  }
  return name;
}

// Only the name comes from the argument; type and number come from variable 6. With the word
// 0x03010005 the type is 1 in bits 16-23, so text 170 is used, with the number 5.
std::string floor_name_ex(std::int32_t serial) {
  const info::floorinf_t* row = floor_table().find(serial);
  std::string name = base_floor_name(row);
  if (name.empty()) return name;
  const auto current = static_cast<std::uint32_t>(data::ivalue(kVarFloorWord));
  const basic_string_t& format =
      data::text_t::instance().find(0, 169 + static_cast<std::int32_t>(floor_type_of(current)));
  std::string out;
  if (!format.empty() &&
      format_checked(out, format.c_str(), {name.c_str(), static_cast<std::int32_t>(current & 0xFFFFu)})) {
    return out;
  }
  return name;
}

// The record's roles: stream 4 is one of the chance engines that a reload
// advances (so a reloaded floor does not repeat its draws); flag F and value
// G are cleared with every floor change; value E keeps the last monster
// phase's serial.
double floor_fields_t::monster_draw(data::dungeon_record_t& record) { return record.stream(4).canonical(); }

void floor_fields_t::clear_per_floor(data::dungeon_record_t& record) {
  record.flag_f = false;
  record.value_g = 0;
}

void floor_fields_t::set_last_monster_serial(data::dungeon_record_t& record, std::int32_t serial) {
  record.value_e = serial;
}

}  // namespace ostrel::battle
