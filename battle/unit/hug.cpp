#include "battle/unit/hug.h"

#include <cmath>

#include "battle/stratum/grid.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::unit {

stratum::rect_t effective_area(unit_t& unit) {
  while (!unit.trail.empty()) {
    if (const auto last = unit.trail.back().lock()) {
      const stratum::point_t p = last->cell();
      return {p.x, p.y, p.x + unit.size, p.y + unit.size};
    }
    unit.trail.pop_back();
  }
  return unit.area;
}

std::shared_ptr<hug_t> make_hug(unit_t& held, unit_t& holder) {
  held.hug.reset();
  holder.hug.reset();
  auto relation = std::make_shared<hug_t>();
  relation->holder = {holder.serial, std::static_pointer_cast<unit_t>(holder.shared_from_this())};
  relation->held = {held.serial, std::static_pointer_cast<unit_t>(held.shared_from_this())};
  relation->holder_cell = relation->holder_start = {holder.area.x0, holder.area.y0};
  const stratum::rect_t held_area = effective_area(held);
  relation->held_start = {held_area.x0, held_area.y0};
  const stratum::float_point_t cb = stratum::rect_centre(held_area);
  const stratum::float_point_t ca = stratum::rect_centre(holder.area);
  const float dx = cb.x - ca.x;
  const float dy = cb.y - ca.y;
  std::int32_t dir = 0;
  if (dx * dx + dy * dy > 0.01f) {
    const float angle = std::atan2(dy, dx) + stratum::quarter_turn;
    const std::int32_t d = stratum::angle_dir(angle);
    dir = d >= 0 && d <= 7 ? d : 0;
  }
  relation->dir = dir;
  holder.hug.hug = relation;
  held.hug.hug_weak = relation;
  return relation;
}

void rehug(unit_t& held, unit_t& holder) {
  const std::shared_ptr<hug_t> old = holder.hug.hug;
  const std::shared_ptr<hug_t> made = make_hug(held, holder);
  if (!old) return;
  made->holder_cell = old->holder_cell;
  made->holder_start = old->holder_start;
  made->held_start = old->held_start;
  made->dir = old->dir;
}

}  // namespace ostrel::battle::unit
