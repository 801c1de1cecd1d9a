// The value types of the floor grid: a cell point, a cell rectangle with
// exclusive upper edges, and a cell number. 0x80000000 in a coordinate (NaN
// in a float coordinate) means "no position".
#pragma once

#include <cstdint>

namespace ostrel {

// x is the column (0 at the west edge), y the row (0 at the north edge).
template <class T, class Tag>
struct horizontal_t {
  T x;
  T y;
  friend bool operator==(const horizontal_t&, const horizontal_t&) = default;
};

// Covers columns x0 to x1 - 1 and rows y0 to y1 - 1.
template <class T, class Tag>
struct h_rect_t {
  T x0;
  T y0;
  T x1;
  T y1;
  friend bool operator==(const h_rect_t&, const h_rect_t&) = default;
};

namespace stratum {

inline constexpr std::int32_t none = INT32_MIN;
// The exclusive upper edge of a none rectangle: its last covered coordinate
// (edge minus one) is none again.
inline constexpr std::int32_t none_edge = INT32_MIN + 1;

using point_t = horizontal_t<int, void>;
using float_point_t = horizontal_t<float, void>;
using rect_t = h_rect_t<int, void>;

inline constexpr point_t none_point{none, none};
inline constexpr rect_t none_rect{none, none, none_edge, none_edge};

// x + y * width inside the grid, -1 outside: as an unsigned number -1 is
// above every valid cell, so one unsigned comparison with the count tests it.
enum grid_no : std::int32_t {};
inline constexpr grid_no no_cell = static_cast<grid_no>(-1);

}  // namespace stratum
}  // namespace ostrel
