// Small operations shared by the game data, the battle, the camp and the
// script functions: look-ups in a parsed document, the item the selected-item
// script functions act on, and a few numeric and text helpers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "base/basic_string.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "olib/odlNode.h"

namespace ostrel::info {
// The value of the btRaceNo row keyed (a << 16) | 21, or 0.
std::int32_t race_number_value(std::int32_t a);
}  // namespace ostrel::info

namespace ostrel::data {

// A key of a parsed map: the payload of its binary value (empty when missing
// or not binary), the elements of its array value (null when missing or not
// an array), or its value (null when missing).
std::span<const std::uint8_t> find_binary_value(const odlNode& map, const char* key);
const odlNode::Array* find_array_value(const odlNode& map, const char* key);
const odlNode* find_value(const odlNode& map, const char* key);

// The item the selected-item script functions act on: an entry of one of the
// three item lists, or an item a script made and has not put in a list yet.
struct item_selection_t {
  item_list_section* list = nullptr;
  std::uint32_t index = 0;
  std::unique_ptr<item_t> made_item;
};

item_selection_t& item_selection();
// Selects entry `index` of the list, or nothing when the list is shorter;
// either way a made item is dropped.
item_selection_t& select_entry(item_list_section* list, std::uint32_t index);
void make_entry_ref(item_selection_t& out, item_list_section* list, std::uint32_t index);
// The made item, else the selected entry, else null. An entry that the list
// no longer has (the list shrank since the selection) is null too.
item_t* selected_item();
// Drops the selection (a new game).
void clear_item_selection();

// True for a btUnit row of kind 6, or of kind 7 whose weapon-type bit 0x10
// is clear.
bool is_kind6_or_weapon_type4_clear(const info::unitinf_t& row);
bool pair_less(const std::pair<std::int32_t, std::int32_t>& a, const std::pair<std::int32_t, std::int32_t>& b);
std::uint8_t map_find_or(const std::map<std::int32_t, std::uint8_t>& map, std::int32_t key, std::uint8_t fallback);

}  // namespace ostrel::data

namespace ostrel {

// y0 + (y1 - y0) * (x - x0) / (x1 - x0), clamped between y0 and y1 (y1 when
// x0 equals x1).
double lerp_clamped(double x, double x0, double x1, double y0, double y1);
// The next representable double below x (NaN and -infinity unchanged).
double next_down_double(double x);
// A shared text's C text kept alive for handing to Lua (the empty text for a
// null one).
const char* keep_shared_text(const basic_string_t& text);

}  // namespace ostrel

// printf-style formatting into 64 characters; a longer text is cut (and
// always ends with a zero). Returns the characters written.
int format_string_64(char (&buffer)[64], const char* format, ...) __attribute__((format(printf, 2, 3)));
