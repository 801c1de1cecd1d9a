/*
 * Decides which dropped rows apply to a floor and turns them into weighted candidates or fixed
 * placements. The shared dungeon context picks both the dungeon's table and the selection bit a
 * difficulty row needs, so it must be set before a query. walk_rows merges the two tables;
 * candidates and fixed filter its rows by key, the first keeping weights and the second keeping
 * the ids due at the level. The public list functions differ only in which of these two they call
 * and with which filter.
 */
#include "data/dropped.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "data/btText.h"

namespace ostrel::info {

namespace {

// Read afresh by each table choice, so a change takes effect on the next query.
dungeon_context_t g_dungeon;

// A half-open run of rows; two null pointers make an empty one, which the loops in walk_rows pass
// over without a step.
struct dropped_range_t {
  const dropped_layout_t* first = nullptr;
  const dropped_layout_t* last = nullptr;

  std::size_t size() const { return first ? static_cast<std::size_t>(last - first) : 0; }
  const dropped_layout_t* find(std::int32_t key) const {
    if (!first) return nullptr;
    // The binary search needs rows in ascending key order; among equal keys it yields the first.
    const dropped_layout_t* lo =
        std::lower_bound(first, last, key, [](const dropped_layout_t& r, std::int32_t k) { return r.key < k; });
    return lo != last && lo->key == key ? lo : nullptr;
  }
};

template <class record>
dropped_range_t range_of() {
  // Rows are later stepped through as dropped_layout_t, so a record with even one extra field
  // would put every row after the first at the wrong address.
  static_assert(sizeof(record) == sizeof(dropped_layout_t), "the tables share one record");
  auto& table = fld_t<record>::instance();
  const record* last = table.end();
  const record* first = table.begin();
  return {first, last};
}

dropped_range_t dungeon_table() {
  const dungeon_context_t& c = g_dungeon;
  if (c.dungeon_kind == 1 && c.dungeon_level == 1) return range_of<droppedinf_kaeraz1_t>();
  if (c.dungeon_kind == 1 && (c.dungeon_level == 2 || c.dungeon_level == 3)) return range_of<droppedinf_kaeraz2_t>();
  if (c.dungeon_kind == 3 && c.dungeon_level >= 1 && c.dungeon_level <= 3) return range_of<droppedinf_kodoku1_t>();
  // Kind 2 and unknown kinds end here, as do kinds 1 and 3 with a level outside 1 to 3.
  return range_of<droppedinf_nml_dungeon_t>();
}

dropped_range_t difficulty_table(std::int32_t difficulty) {
  if (difficulty == 0) return range_of<droppedinf_normal_t>();
  // Both -1 and 1 mean the easy table; -2 and below take the very easy one, 2 and above the
  // nightmare one.
  if (difficulty == -1 || difficulty == 1) return range_of<droppedinf_easy_t>();
  if (difficulty < -1) return range_of<droppedinf_veryeasy_t>();
  return range_of<droppedinf_nightmare_t>();
}

// Whether the dungeon context selects a difficulty row (its selection byte).
bool selected(const dropped_layout_t& row) {
  const dungeon_context_t& c = g_dungeon;
  // These cases follow the same kind and level split as dungeon_table, so the two have to change
  // together.
  switch (c.dungeon_kind) {
    case 1:
      if (c.dungeon_level == 1) return row.selection & 0x10;
      if (c.dungeon_level == 2 || c.dungeon_level == 3) return row.selection & 0x20;
      return false;
    case 3:
      return c.dungeon_level >= 1 && c.dungeon_level <= 3 && (row.selection & 0x80);
    default:
      return row.selection & 0x01;
  }
}

// 32-bit keys hashed with FNV-1a over their four bytes.
struct key_hash_t {
  std::size_t operator()(std::int32_t key) const {
    std::uint32_t h = 0x811C9DC5u;
    const auto k = static_cast<std::uint32_t>(key);
    for (int i = 0; i < 4; ++i) {
      // Takes the lowest byte first by shifting, so the result does not depend on the machine's
      // byte order.
      h ^= (k >> (8 * i)) & 0xFF;
      h *= 0x01000193u;
    }
    return h;
  }
};

using kind_filter_t = bool (*)(std::int32_t);

// The cast comes before the shift so that a negative key brings in no sign bits: 0x21000020 gives
// 0x21, and -1 gives 0xFF.
std::uint32_t top(std::int32_t key) { return static_cast<std::uint32_t>(key) >> 24; }
// Units are the keys with a zero top byte, key 0 included.
bool unit_filter(std::int32_t key) { return key >= 0 && key <= 0x00FFFFFF; }
bool trap_filter(std::int32_t key) { return top(key) == 0x01; }
bool item_filter(std::int32_t key) {
  const std::uint32_t t = top(key);
  // Leaves out units (0x00), traps (0x01), the three reference kinds and negative keys.
  return key >= 0 && t != 0x00 && t != 0x01 && t != 0x26 && t != 0x29 && t != 0x2A;
}
std::uint32_t reference_kind(std::int32_t selector) { return selector < 0 ? 0x29 : selector == 0 ? 0x26 : 0x2A; }

// The two walks every list shares: selected difficulty rows first (each
// remembered, taken or not), then the dungeon rows whose key no selected
// difficulty row holds. `take` decides and records a row.
void walk_rows(std::int32_t difficulty, const std::function<void(const dropped_layout_t&)>& take) {
  const dropped_range_t by_difficulty = difficulty_table(difficulty);
  const dropped_range_t dungeon = dungeon_table();
  std::unordered_set<std::int32_t, key_hash_t> replaced;
  replaced.reserve(by_difficulty.size());
  for (const dropped_layout_t* r = by_difficulty.first; r != by_difficulty.last; ++r) {
    if (!selected(*r)) continue;
    take(*r);
    // Remembered even if take rejected the row, so a difficulty row of weight 0 still hides the
    // dungeon row with its key.
    replaced.insert(r->key);
  }
  for (const dropped_layout_t* r = dungeon.first; r != dungeon.last; ++r) {
    if (!replaced.count(r->key)) take(*r);
  }
}

weighted_ids_t candidates(std::int32_t level, std::int32_t difficulty, const std::function<bool(std::int32_t)>& pass) {
  weighted_ids_t list;
  // The two full table sizes are an upper bound, as each row is passed on at most once.
  list.entries.reserve(difficulty_table(difficulty).size() + dungeon_table().size());
  walk_rows(difficulty, [&](const dropped_layout_t& row) {
    if (!pass(row.key)) return;
    const double weight = interpolate_percent(row, level);
    // Rows without weight stay out, so total is the sum over exactly the listed entries.
    if (weight > 0.0) {
      list.entries.push_back({weight, row.key});
      list.total += weight;
    }
  });
  return list;
}

std::vector<std::int32_t> fixed(std::int32_t level, std::int32_t difficulty,
                                const std::function<bool(std::int32_t)>& pass) {
  std::vector<std::int32_t> ids;
  walk_rows(difficulty, [&](const dropped_layout_t& row) {
    // Both ends of the level range are included.
    if (!pass(row.key) || level < row.fixed_from || level > row.fixed_to) return;
    const std::int32_t offset = level - row.fixed_from;
    // A step below 1 has no multiples to walk: the row places only at its
    // first level.
    const bool due = row.fixed_step < 1 ? offset == 0 : offset % row.fixed_step == 0;
    if (due) ids.push_back(row.key);
  });
  return ids;
}

}  // namespace

const dungeon_context_t& dungeon_context() { return g_dungeon; }

void visit_dropped_rows(std::int32_t difficulty, const std::function<void(const dropped_layout_t&)>& visit) {
  walk_rows(difficulty, visit);
}

void set_dungeon_context(std::int32_t kind, std::int32_t level, std::int32_t value, bool flag) {
  if (level > 3) level = 3;
  if (level < 1) level = (kind == 1 || kind == 3) ? 1 : 0;
  // The level is clamped by now, so the last field is never true for kinds 1 and 3.
  g_dungeon = {kind, level, value, flag, level <= 0};
}

void reset_dungeon_context() { g_dungeon = dungeon_context_t{}; }

basic_string_t dungeon_kind_name(std::int32_t kind) {
  static const char* const names[] = {"Normal", "Kaerazu", "_rouge", "Kodoku"};
  // The bounds check guards the array; a kind outside it, such as 7, becomes the text "7".
  if (kind >= 0 && kind <= 3) return basic_string_t(names[kind]);
  basic_string_t text;
  text.format("%d", kind);
  return text;
}

// This and the next function each choose the table anew, so a begin and end pair is valid only if
// the context does not change between the two calls.
const dropped_layout_t* dropped_table_begin() { return dungeon_table().first; }
const dropped_layout_t* dropped_table_end() { return dungeon_table().last; }
std::size_t dropped_table_count() { return dungeon_table().size(); }
const dropped_layout_t* dropped_find(std::int32_t key) { return dungeon_table().find(key); }

const dropped_layout_t* dropped_by_difficulty_begin(std::int32_t difficulty) {
  return difficulty_table(difficulty).first;
}
const dropped_layout_t* dropped_by_difficulty_end(std::int32_t difficulty) { return difficulty_table(difficulty).last; }
std::size_t dropped_by_difficulty_count(std::int32_t difficulty) { return difficulty_table(difficulty).size(); }
const dropped_layout_t* dropped_by_difficulty_find(std::int32_t key, std::int32_t difficulty) {
  return difficulty_table(difficulty).find(key);
}

bool dungeon_context_selects(const dropped_layout_t& row) { return selected(row); }

std::int32_t dropped_key(std::int32_t category, bool flag) {
  // Category 3 gives 3 with the flag and 23 without; 19 gives 19 or 39.
  if ((category >= 1 && category <= 9) || category == 19) return flag ? category : category + 20;
  return 0;
}

const char* drop_key_debug_name(std::int32_t key) {
  switch (key) {
    case 0:
      return "none";
    case 2:
      return "weapon_not_use";
    case 22:
      return "protect_not_use";
    case -1:
      return "seal";
    default:
      break;
  }
  std::int32_t text_id = 0;
  std::int32_t variant = 0;
  // Undoes the +20 of dropped_key, so 25 becomes category 5; 41 stays whole because it has a text
  // of its own.
  const std::int32_t category = key > 20 && key != 41 ? key - 20 : key;
  if (category == 1) text_id = 330;
  else if (category >= 3 && category <= 9) text_id = 329 + category;
  else if (category == 19) text_id = 331;
  if (key == 41) {
    text_id = 342;
  } else if (text_id != 0) {
    // The variant tells the two forms of a category apart: key 5 reads text 334 in variant 5, key
    // 25 the same text in variant 10.
    variant = key > 20 ? 10 : 5;
  }
  if (text_id != 0) {
    const basic_string_t& text = data::text_t::instance().find_variant(0, text_id, variant);
    // An empty text falls through to the hexadecimal name.
    if (!text.empty()) return text.c_str();
  }
  return hex_debug_name(key);
}

double interpolate_percent(const dropped_layout_t& row, std::int32_t level) {
  for (const dropped_band_t& band : row.bands) {
    // Band ends are inclusive, and the first band that holds the level decides, even if its weight
    // is 0.
    if (band.lo > level || level > band.hi) continue;
    double value;
    if (band.from == band.to) {
      value = band.from;
    } else {
      // A band of a single level would divide by zero, so it takes t = 1 and thus the end value.
      // For levels 10 to 20 running from 50 to 100, level 15 gives t = 0.5, value 75 and weight
      // 0.75.
      const double t = band.hi == band.lo ? 1.0 : static_cast<double>(level - band.lo) / (band.hi - band.lo);
      value = band.from + (band.to - band.from) * t;
    }
    const double weight = value / 100.0;
    return weight < 0.0 ? 0.0 : weight;
  }
  return 0.0;
}

weighted_ids_t unit_candidates(std::int32_t level, std::int32_t difficulty) {
  return candidates(level, difficulty, unit_filter);
}
weighted_ids_t trap_candidates(std::int32_t level, std::int32_t difficulty) {
  return candidates(level, difficulty, trap_filter);
}
weighted_ids_t item_candidates(std::int32_t level, std::int32_t difficulty) {
  return candidates(level, difficulty, item_filter);
}
weighted_ids_t reference_candidates(std::int32_t level, std::int32_t difficulty, std::int32_t selector) {
  const std::uint32_t kind = reference_kind(selector);
  // The kind is captured by value and compared with the key's top byte, so selector 0 lists only
  // keys from 0x26000000 to 0x26FFFFFF.
  return candidates(level, difficulty, [kind](std::int32_t key) { return top(key) == kind; });
}

std::vector<std::int32_t> fixed_traps(std::int32_t level, std::int32_t difficulty) {
  return fixed(level, difficulty, trap_filter);
}
std::vector<std::int32_t> fixed_items(std::int32_t level, std::int32_t difficulty) {
  return fixed(level, difficulty, item_filter);
}
std::vector<std::int32_t> fixed_units(std::int32_t level, std::int32_t difficulty) {
  return fixed(level, difficulty, unit_filter);
}
std::vector<std::int32_t> fixed_references(std::int32_t level, std::int32_t difficulty, std::int32_t selector) {
  const std::uint32_t kind = reference_kind(selector);
  return fixed(level, difficulty, [kind](std::int32_t key) { return top(key) == kind; });
}

std::int32_t item_category(const unitinf_t& row) {
  switch (row.kind) {
    case 6:
      return 6;
    case 8:
      return 7;
    case 9:
      return 8;
    case 7: {
      const std::int32_t bits = row.weapon_bits() & 0x1F;
      for (int b = 0; b < 5; ++b) {
        // The lowest set bit wins: 0x0C has bits 2 and 3 and gives category 3.
        if (bits & (1 << b)) return b + 1;
      }
      // With none of the five bits set, the row is classified by its alias below, like the kinds
      // without a case.
      break;
    }
    default:
      break;
  }
  switch (row.alias_id) {
    case 0x21000020: return 1;
    case 0x21000021: return 2;
    case 0x21000022: return 3;
    case 0x21000023: return 4;
    case 0x21000024: return 5;
    case 0x21000050: return 6;
    case 0x21000030: return 7;
    case 0x21000040:
    case 0x21000080:
    case 0x21000081: return 8;
    case 0x21000060: return 9;
    case 0x21000061: return 10;
    case 0x21000062: return 11;
    case 0x21000063: return 12;
    default: return 13;
  }
}

}  // namespace ostrel::info
