/*
 * Finds effect rows by id in their tables and turns a row into its four times. For rows timed by
 * distance, effect_timing takes the source centre from centre_axis, once for each axis, and scales
 * the travel by the distance to the target.
 */
#include "interface/effect_tables.h"

#include <cmath>

#include "data/fld.h"

namespace ostrel::Interface {

float centre_axis(std::int32_t lower, std::int32_t upper) {
  constexpr std::int32_t none = static_cast<std::int32_t>(0x80000000u);
  constexpr std::int32_t none_edge = static_cast<std::int32_t>(0x80000001u);
  const float a = lower == none ? NAN : static_cast<float>(lower);
  // The last cell is upper - 1, so cells 3 to 6 give 3 and 5, centre 4. The subtraction is
  // unsigned because the smallest value would overflow as signed.
  const float b =
      upper == none_edge ? NAN : static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(upper) - 1u));
  // NaN never equals itself, so a none edge reaches the arithmetic and makes the result NaN.
  return a == b ? a : a + (b - a) * 0.5f;
}

const effectinf_t* effectinf_t::find(std::int32_t id) { return fld_t<effectinf_t>::instance().find(id); }

const singlyinf_t* singlyinf_t::find(std::int32_t id) { return fld_t<singlyinf_t>::instance().find(id); }

effect_timing_t effect_timing(std::int32_t effect_id, const rect_t& source, float to_x, float to_y) {
  const effectinf_t* row = effectinf_t::find(effect_id);
  if (!row) return {};
  effect_timing_t t{row->travel, row->time1, row->time2, row->time3};
  if (row->flags0 & effectinf_t::timed_by_distance) {
    // The world mapping only shifts and mirrors the cells, so the distance
    // in cells is the distance of the cell points.
    const float cx = centre_axis(source.x0, source.x1);
    const float cy = centre_axis(source.y0, source.y1);
    const double d = std::hypot(static_cast<double>(to_x - cx), static_cast<double>(to_y - cy));
    // With offsets 3 and 4 the distance is 5; a travel of 0.1 then gives 0.5, and a time1 of 0.2
    // becomes 0.7.
    const double t0 = d * row->travel;
    t = {t0, row->time1 + t0, row->time2 + t0, row->time3 + t0};
  }
  return t;
}

}  // namespace ostrel::Interface
