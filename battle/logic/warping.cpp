/*
 * The constructor jumps the unit to the record's `to` end, and the destructor calls restore as a
 * fallback for a holder that did not call it earlier.
 */
#include "battle/logic/warping.h"

#include <cmath>

#include "battle/stratum/grid.h"
#include "battle/unit/hug.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

void place_unit(unit::unit_t& unit, stratum::point_t cell, std::int32_t dir) {
  unit.move_to(cell);
  unit.dir = dir;
}

warping_t::warping_t(const relocation_t& record) : origin(record.origin), unit(record.unit) {
  from = record.from;
  to = record.to;
  if (const auto u = unit.lock()) place_unit(*u, to.cell, to.dir);
}

warping_t::~warping_t() {
  restore();
  origin.reset();
}

void warping_t::restore() {
  const auto u = unit.lock();
  // Clearing the reference before anything moves makes a second call, such as the destructor's,
  // stop at the null test.
  unit.reset();
  if (!u) return;
  if (const auto holder = unit::lock_holder(u->hug)) {
    const stratum::float_point_t centre = stratum::rect_centre(holder->area);
    // A `none` coordinate becomes NaN instead of a real position and carries into the subtraction
    // below; a negative direction falls back to from.dir.
    const float fx = from.cell.x == stratum::none ? std::nanf("") : static_cast<float>(from.cell.x);
    const float fy = from.cell.y == stratum::none ? std::nanf("") : static_cast<float>(from.cell.y);
    const std::int32_t facing = stratum::angle_dir(stratum::dir_angle(centre.x - fx, centre.y - fy));
    place_unit(*u, {holder->area.x0, holder->area.y0}, facing < 0 ? from.dir : facing);
    return;
  }
  if (const auto relation = u->hug.lock()) {
    place_unit(*u, relation->hold_cell(), from.dir);
    return;
  }
  place_unit(*u, from.cell, from.dir);
}

}  // namespace ostrel::battle::logic
