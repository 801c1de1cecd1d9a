// The item record and the item lists of the saved game data, as far as their
// stored form needs them; the rules that act on them live with the items.
#pragma once

#include <cstdint>
#include <vector>

#include "data/master_rows.h"

namespace ostrel::data {

struct item_t {
  // Low byte of the flag word.
  static constexpr std::uint32_t kSingle = 0x01;
  static constexpr std::uint32_t kUnidentified = 0x08;
  static constexpr std::uint32_t kIdentified = 0x10;
  static constexpr std::uint32_t kSealed = 0x20;

  std::int32_t id = 0;
  const info::unitinf_t* master = nullptr;  // looked up from the id, never stored
  std::uint32_t flags = 0;
  // Single items: the unit that has the item equipped (0 none) and the item
  // level. Stacks: the number of items and a free float value.
  std::int32_t holder = 0;
  std::int32_t level = 0;
  std::int32_t count = 0;
  float float_value = 0.0f;
  std::int32_t appends[2] = {0, 0};  // single items only

  bool single() const { return (flags & kSingle) != 0; }
  void set_count(std::int32_t n) { count = n; }
};

inline constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

struct item_list_t {
  std::vector<item_t> items;
  std::uint32_t limit = kNoLimit;  // compared unsigned
};

}  // namespace ostrel::data
