// The actor table "btActor": one row per figure that can appear on the
// battle screen (how to find its figure, how large and where it is drawn,
// its opening pose, its shadow and its size for effects and pop-ups).
#pragma once

#include <cstdint>

namespace ostrel::fld_detail {
struct signed_key_less;
}

namespace ostrel::Interface {

#pragma pack(push, 1)
struct actorinf_t {
  using fld_less = ostrel::fld_detail::signed_key_less;
  static constexpr const char* fld_document = "btActor";
  static constexpr bool fld_unique_key = true;  // one row a key

  std::int32_t id;
  std::int32_t kind;    // 'S' sprite, 'A' articulated, 'M' model, 'E' effect
  std::int32_t number;  // figure or effect number
  char model_name[24];
  char opening_motion[12];
  float effect_a;
  float effect_b;
  float scale;
  float shadow_size;
  float y_offset;
  float z_offset;
  float depth_pull;
  float width;   // cells; NaN: one cell
  float height;  // world units; NaN: 1.0
  float camp_offset_x;
  float camp_offset_y;
  std::uint8_t flags;
  std::uint8_t unused[3];

  // Flag bits.
  static constexpr std::uint8_t aura_1 = 0x01;
  static constexpr std::uint8_t floats = 0x04;
  static constexpr std::uint8_t fixed_facing = 0x08;
  static constexpr std::uint8_t footer_3 = 0x10;
  static constexpr std::uint8_t aura_3 = 0x20;
  static constexpr std::uint8_t aura_4 = 0x40;

  // The row of an actor id (the first in file order), or null.
  static const actorinf_t* find(std::int32_t id);

  // A model row's folder: "OBJ" for a negative effect_a, else "ENEMY" (NaN too).
  const char* model_folder() const { return effect_a < 0.0f ? "OBJ" : "ENEMY"; }
  // Width in world units (5 per cell) and height, with their defaults.
  float world_width() const { return (width == width ? width : 1.0f) * 5.0f; }
  float world_height() const { return height == height ? height : 1.0f; }
};
#pragma pack(pop)
static_assert(sizeof(actorinf_t) == 96, "actor rows are read as the file stores them");

}  // namespace ostrel::Interface
