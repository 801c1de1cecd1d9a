// The player's status record ("status" section): hit and magic points, two
// values of the battle rules, the player's conditions and one status per
// valet, each valet status a section of its own decoded on first use.
#pragma once

#include <cfloat>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "data/conditions.h"
#include "data/saved_section.h"

namespace ostrel::data {

struct valet_status_content_t {
  double hit_points = DBL_MAX;  // full
  condition_list_t conditions;
};

struct valet_status_codec {
  static void reset(valet_status_content_t& status) { status = valet_status_content_t(); }
  static void read(valet_status_content_t& status, const odlNode& root);
  static std::vector<std::uint8_t> write(const valet_status_content_t& status);
};

// One valet's status; `get` decodes it on first use.
using valet_status_t = saved_section_t<valet_status_content_t, valet_status_codec>;
using lazy_subrecord = valet_status_t;

struct status_record_t {
  double hit_points = DBL_MAX;  // full
  std::int32_t magic_points = INT_MAX;
  std::int32_t second_value = INT_MAX;
  float real_value = 0.0f;
  condition_list_t conditions;
  std::map<std::int32_t, valet_status_t> valets;
  // The map word the detection effects clear when the map level changes.
  std::int32_t map_word = 0;
  // Caches of the passive rules, never stored.
  std::int32_t cached[3] = {0, -1, 0};
};

struct status_codec {
  static void reset(status_record_t& record) { record = status_record_t(); }
  static void read(status_record_t& record, const odlNode& root);
  static std::vector<std::uint8_t> write(status_record_t& record);
};

using status_section_t = saved_section_t<status_record_t, status_codec>;

}  // namespace ostrel::data
