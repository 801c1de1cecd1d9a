// The build map ("build" section): values a valet kind carries over when a
// companion of that kind is made again.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/saved_section.h"

namespace ostrel::data {

struct build_entry_t {
  // Value 3 is never stored: it reads back as 0.
  std::int32_t values[7] = {0, 0, 0, 0, 0, 0, 0};
};

using build_map_t = std::map<std::int32_t, build_entry_t>;

void clear_build_map(build_map_t& map);
// Stored form: a map whose keys are the entry keys in decimal, each value an
// array of values 1, 2, 4, 5, 6 and 0.
void read_build_map(build_map_t& map, const odlNode& root);
std::vector<std::uint8_t> write_build_map(const build_map_t& map);

struct build_codec {
  static void reset(build_map_t& map) { clear_build_map(map); }
  static void read(build_map_t& map, const odlNode& root) { read_build_map(map, root); }
  static std::vector<std::uint8_t> write(const build_map_t& map) { return write_build_map(map); }
};

using build_section = saved_section_t<build_map_t, build_codec>;

}  // namespace ostrel::data
