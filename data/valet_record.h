// The stored valets ("dvalet" section): one record per valet id with its
// level record and youkon words. The valet rules live with the valets.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/level_record.h"
#include "data/saved_section.h"

namespace ostrel::data {

struct valet_record_t {
  std::int32_t id = 0;
  // Words 1 to 3 are the youkon parts; word 0 is not part of the sum and is
  // not stored.
  std::int32_t youkon[4] = {0, 0, 0, 0};
  std::uint8_t flag = 0;  // the unit row's no-youriki mark; not stored
  level_record_t levels;  // level, max level, experience
};

using valet_map_t = std::map<std::int32_t, valet_record_t>;

// Stored form: seven arrays of equal length, one position per valet in
// ascending id order: ids, levels, max levels, experiences, youkon 1 to 3.
void read_valet_map(valet_map_t& map, const odlNode& root);
std::vector<std::uint8_t> write_valet_map(const valet_map_t& map);

struct valet_codec {
  static void reset(valet_map_t& map) { map.clear(); }
  static void read(valet_map_t& map, const odlNode& root) { read_valet_map(map, root); }
  static std::vector<std::uint8_t> write(const valet_map_t& map) { return write_valet_map(map); }
};

using valet_section_t = saved_section_t<valet_map_t, valet_codec>;

}  // namespace ostrel::data
