// "btImage" and "btChCode" records for the widget tests, written as FLD
// tables into the data folder of the current roots; the tables and the built
// character sets are dropped before and after, so each test reads its own.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fld_tables.h"
#include "data/image_table.h"
#include "ui/widget/image_text.h"

namespace widget_test {

using test_support::fld_record_t;

inline fld_record_t ImageRecord(std::int32_t id, float ox, float oy, float l, float t, float r, float b,
                                const std::string& file) {
  fld_record_t rec(64);
  rec.i32(0, id).f32(8, ox).f32(12, oy).f32(16, l).f32(20, t).f32(24, r).f32(28, b);
  for (std::size_t i = 0; i < file.size() && i < 32; ++i) rec.u8(32 + i, static_cast<std::uint8_t>(file[i]));
  return rec;
}

// A glyph entry in slot `slot` of a character record.
inline fld_record_t& Glyph(fld_record_t& rec, int slot, std::int32_t index, std::int32_t image, float x_offset,
                           float advance, float width) {
  const std::size_t at = 4 + 20 * static_cast<std::size_t>(slot);
  return rec.i32(at, index).i32(at + 4, image).f32(at + 8, x_offset).f32(at + 12, advance).f32(at + 16, width);
}
inline fld_record_t& Pair(fld_record_t& rec, int slot, std::uint16_t first, std::uint16_t second, float kerning) {
  const std::size_t at = 4 + 20 * static_cast<std::size_t>(slot);
  return rec.i32(at, -1).u16(at + 4, first).u16(at + 6, second).f32(at + 8, kerning);
}

inline void ForgetTables() {
  ostrel::image_table_t::instance().unload();
  ostrel::charcode_table_t::instance().unload();
  ostrel::forget_charcode_sets();
}

}  // namespace widget_test
