/*
 * Holds the current floor's grid size and turns a direction number into a cell step or a unit
 * vector, and a facing angle back into the nearest direction; both tables share one index order,
 * so the three agree.
 */
#include "battle/stratum/grid.h"

#include "core/util/helpers.h"

namespace ostrel::stratum {

std::uint32_t grid_width = 0;
std::uint32_t grid_height = 0;
std::uint32_t grid_count = 0;

namespace {

constexpr point_t direction_offsets[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
constexpr point_t no_offset{0, 0};
constexpr float_point_t no_vector{0.0f, 0.0f};

struct direction_vectors_t {
  float_point_t v[8];
  direction_vectors_t() {
    const float s = 1.0f / static_cast<float>(std::sqrt(2.0));
    v[0] = {0.0f, -1.0f};
    v[1] = {s, -s};
    v[2] = {1.0f, 0.0f};
    v[3] = {s, s};
    v[4] = {0.0f, 1.0f};
    v[5] = {-s, s};
    v[6] = {-1.0f, 0.0f};
    v[7] = {-s, -s};
  }
};

}  // namespace

point_t dir_offset(std::int32_t direction) {
  return static_cast<std::uint32_t>(direction) < 8u ? direction_offsets[direction] : no_offset;
}

float_point_t dir_vector(std::int32_t direction) {
  static const direction_vectors_t vectors;  // the diagonals are filled on first use
  return static_cast<std::uint32_t>(direction) < 8u ? vectors.v[direction] : no_vector;
}

std::int32_t angle_dir(float angle) {
  if (detail::is_nan(angle)) return -1;
  const float w = wrap_float(full_turn, angle);
  // An angle of quarter_turn gives 2, east; just under a full turn rounds to 8, which the
  // remainder below brings back to 0, north.
  const float t = w * 8.0f / full_turn;
  const std::int32_t d = saturate_to_int32(std::nearbyint(static_cast<double>(t)));
  return ((d % 8) + 8) % 8;
}

}  // namespace ostrel::stratum
