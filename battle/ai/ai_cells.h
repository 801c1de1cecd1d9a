// Small cell arithmetic the AI's steps, move planning and thinks share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

// The area moved one step in the direction (unmoved outside 0 to 7).
inline stratum::rect_t moved_area(const stratum::rect_t& r, std::int32_t dir) {
  const stratum::point_t o = stratum::dir_offset(dir);
  return {r.x0 + o.x, r.y0 + o.y, r.x1 + o.x, r.y1 + o.y};
}
// The area grown by m cells on every side.
inline stratum::rect_t grown_area(const stratum::rect_t& r, std::int32_t m) {
  return {r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m};
}
inline stratum::rect_t cell_area(stratum::point_t p) { return {p.x, p.y, p.x + 1, p.y + 1}; }
inline stratum::point_t unit_cell(const unit::unit_t& u) { return {u.area.x0, u.area.y0}; }
inline stratum::point_t point_of_cell(std::int32_t n) {
  return stratum::from_grid_no(static_cast<stratum::grid_no>(n));
}
// The floor the unit stands on, or null.
inline const stratum::implement_t* floor_of_unit(const unit::unit_t& u) {
  return u.system ? u.system->stratum.model : nullptr;
}

// A stable sort of the few candidates of one step (nine at most), by
// insertion and with no buffer to allocate. The step rankings compare
// numbers in a fixed order (a strict weak order), for which every stable
// sort gives the same order.
template <class T, class Less>
void stable_sort_few(std::vector<T>& list, Less less) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    T x = std::move(list[i]);
    std::size_t j = i;
    for (; j > 0 && less(x, list[j - 1]); --j) list[j] = std::move(list[j - 1]);
    list[j] = std::move(x);
  }
}

}  // namespace ostrel::battle::logic
