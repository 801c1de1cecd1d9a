/*
 * Measures cells and areas whose far edges are exclusive, so the last column is x1 - 1. Both
 * distances start from the same four gaps to the corner columns and rows.
 */
#include "battle/logic/area_geometry.h"

#include <algorithm>

namespace ostrel::battle::logic {

namespace {

// Coordinates may be the none value (INT32_MIN); distances are taken in 64
// bits and saturated so that no subtraction overflows.
std::int64_t gap(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

std::int32_t saturate(std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); }

struct corner_gaps_t {
  std::int64_t dx0, dx1, dy0, dy1;
};

corner_gaps_t corner_gaps(std::int32_t x, std::int32_t y, const stratum::rect_t& area) {
  // The widening comes before the subtraction, since x1 - 1 would overflow for the none value.
  return {gap(x, area.x0), gap(x, static_cast<std::int64_t>(area.x1) - 1), gap(y, area.y0),
          gap(y, static_cast<std::int64_t>(area.y1) - 1)};
}

}  // namespace

bool is_adjacent_area(const stratum::rect_t& a, const stratum::rect_t& b) {
  const auto lo = [](std::int32_t v) { return static_cast<std::int64_t>(v) - 1; };
  const auto hi = [](std::int32_t v) { return static_cast<std::int64_t>(v) + 1; };
  // An area on column 2 alone gives the bounds 1 and 4: a neighbour on column 3 passes as 3 < 4,
  // one on column 4 fails. Diagonal contact counts.
  return lo(a.x0) < b.x1 && b.x0 < hi(a.x1) && lo(a.y0) < b.y1 && b.y0 < hi(a.y1);
}

std::int32_t corner_distance(std::int32_t x, std::int32_t y, const stratum::rect_t& area) {
  const corner_gaps_t g = corner_gaps(x, y, area);
  return saturate(std::min({std::max(g.dx0, g.dy0), std::max(g.dx0, g.dy1), std::max(g.dx1, g.dy0),
                            std::max(g.dx1, g.dy1)}));
}

std::int32_t corner_steps(std::int32_t x, std::int32_t y, const stratum::rect_t& area) {
  const corner_gaps_t g = corner_gaps(x, y, area);
  // The axes can be minimised apart because every pairing of a corner column with a corner row is
  // a corner.
  return saturate(std::min(g.dx0, g.dx1) + std::min(g.dy0, g.dy1));
}

}  // namespace ostrel::battle::logic
