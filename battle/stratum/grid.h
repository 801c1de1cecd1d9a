// The floor grid: its size, the mapping between cells and the world of the
// 3D scene, and the eight directions. Every battle rule, range, AI score and
// presentation order goes through these, so each formula (its none and NaN
// tests, its float halves, its exclusive edges) is fixed as it stands.
// Arithmetic is single precision throughout.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/float_cast.h"
#include "battle/stratum/grid_types.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::stratum {

// The size of the current floor's grid; 0 before the first floor, so every
// point is outside. The floor build and the restore of a saved map set them.
extern std::uint32_t grid_width;
extern std::uint32_t grid_height;
extern std::uint32_t grid_count;

inline void set_grid_size(std::uint32_t width, std::uint32_t height) {
  grid_width = width;
  grid_height = height;
  grid_count = width * height;
}

inline constexpr float world_cell = 5.0f;
inline constexpr float quarter_turn = 1.5707964f;
inline constexpr float full_turn = 6.2831855f;

namespace detail {
inline bool is_nan(float v) { return std::isnan(static_cast<double>(v)); }
inline float nan_float() { return std::numeric_limits<float>::quiet_NaN(); }
// A float coordinate to an integer one: NaN is none, halves go to the even
// neighbour (the default rounding mode), the result saturates.
inline std::int32_t round_coord(float v) {
  return is_nan(v) ? none : saturate_to_int32(std::nearbyint(static_cast<double>(v)));
}
// One axis of a rectangle's centre.
inline float centre_axis(std::int32_t lower, std::int32_t upper) {
  const float a = lower == none ? nan_float() : static_cast<float>(lower);
  const float b = upper == none_edge
                      ? nan_float()
                      : static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(upper) - 1u));
  return a == b ? a : a + (b - a) * 0.5f;
}
inline float combine_axis(float ca, float cb) { return ca == cb ? ca : ca + (cb - ca) * 0.5f; }
}  // namespace detail

inline float_point_t to_float_point(point_t p) {
  return {p.x == none ? detail::nan_float() : static_cast<float>(p.x),
          p.y == none ? detail::nan_float() : static_cast<float>(p.y)};
}

inline point_t to_int_point(float_point_t p) { return {detail::round_coord(p.x), detail::round_coord(p.y)}; }

inline grid_no to_grid_no(point_t p) {
  if (static_cast<std::uint32_t>(p.x) < grid_width && static_cast<std::uint32_t>(p.y) < grid_height)
    return static_cast<grid_no>(static_cast<std::uint32_t>(p.x) + static_cast<std::uint32_t>(p.y) * grid_width);
  return no_cell;
}

inline point_t from_grid_no(grid_no n) {
  const auto u = static_cast<std::uint32_t>(n);
  if (u < grid_count) {
    return {static_cast<std::int32_t>(u % grid_width), static_cast<std::int32_t>(u / grid_width)};
  }
  return none_point;
}

inline grid_no float_to_grid_no(float_point_t p) {
  if (detail::is_nan(p.x) || detail::is_nan(p.y)) return no_cell;
  return to_grid_no(to_int_point(p));
}

inline float_point_t rect_centre(const rect_t& r) {
  return {detail::centre_axis(r.x0, r.x1), detail::centre_axis(r.y0, r.y1)};
}

inline float_point_t rects_centre(const rect_t& a, const rect_t& b) {
  if (a == b) return rect_centre(a);
  const float_point_t ca = rect_centre(a);
  const float_point_t cb = rect_centre(b);
  return {detail::combine_axis(ca.x, cb.x), detail::combine_axis(ca.y, cb.y)};
}

// Columns use the grid width unmirrored, rows the grid height mirrored (row 0,
// the north, has the largest world z).
inline float axis_to_world(float v, std::int32_t size, bool mirrored) {
  if (detail::is_nan(v)) return v;
  const float cells = mirrored ? static_cast<float>(size - 1) - v : v;
  return (cells - static_cast<float>(size) * 0.5f) * world_cell;
}

inline float world_to_axis(float w, std::int32_t size, bool mirrored) {
  if (detail::is_nan(w)) return w;
  const float c = w / world_cell + static_cast<float>(size) * 0.5f;
  return mirrored ? static_cast<float>(size - 1) - c : c;
}

inline D3DXVECTOR3 point_to_world(float_point_t p, float height) {
  return {axis_to_world(p.x, static_cast<std::int32_t>(grid_width), false),
          detail::is_nan(height) ? 0.0f : 0.0f + height,
          axis_to_world(p.y, static_cast<std::int32_t>(grid_height), true)};
}

inline D3DXVECTOR3 rect_to_world(const rect_t& r) { return point_to_world(rect_centre(r), 0.0f); }

inline D3DXVECTOR3 grid_no_to_world(grid_no n) { return point_to_world(to_float_point(from_grid_no(n)), 0.0f); }

// Directions run 0 to 7 clockwise from north; outside that range the offset
// and the vector are (0, 0).
point_t dir_offset(std::int32_t direction);
float_point_t dir_vector(std::int32_t direction);

// -1 for a direction outside 0 to 7, else (direction + step) brought into 0 to 7.
inline std::int32_t turn_dir(std::int32_t direction, std::int32_t step) {
  if (static_cast<std::uint32_t>(direction) > 7u) return -1;
  const std::int64_t r = (static_cast<std::int64_t>(direction) + step) % 8;
  return static_cast<std::int32_t>(r < 0 ? (r + 8) % 8 : r);
}

// The facing angle of a vector in grid axes, clockwise seen from above with
// north 0; NaN for the zero vector.
inline float dir_angle(float dx, float dy) {
  if (dx == 0.0f && dy == 0.0f) return detail::nan_float();
  return std::atan2(dy, dx) + quarter_turn;
}

inline float offset_angle(std::int32_t dx, std::int32_t dy) {
  return dir_angle(static_cast<float>(dx), static_cast<float>(dy));
}

// The same for a world vector (x east, z north).
inline float world_angle(const D3DXVECTOR3& v) {
  if (v.x == 0.0f && v.z == 0.0f) return detail::nan_float();
  return std::atan2(-v.z, v.x) + quarter_turn;
}

// The direction nearest to a facing angle; -1 for NaN.
std::int32_t angle_dir(float angle);

}  // namespace ostrel::stratum
