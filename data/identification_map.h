// The identification map of a dungeon run: item kind id -> 1 seen (not
// identified) or 2 identified; 0 counts as absent. The run record keeps it
// as a section of its own, decoded on first use.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/saved_section.h"

namespace ostrel::data {

using identification_map_t = std::map<std::int32_t, std::uint8_t>;

// Stored form: one flat array of pairs in ascending key order, the key as an
// integer and true for identified, false for seen.
struct identification_codec {
  static void reset(identification_map_t& map) { map.clear(); }
  static void read(identification_map_t& map, const odlNode& root);
  static std::vector<std::uint8_t> write(const identification_map_t& map);
};

using map_section = saved_section_t<identification_map_t, identification_codec>;

}  // namespace ostrel::data
