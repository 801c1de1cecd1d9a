/*
 * Serializes a described sprite file into a byte string: a header of magic and four 16-bit counts,
 * then textures, groups, cells, parts, animation records and their texts. Numbers go through put,
 * which appends to the end, so the order of the calls is the file's layout. Version 5 also has a
 * table of section offsets, reserved early and overwritten once the positions are known.
 */
#include "tests/support/sprite_files.h"

#include <cstring>

namespace test_support {
namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 in two bytes becomes 34 12.
void put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_float(std::string& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put(out, bits, 4);
}
// A longer text is cut and a shorter one padded with zeros, so a text that fills the width has no
// terminating null.
void put_text(std::string& out, const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  out += field;
}

}  // namespace

std::string sprite_file_t::bytes() const {
  // Only the fourth character picks the layout, so "SPA5" and "SPX5" give the same sections; a
  // magic of another length gets no group data and no table.
  const char version = magic.size() == 4 ? magic[3] : '?';
  const bool table = version == '5';
  std::string out = magic.substr(0, 4);
  out.resize(4, '\0');
  put(out, static_cast<std::uint16_t>(textures.size()), 2);
  put(out, static_cast<std::uint16_t>(cells.size()), 2);
  put(out, static_cast<std::uint16_t>(groups.size()), 2);
  put(out, static_cast<std::uint16_t>(animations.size()), 2);
  const std::size_t table_at = out.size();
  if (table) out.append(24, '\0');

  std::uint32_t offsets[6] = {24, 0, 0, 0, 0, 0};
  offsets[1] = static_cast<std::uint32_t>(out.size());
  for (const sprite_texture_t& t : textures) {
    put_text(out, t.name, 252);
    put(out, static_cast<std::uint32_t>(t.blend), 4);
  }
  offsets[2] = static_cast<std::uint32_t>(out.size());
  for (const auto& g : groups) {
    if (version == '3') {
      for (std::size_t k = 0; k < 2; ++k) put(out, static_cast<std::uint32_t>(k < g.size() ? g[k] : 0x7FFF7FFF), 4);
    } else if (version == '4' || version == '5') {
      put(out, static_cast<std::uint32_t>(g.size()), 4);
      for (std::int32_t v : g) put(out, static_cast<std::uint32_t>(v), 4);
    }
  }
  offsets[3] = static_cast<std::uint32_t>(out.size());
  for (const sprite_cell_t& c : cells) {
    for (std::uint16_t v : {c.texture, c.frame}) put(out, v, 2);
    for (std::int16_t v : {c.x, c.y, c.width, c.height, c.offset_x, c.offset_y})
      put(out, static_cast<std::uint16_t>(v), 2);
  }
  // Without parts the fourth offset stays 0; parts given to another version are left out.
  if (table && !parts.empty()) {
    offsets[4] = static_cast<std::uint32_t>(out.size());
    put(out, static_cast<std::uint32_t>(parts.size()), 4);
    for (const sprite_part_t& p : parts) {
      put(out, static_cast<std::uint16_t>(p.frame), 2);
      put(out, p.index, 2);
      for (float f : {p.pitch, p.yaw, p.roll, p.scale_x, p.scale_y, p.extra}) put_float(out, f);
    }
  }
  offsets[5] = static_cast<std::uint32_t>(out.size());
  // The texts start after all the records of 32 + 2 + 2 = 36 bytes: with two animations and
  // records starting at 100, the first text is at 172.
  std::size_t text_at = out.size() + animations.size() * 36;
  for (const sprite_animation_t& a : animations) {
    put_text(out, a.name, 32);
    put(out, static_cast<std::uint16_t>(text_at), 2);
    put(out, static_cast<std::uint16_t>(a.text.size()), 2);
    text_at += a.text.size();
  }
  for (const sprite_animation_t& a : animations) out += a.text;
  if (table) {
    std::string t;
    for (std::uint32_t v : offsets) put(t, v, 4);
    // Replaces exactly the 24 bytes reserved, so the offsets already taken stay right.
    out.replace(table_at, 24, t);
  }
  return out;
}

sprite_file_t simple_sprite(const std::string& magic, int frames, std::int16_t width, std::int16_t height,
                            const std::vector<sprite_animation_t>& animations) {
  sprite_file_t f;
  f.magic = magic;
  f.textures.push_back({"cells.png", 0});
  for (int n = 1; n <= frames; ++n) {
    sprite_cell_t c;
    c.frame = static_cast<std::uint16_t>(n);
    c.width = width;
    c.height = height;
    f.cells.push_back(c);
  }
  f.animations = animations;
  return f;
}

}  // namespace test_support
