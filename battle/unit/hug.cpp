#include "battle/unit/hug.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/stratum/grid.h"
#include "battle/logic/placement.h"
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

namespace ostrel::battle::unit {

std::shared_ptr<unit_t> hug_t::lock_first(const std::shared_ptr<hug_t>& relation) {
  return relation ? relation->holder.lock() : nullptr;
}

std::shared_ptr<unit_t> hug_t::lock_held(const std::shared_ptr<hug_t>& relation) {
  return relation ? relation->held.lock() : nullptr;
}

std::shared_ptr<unit_t> lock_holder(const hug_link_t& link) { return hug_t::lock_first(link.lock()); }

stratum::point_t hug_t::hold_cell() const {
  if (holder_cell == holder_start) return held_start;
  const stratum::point_t o = stratum::dir_offset(dir);
  return {holder_cell.x + o.x, holder_cell.y + o.y};
}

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
  return {relation, d >= 0 && d <= 7 ? (d + 4) % 8 : -1};
}

released_hug_t release_hug(hug_link_t& holder_link) {
  released_hug_t out;
  const std::shared_ptr<hug_t> relation = holder_link.hug;
  if (!relation) return out;
  out.holder = relation->holder.lock();
  out.held = relation->held.lock();
  out.cell = relation->hold_cell();
  holder_link.reset();
  if (out.held) out.held->hug.hug_weak.reset();
  return out;
}

std::pair<stratum::point_t, bool> nearest_free_cell(const logic::placement_t& context, const unit_t& unit,
                                                    stratum::point_t w) {
  auto free_at = [&](stratum::point_t p) {
    return context.battle &&
           logic::can_place_at(*context.battle, p, context.id, context.size, context.kind, false, nullptr);
  };
  if (free_at(w)) return {w, true};
  const stratum::float_point_t c = stratum::rect_centre(unit.area);
  const float wx = static_cast<float>(w.x);
  const float wy = static_cast<float>(w.y);
  float ax = wx;
  float ay = wy;
  if (wx != c.x || wy != c.y) {
    // Pushed 0.1 cell farther and turned by one degree, so that cells at
    // equal distances from the wanted cell still have an order.
    const float dx = wx - c.x;
    const float dy = wy - c.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float theta = std::atan2(dy, dx) + 0.017453292f;
    ax = c.x + (d + 0.1f) * std::cos(theta);
    ay = c.y + (d + 0.1f) * std::sin(theta);
  }
  const stratum::rect_t& a = unit.area;
  for (std::int32_t r = 1; r <= 8; ++r) {
    struct candidate_t {
      float distance;
      stratum::point_t cell;
    };
    std::vector<candidate_t> ring;
    const std::int32_t x0 = a.x0 - r, x1 = a.x1 - 1 + r, y0 = a.y0 - r, y1 = a.y1 - 1 + r;
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x) {
        if (y != y0 && y != y1 && x != x0 && x != x1) continue;
        const float dx = static_cast<float>(x) - ax;
        const float dy = static_cast<float>(y) - ay;
        ring.push_back({dx * dx + dy * dy, {x, y}});
      }
    std::stable_sort(ring.begin(), ring.end(),
                     [](const candidate_t& p, const candidate_t& q) { return p.distance < q.distance; });
    for (const candidate_t& cand : ring)
      if (free_at(cand.cell)) return {cand.cell, true};
  }
  return {{a.x0, a.y0}, false};
}

}  // namespace ostrel::battle::unit
