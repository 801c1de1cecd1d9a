// The picture table "btImage": each record cuts a picture from a file by a
// source rectangle and places it relative to an anchor point.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/fld.h"

namespace ostrel {

#pragma pack(push, 1)
struct imageinf_t {
  std::int32_t id;
  std::int32_t second_word;
  float offset_x;  // left edge from the anchor; NaN: centred
  float offset_y;  // top edge from the anchor; NaN: centred
  float left, top;
  float right;   // NaN: the picture's width
  float bottom;  // NaN: the picture's height
  char file[32];  // CP932, NUL-terminated unless it fills the field

  // The file name, never read past the field.
  std::string_view file_name() const { return std::string_view(file, strnlen(file, sizeof file)); }

  static constexpr const char* fld_document = "btImage";
  static constexpr bool fld_unique_key = true;  // one row a key
  static constexpr bool fld_stays_loaded = true;
  using fld_less = fld_detail::signed_key_less;
};
#pragma pack(pop)
static_assert(sizeof(imageinf_t) == 64);

using image_table_t = fld_t<imageinf_t>;

// The record of an id, or null.
inline const imageinf_t* find_image(std::int32_t id) { return image_table_t::instance().find(id); }

// The data path of a record's picture: a name beginning "..\sprite\" (any
// case) is taken from the sprite folder without that prefix, any other from
// the picture folder (".png", then ".jpg").
std::string image_path(const imageinf_t& record);

}  // namespace ostrel
