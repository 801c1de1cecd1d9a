// The effect table "btEffect" (table-driven effects: geometry, parameters
// and four times) and the single-effect table "btSingly" (an effect played
// once on each target: height, size and how its sound plays).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/facade_types.h"

namespace ostrel::fld_detail {
struct signed_key_less;
}

namespace ostrel::Interface {

#pragma pack(push, 1)
struct effectinf_t {
  using fld_less = ostrel::fld_detail::signed_key_less;
  static constexpr const char* fld_document = "btEffect";

  // flags0
  static constexpr std::uint8_t timed_by_distance = 0x01;
  static constexpr std::uint8_t reversed = 0x02;
  static constexpr std::uint8_t scale_by_width = 0x04;
  static constexpr std::uint8_t param1_from_travel = 0x08;
  static constexpr std::uint8_t at_source = 0x10;
  static constexpr std::uint8_t param1_int = 0x40;
  static constexpr std::uint8_t param2_int = 0x80;
  // flags1
  static constexpr std::uint8_t face_back = 0x01;
  static constexpr std::uint8_t param1_player = 0x02;
  static constexpr std::uint8_t param1_zero = 0x04;
  static constexpr std::uint8_t end_from_start = 0x08;
  static constexpr std::uint8_t targets_cells = 0x10;
  static constexpr std::uint8_t targets_points = 0x20;
  static constexpr std::uint8_t last_first = 0x40;
  static constexpr std::uint8_t param1_mirror = 0x80;
  // flags2
  static constexpr std::uint8_t param2_mirror = 0x01;
  static constexpr std::uint8_t param1_player_too = 0x02;

  // Effect numbers past the factory's.
  static constexpr std::int32_t bomb_flash = 65536;
  static constexpr std::int32_t flying_item = 65537;

  std::int32_t id;
  std::int32_t effect;
  std::uint8_t flags0;
  std::uint8_t flags1;
  std::uint8_t flags2;
  std::uint8_t unused11;
  float scale;
  float lift;
  float start_angle;
  float start_radius;
  float start_height;
  std::uint8_t unused32[4];
  float end_angle;
  float end_radius;
  float end_height;
  std::uint8_t unused48[4];
  float param1;
  float param2;
  double travel;
  double time1;
  double time2;
  double time3;

  static const effectinf_t* find(std::int32_t id);
};

struct singlyinf_t {
  using fld_less = ostrel::fld_detail::signed_key_less;
  static constexpr const char* fld_document = "btSingly";
  static constexpr bool fld_unique_key = true;  // one row a key

  static constexpr std::uint8_t silent = 0x01;
  static constexpr std::uint8_t half_volume = 0x02;

  std::int32_t id;
  std::int32_t effect;  // 65536 the bomb flash; 65537 nothing
  float height;
  float scale;
  float height_ratio;
  float scale_ratio;
  float aura_value;
  std::uint8_t sound;
  std::uint8_t unused[3];

  static const singlyinf_t* find(std::int32_t id);
};
#pragma pack(pop)
static_assert(sizeof(effectinf_t) == 92, "effect rows are read as the file stores them");
static_assert(offsetof(effectinf_t, travel) == 60 && offsetof(effectinf_t, time1) == 68 &&
                  offsetof(effectinf_t, time2) == 76 && offsetof(effectinf_t, time3) == 84,
              "the times lie packed after the parameters");
static_assert(sizeof(singlyinf_t) == 32, "single-effect rows are read as the file stores them");

// The four times of an effect record for an effect from the centre of the
// source area to `to` (cells): zeros without a record; with
// timed_by_distance the travel is per cell of the straight distance and the
// other times come that much later.
struct effect_timing_t {
  double travel = 0.0;
  double time1 = 0.0;
  double time2 = 0.0;
  double time3 = 0.0;
};
effect_timing_t effect_timing(std::int32_t effect_id, const rect_t& source, float to_x, float to_y);

// The centre of an area's cells along one axis (upper edge exclusive); NaN
// for the none edges.
float centre_axis(std::int32_t lower, std::int32_t upper);

}  // namespace ostrel::Interface
