#include "battle/logic/action_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "battle/logic/range_area_geometry.h"
#include "data/game_sections.h"

namespace ostrel::battle::logic {

data::dungeon_record_t& dungeon() { return data::dungeon_section().get_for_update(); }

namespace action_helpers_detail {

bool one_cell(const stratum::rect_t& r) {
  return static_cast<std::int64_t>(r.x1) - r.x0 == 1 && static_cast<std::int64_t>(r.y1) - r.y0 == 1;
}

std::int32_t saturated(std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); }

std::int64_t axis_gap(std::int32_t a, std::int32_t b) {
  return std::llabs(static_cast<long long>(a) - static_cast<long long>(b));
}

// The measure of one cell against an area, and the least of the first
// area's four corners against the second.
template <class CellToArea>
std::int32_t between_areas(const stratum::rect_t& a, const stratum::rect_t& b, CellToArea cell_to_area) {
  if (one_cell(a)) return cell_to_area(a.x0, a.y0, b);
  if (one_cell(b)) return cell_to_area(b.x0, b.y0, a);
  return std::min({cell_to_area(a.x0, a.y0, b), cell_to_area(a.x1 - 1, a.y0, b), cell_to_area(a.x0, a.y1 - 1, b),
                   cell_to_area(a.x1 - 1, a.y1 - 1, b)});
}

}  // namespace action_helpers_detail

using namespace action_helpers_detail;

std::int32_t area_distance(const stratum::rect_t& a, const stratum::rect_t& b) {
  if (one_cell(a) && one_cell(b)) return saturated(std::max(axis_gap(a.x0, b.x0), axis_gap(a.y0, b.y0)));
  return between_areas(a, b, corner_distance);
}

std::int32_t area_sum_distance(const stratum::rect_t& a, const stratum::rect_t& b) {
  if (one_cell(a) && one_cell(b)) return saturated(axis_gap(a.x0, b.x0) + axis_gap(a.y0, b.y0));
  return between_areas(a, b, corner_steps);
}

std::int32_t point_distance(stratum::point_t a, stratum::point_t b) {
  return saturated(std::max(axis_gap(a.x, b.x), axis_gap(a.y, b.y)));
}

}  // namespace ostrel::battle::logic
