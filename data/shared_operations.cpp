/*
 * Small helpers used across the program: look-ups in a parsed map, the one item selection, and
 * numeric and text functions. The selection is a single static object that select_entry,
 * make_entry_ref and clear_item_selection change and selected_item resolves at each call.
 */
#include "data/shared_operations.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

#include "base/format_1024.h"
#include "core/util/helpers.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "olib/odl_read.h"

namespace ostrel::info {

std::int32_t race_number_value(std::int32_t a) {
  // The low 16 bits of a become the key's upper half: a = 3 gives 3 * 65536 + 21 = 196629. Higher
  // bits of a are shifted out.
  const auto key = static_cast<std::int32_t>((static_cast<std::uint32_t>(a) << 16) | 21u);
  const racenoinf_t* row = fld_t<racenoinf_t>::instance().find(key);
  return row ? row->value : 0;
}

}  // namespace ostrel::info

namespace ostrel::data {

std::span<const std::uint8_t> find_binary_value(const odlNode& map, const char* key) {
  const odlNode* value = map.Find(key);
  return value ? odl_read_binary_range(*value) : std::span<const std::uint8_t>();
}

const odlNode::Array* find_array_value(const odlNode& map, const char* key) {
  const odlNode* value = map.Find(key);
  return value ? value->GetArray() : nullptr;
}

const odlNode* find_value(const odlNode& map, const char* key) { return map.Find(key); }

item_selection_t& item_selection() {
  static item_selection_t selection;
  return selection;
}

void make_entry_ref(item_selection_t& out, item_list_section* list, std::uint32_t index) {
  out.made_item.reset();
  if (list && index < list->get().items.size()) {
    out.list = list;
    out.index = index;
  } else {
    // A failed selection clears only the list and leaves the old index in place, so the index
    // means something only while list is set.
    out.list = nullptr;
  }
}

item_selection_t& select_entry(item_list_section* list, std::uint32_t index) {
  make_entry_ref(item_selection(), list, index);
  return item_selection();
}

item_t* selected_item() {
  item_selection_t& selection = item_selection();
  // A made item wins over a list entry. The index is then tested again because the list may have
  // shrunk since it was selected.
  if (selection.made_item) return selection.made_item.get();
  if (!selection.list) return nullptr;
  auto& items = selection.list->get().items;
  return selection.index < items.size() ? &items[selection.index] : nullptr;
}

void clear_item_selection() {
  item_selection_t& selection = item_selection();
  selection.list = nullptr;
  selection.index = 0;
  selection.made_item.reset();
}

bool is_kind6_or_weapon_type4_clear(const info::unitinf_t& row) {
  return row.kind == 6 || (row.kind == 7 && (row.weapon_bits() & 0x10) == 0);
}

bool pair_less(const std::pair<std::int32_t, std::int32_t>& a, const std::pair<std::int32_t, std::int32_t>& b) {
  return a < b;
}

std::uint8_t map_find_or(const std::map<std::int32_t, std::uint8_t>& map, std::int32_t key, std::uint8_t fallback) {
  const auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

}  // namespace ostrel::data

namespace ostrel {

double lerp_clamped(double x, double x0, double x1, double y0, double y1) {
  // With x from 10 to 20 and y from 0 to 100, x = 15 gives t = 0.5 and 50, while x = 30 gives 200,
  // cut to 100. The bounds are sorted for the clamp because y0 may be above y1.
  const double t = x0 == x1 ? 1.0 : (x - x0) / (x1 - x0);
  const double y = y0 == y1 ? y0 : y0 + (y1 - y0) * t;
  return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

double next_down_double(double x) {
  if (std::isnan(x) || x == -std::numeric_limits<double>::infinity()) return x;
  // Both zeros need their own case: for +0.0 the step below would add one to the bits and give the
  // smallest positive number.
  if (x == 0.0) return -std::numeric_limits<double>::denorm_min();
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // The bits of a double, read as an integer, grow with its magnitude. One less therefore moves a
  // positive number towards zero, and one more moves a negative number away from it.
  return std::bit_cast<double>(x > 0.0 ? bits - 1 : bits + 1);
}

const char* keep_shared_text(const basic_string_t& text) {
  return text.empty() ? "" : keep_string(std::string(text.view()));
}

}  // namespace ostrel

int format_string_64(char (&buffer)[64], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = ostrel::format_bounded_v(buffer, sizeof buffer, format, args);
  va_end(args);
  return n;
}
