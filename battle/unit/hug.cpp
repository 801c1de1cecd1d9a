/*
 * Ties a holding and a held unit together through one shared relation and works out where the held
 * unit is as the holder moves. make_hug() creates the relation and both links, rehug() renews it
 * while keeping its cells and direction, and release_hug() breaks both links and reports who was
 * involved and where.
 */
#include "battle/unit/hug.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/stratum/grid.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::unit {

// Uses the newest trail unit that still exists, dropping expired entries from the unit's trail as
// it goes.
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

// Both units must already be owned by a shared_ptr, as shared_from_this() requires.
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
  // Centres within 0.1 of each other give no usable angle, so direction 0 stays.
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
  // Taken first, because make_hug() resets the holder's link.
  const std::shared_ptr<hug_t> old = holder.hug.hug;
  const std::shared_ptr<hug_t> made = make_hug(held, holder);
  if (!old) return;
  made->holder_cell = old->holder_cell;
  made->holder_start = old->holder_start;
  made->held_start = old->held_start;
  made->dir = old->dir;
}

}  // namespace ostrel::battle::unit

namespace ostrel::battle::unit {

std::shared_ptr<unit_t> hug_t::lock_first(const std::shared_ptr<hug_t>& relation) {
  return relation ? relation->holder.lock() : nullptr;
}

std::shared_ptr<unit_t> hug_t::lock_held(const std::shared_ptr<hug_t>& relation) {
  return relation ? relation->held.lock() : nullptr;
}

std::shared_ptr<unit_t> lock_holder(const hug_link_t& link) { return hug_t::lock_first(link.lock()); }

// Until the holder moves, the held unit stays on its own start cell. Afterwards it is one step
// from the holder: holder at (7, 5) with offset (1, 0) gives (8, 5).
stratum::point_t hug_t::hold_cell() const {
  if (holder_cell == holder_start) return held_start;
  const stratum::point_t o = stratum::dir_offset(dir);
  return {holder_cell.x + o.x, holder_cell.y + o.y};
}

// Falls back to a single cell when the held unit is gone.
stratum::rect_t hug_t::area() const {
  const stratum::point_t p = hold_cell();
  if (const auto unit = held.lock()) {
    const std::int32_t w = unit->area.x1 - unit->area.x0;
    const std::int32_t h = unit->area.y1 - unit->area.y0;
    return {p.x, p.y, p.x + w, p.y + h};
  }
  return {p.x, p.y, p.x + 1, p.y + 1};
}

std::pair<std::shared_ptr<hug_t>, std::int32_t> make_hug_dir(unit_t& held, unit_t& holder) {
  auto relation = make_hug(held, holder);
  const std::int32_t d = relation->dir;
  // The opposite direction, seen from the held unit: 6 becomes (6 + 4) % 8 = 2.
  return {relation, d >= 0 && d <= 7 ? (d + 4) % 8 : -1};
}

released_hug_t release_hug(hug_link_t& holder_link) {
  released_hug_t out;
  // This copy keeps the relation alive while the links are cleared.
  const std::shared_ptr<hug_t> relation = holder_link.hug;
  if (!relation) return out;
  out.holder = relation->holder.lock();
  out.held = relation->held.lock();
  out.cell = relation->hold_cell();
  holder_link.reset();
  if (out.held) out.held->hug.hug_weak.reset();
  return out;
}

}  // namespace ostrel::battle::unit
