// What a dungeon floor may hold, and with what weight: the dropped-item tables
// chosen by the current dungeon and by the difficulty, their category keys,
// the weight of a row at a floor level, the weighted candidate lists and the
// fixed placements by level.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/basic_string.h"
#include "data/info_records.h"
#include "data/xorshift.h"

namespace ostrel::info {

struct dungeon_context_t {
  std::int32_t dungeon_kind = 0;  // 0 Normal, 1 Kaerazu, 2 _rouge, 3 Kodoku
  std::int32_t dungeon_level = 0;
  std::int32_t dungeon_value = 0;
  bool dungeon_flag = false;
  bool dungeon_plain = true;  // level 0 or less
};

const dungeon_context_t& dungeon_context();
// Levels above 3 become 3; below 1 they become 1 for kinds 1 and 3 and 0 for
// the other kinds.
void set_dungeon_context(std::int32_t kind, std::int32_t level, std::int32_t value, bool flag);
// Back to kind 0, level 0 (the reset of the game data).
void reset_dungeon_context();
basic_string_t dungeon_kind_name(std::int32_t kind);

// The table chosen by the dungeon context.
const dropped_layout_t* dropped_table_begin();
const dropped_layout_t* dropped_table_end();
std::size_t dropped_table_count();
const dropped_layout_t* dropped_find(std::int32_t key);
// The table chosen by a difficulty.
const dropped_layout_t* dropped_by_difficulty_begin(std::int32_t difficulty);
const dropped_layout_t* dropped_by_difficulty_end(std::int32_t difficulty);
std::size_t dropped_by_difficulty_count(std::int32_t difficulty);
const dropped_layout_t* dropped_by_difficulty_find(std::int32_t key, std::int32_t difficulty);

// Whether the dungeon context selects a row of a difficulty table (the row's
// selection byte).
bool dungeon_context_selects(const dropped_layout_t& row);

// Visits the rows a floor draws from: the difficulty's rows that the dungeon
// context selects, then the dungeon's rows whose key none of those holds.
void visit_dropped_rows(std::int32_t difficulty, const std::function<void(const dropped_layout_t&)>& visit);

// The key of a category row: 1-9 and 19 (flag set) or +20 (flag clear); 0
// for any other category.
std::int32_t dropped_key(std::int32_t category, bool flag);
const char* drop_key_debug_name(std::int32_t key);

// The weight of a row at a floor level (0 outside both bands, never negative).
double interpolate_percent(const dropped_layout_t& row, std::int32_t level);

// Entries in building order (difficulty rows first) and their total weight.
struct weighted_ids_t {
  std::vector<Xorshift::weighted_entry_t<std::int32_t>> entries;
  double total = 0.0;
};

weighted_ids_t unit_candidates(std::int32_t level, std::int32_t difficulty);
weighted_ids_t trap_candidates(std::int32_t level, std::int32_t difficulty);
weighted_ids_t item_candidates(std::int32_t level, std::int32_t difficulty);
// Drop-table references of kind 0x29 (selector below 0), 0x26 (0) or 0x2A.
weighted_ids_t reference_candidates(std::int32_t level, std::int32_t difficulty, std::int32_t selector);

std::vector<std::int32_t> fixed_traps(std::int32_t level, std::int32_t difficulty);
std::vector<std::int32_t> fixed_items(std::int32_t level, std::int32_t difficulty);
std::vector<std::int32_t> fixed_units(std::int32_t level, std::int32_t difficulty);
std::vector<std::int32_t> fixed_references(std::int32_t level, std::int32_t difficulty, std::int32_t selector);

// The category index 1 to 13 of an item row.
std::int32_t item_category(const unitinf_t& row);

}  // namespace ostrel::info
