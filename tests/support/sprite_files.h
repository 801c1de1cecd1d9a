// Sprite-animation files made by the tests: every magic and version, with the
// textures, groups, cells, part records and animation texts a test names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct sprite_texture_t {
  std::string name;        // the picture's file name beside the sprite file
  std::int32_t blend = 0;  // the default blend mode of its parts
};

struct sprite_cell_t {
  std::uint16_t texture = 0;
  std::uint16_t frame = 0;
  std::int16_t x = 0, y = 0, width = 0, height = 0;  // source rectangle
  std::int16_t offset_x = 0, offset_y = 0;
};

// Version 5 only: a cell's turn and scale, by frame and place in the frame.
struct sprite_part_t {
  std::int16_t frame = 0;
  std::uint16_t index = 0;
  float pitch = 0, yaw = 0, roll = 0, scale_x = 1, scale_y = 1, extra = 1;
};

struct sprite_animation_t {
  std::string name;
  std::string text;
};

struct sprite_file_t {
  // "SPA2" to "SPA5", "SPX0", "SPX3" to "SPX5" (or any four bytes, to test refusals).
  std::string magic = "SPA4";
  std::vector<sprite_texture_t> textures;
  // Versions 4 and 5 write each list counted; version 3 writes two values a
  // list (a missing one as 0x7FFF7FFF); versions 2 and "SPX0" write none.
  std::vector<std::vector<std::int32_t>> groups;
  std::vector<sprite_cell_t> cells;
  std::vector<sprite_part_t> parts;
  std::vector<sprite_animation_t> animations;

  // The file's bytes; the animation texts follow the sections.
  std::string bytes() const;
};

// A one-texture file whose cells are `frames` whole frames of one size cell
// each (frame n cut at x = 0), with the given animations.
sprite_file_t simple_sprite(const std::string& magic, int frames, std::int16_t width, std::int16_t height,
                            const std::vector<sprite_animation_t>& animations);

}  // namespace test_support
