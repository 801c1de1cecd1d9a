#include "battle/stratum/room_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/text/text.h"

namespace ostrel::stratum {

namespace {

constexpr std::uint32_t first_special_floor = 1000;

// The length of a name held in a fixed field (it may fill the field).
std::size_t field_name_length(const char* name, std::size_t field) {
  const void* end = std::memchr(name, 0, field);
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : field;
}

// Names fold as file names do, so a stage path finds its record whatever
// the case of its letters.
void upper_case_in_place(char* text, std::size_t length) {
  const std::string upper = host::text::upper_case_name_cp932({text, length});
  std::memcpy(text, upper.data(), length);
}

// Compares CP932 texts character by character, a double-byte character as
// the 16-bit value (lead << 8 | trail), so every double-byte character sorts
// after every single byte; like strcmp otherwise.
int compare_cp932(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    unsigned ca = 0, cb = 0;
    if (i < a.size()) {
      ca = static_cast<unsigned char>(a[i++]);
      if (host::text::is_lead_byte(static_cast<unsigned char>(ca)) && i < a.size())
        ca = ca << 8 | static_cast<unsigned char>(a[i++]);
    }
    if (j < b.size()) {
      cb = static_cast<unsigned char>(b[j++]);
      if (host::text::is_lead_byte(static_cast<unsigned char>(cb)) && j < b.size())
        cb = cb << 8 | static_cast<unsigned char>(b[j++]);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

std::string_view field_name_of(const fieldinf_t& r) { return {r.name, field_name_length(r.name, sizeof r.name)}; }

const fieldinf_t* field_lower_bound(const fieldinf_t* first, const fieldinf_t* last, std::string_view name) {
  return std::lower_bound(first, last, name, [](const fieldinf_t& r, std::string_view n) {
    return compare_cp932(field_name_of(r), n) < 0;
  });
}

// The record with the empty name sorts first when there is one. It is looked
// up on each need rather than kept: the table may be unloaded and read again.
fieldinf_t default_fieldinf() {
  field_table_t& table = field_table_t::instance();
  const fieldinf_t* first = table.begin();
  const fieldinf_t* last = table.end();
  if (first != last && first->name[0] == '\0') return *first;
  return fieldinf_t{};
}

}  // namespace

bool fieldinf_t::fld_less::operator()(const fieldinf_t& a, const fieldinf_t& b) const {
  return compare_cp932(field_name_of(a), field_name_of(b)) < 0;
}

void fieldinf_t::presort_t::operator()(fieldinf_t* first, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    fieldinf_t& r = first[i];
    if (r.terrain == special_terrain) {
      std::memset(r.name, 0, sizeof r.name);
      r.name[0] = ':';
    } else {
      upper_case_in_place(r.name, field_name_length(r.name, sizeof r.name));
    }
  }
}

const roominf_t* find_roominf(std::uint32_t floor_number, xorshift128_t& engine) {
  room_table_t& table = room_table_t::instance();
  const roominf_t* first = table.begin();
  const roominf_t* last = table.end();
  if (!first) return nullptr;
  const roominf_t* split =
      std::lower_bound(first, last, first_special_floor, [](const roominf_t& r, std::uint32_t k) { return r.key < k; });
  if (floor_number >= first_special_floor) {
    const roominf_t* r =
        std::lower_bound(split, last, floor_number, [](const roominf_t& rec, std::uint32_t k) { return rec.key < k; });
    return r != last && r->key == floor_number ? r : nullptr;
  }
  if (first == split) return nullptr;
  const auto [lo, hi] = std::equal_range(first, split, roominf_t{floor_number, {}},
                                         [](const roominf_t& a, const roominf_t& b) { return a.key < b.key; });
  if (lo != hi) {
    const auto count = static_cast<std::uint32_t>(hi - lo);
    if (count == 1) return lo;
    const std::uint32_t pick = engine.below(count);
    return lo + pick;
  }
  // No record of this floor: the next one above it, else the last ordinary one.
  return hi != split ? hi : split - 1;
}

fieldinf_t find_fieldinf(std::string_view path) {
  if (path.empty()) return default_fieldinf();
  char buffer[256];
  const std::size_t length = host::text::cut_at_boundary(path, sizeof buffer - 1);
  std::memcpy(buffer, path.data(), length);
  buffer[length] = '\0';
  upper_case_in_place(buffer, length);
  const std::string_view key(buffer, length);

  field_table_t& table = field_table_t::instance();
  const fieldinf_t* last = table.end();
  const fieldinf_t* found = field_lower_bound(table.begin(), last, key);
  if (!found || found == last || compare_cp932(field_name_of(*found), key) != 0) return default_fieldinf();
  fieldinf_t copy = *found;
  if (std::isnan(copy.value)) copy.value = default_fieldinf().value;
  return copy;
}

basic_string_t stage_path(std::string_view name) {
  if (name.empty()) return {};
  // The last backslash that is a character of its own, never a trail byte.
  std::size_t last_slash = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); i += host::text::char_length(name, i)) {
    if (name[i] == '\\') last_slash = i;
  }
  std::string_view folder = name;
  std::string_view leaf = name;
  if (last_slash != std::string_view::npos) {
    leaf = name.substr(last_slash + 1);
    // The folder without its trailing backslashes.
    std::size_t end = 0;
    for (std::size_t i = 0; i < last_slash; i += host::text::char_length(name, i)) {
      if (name[i] != '\\') end = i + host::text::char_length(name, i);
    }
    folder = name.substr(0, end);
  }
  basic_string_t text;
  text.format("%.*s\\%.*s", static_cast<int>(folder.size()), folder.data(), static_cast<int>(leaf.size()), leaf.data());
  return text;
}

}  // namespace ostrel::stratum
