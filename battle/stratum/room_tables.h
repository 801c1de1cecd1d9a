// The master tables that describe floors: "btRoom" gives per floor number the
// profile of a generated floor (coarse grid, rooms, tile sizes, the size of a
// single-room floor); "btField" gives per stage its terrain and drawing values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/basic_string.h"
#include "base/random.h"
#include "data/fld.h"

namespace ostrel::stratum {

#pragma pack(push, 1)

// The parameters of one generation; the generator reads the first fourteen,
// the single-room layout the last two. The initial values are the defaults
// used whole when a floor has no room record.
struct room_params_t {
  std::int32_t columns = 5;         // coarse grid columns
  std::int32_t rows = 5;            // coarse grid rows
  std::int32_t room_min_width = 1;  // coarse cells
  std::int32_t room_min_height = 1;
  std::int32_t room_max_width = 2;
  std::int32_t room_max_height = 2;
  std::int32_t rooms_min = 9;
  std::int32_t rooms_max = 9;
  std::int32_t column_min_width = 10;  // tiles
  std::int32_t row_min_height = 10;
  std::int32_t column_max_width = 13;
  std::int32_t row_max_height = 13;
  std::int32_t room_min_tile_width = 6;
  std::int32_t room_min_tile_height = 6;
  std::int32_t single_room_width = 21;  // tiles, the single-room layout
  std::int32_t single_room_height = 15;
};

// One record of "btRoom", little-endian as in the table file.
struct roominf_t {
  std::uint32_t key;  // the floor number the record applies to
  room_params_t params;

  static constexpr const char* fld_document = "btRoom";
  // By key as unsigned; equal keys keep their file order (the sort is stable).
  using fld_less = fld_detail::unsigned_key_less;
};
static_assert(sizeof(roominf_t) == 68, "the table's record size");

// One record of "btField".
struct fieldinf_t {
  std::uint32_t terrain;  // 0x2DFFFFFF marks a special record
  char name[16];          // the stage path (folder '\' name) in upper case
  double value;           // NaN: the default record's value is taken
  unsigned char data[8];
  std::uint8_t flags;  // bit 0: drawing mode of the 3D field; bit 2: deeper north wall ring
  unsigned char data2[3];

  static constexpr const char* fld_document = "btField";
  static constexpr std::uint32_t special_terrain = 0x2DFFFFFF;

  // By name, compared character by character as CP932 (a double-byte
  // character as one 16-bit value); stable.
  struct fld_less {
    bool operator()(const fieldinf_t& a, const fieldinf_t& b) const;
  };
  // Runs once over the loaded records, before the sort: special records are
  // named ":", every other name is upper-cased in place.
  struct presort_t {
    void operator()(fieldinf_t* first, std::size_t count) const;
  };
};
static_assert(sizeof(fieldinf_t) == 40, "the table's record size");

#pragma pack(pop)

inline constexpr room_params_t default_room_params{};

using room_table_t = fld_t<roominf_t, roominf_t::fld_less, fld_detail::no_operate>;
using field_table_t = fld_t<fieldinf_t, fieldinf_t::fld_less, fieldinf_t::presort_t>;

// The room record of a floor number, or null (the caller then uses the
// defaults). Floors below 1000 fall back on the nearest ordinary record;
// when several records share the key, one is picked by a bounded draw on the
// engine, a private copy of the floor's seed (stepped only then).
const roominf_t* find_roominf(std::uint32_t floor_number, xorshift128_t& engine);

// A copy of the stage's field record, or of the default record (the one with
// the empty name; all zero when the table has none). A NaN value is replaced
// by the default record's value.
fieldinf_t find_fieldinf(std::string_view stage_path);

// "folder\name" for a stage name: a name without a folder part is its own
// folder (D01 gives D01\D01). An empty name gives the empty text.
basic_string_t stage_path(std::string_view stage_name);

}  // namespace ostrel::stratum
