/*
 * Decides whether a square of floor cells can take a unit or a floor object, and searches outward
 * for a position that can. can_place_at is the test under both kinds of search: find_place_near
 * counts an index along the spiral of spiral_offset, while nearest_free_cell walks rectangular
 * rings around a unit's area. Both return a point and a flag, and on failure the point is just the
 * origin or the unit's corner, so a caller has to read the flag first.
 */
#include "battle/logic/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

// No exit of the point's room within Manhattan distance 1; in a corridor, no
// neighbour inside a room.
bool near_exit(const stratum::implement_t& floor, stratum::point_t p) {
  // The result is true when an exit is near. A room number of -1 means the cell belongs to no
  // room, and then its eight neighbours are asked in place of an exit list.
  const std::int32_t room = floor.room_of(stratum::to_grid_no(p));
  if (room == -1) {
    for (std::int32_t d = 0; d < 8; ++d) {
      const stratum::point_t o = stratum::dir_offset(d);
      if (floor.room_of(stratum::to_grid_no({p.x + o.x, p.y + o.y})) != -1) return true;
    }
    return false;
  }
  for (const stratum::grid_no exit : floor.group_at(room)) {
    const stratum::point_t e = stratum::from_grid_no(exit);
    // A sum below 2 admits the exit itself (0) and its four orthogonal neighbours (1); a diagonal
    // neighbour gives 2 and does not count. The wide type keeps the subtraction from overflowing.
    if (std::llabs(static_cast<long long>(e.x) - p.x) + std::llabs(static_cast<long long>(e.y) - p.y) < 2) return true;
  }
  return false;
}

}  // namespace

bool stationary(const info::unitinf_t* row) { return (row_field<std::uint8_t>(row, 0x46) & 0x02) != 0; }
bool passes_stationary(const info::unitinf_t* row) { return (row_field<std::uint8_t>(row, 0x49) & 0x80) != 0; }

bool rect_is_floor(const stratum::implement_t* floor, const stratum::rect_t& rect) {
  for (std::int32_t y = rect.y0; y < rect.y1; ++y)
    for (std::int32_t x = rect.x0; x < rect.x1; ++x)
      if (!floor || floor->cell_at({x, y}).floor == 0) return false;
  return true;
}

// The floor is tested for each kind. A unit (kind 1) is then blocked by units but not by floor
// objects, and kinds 3 to 11 are blocked by floor objects and stationary units but not by units
// that move.
bool can_place_at(system_t& battle, stratum::point_t point, std::int32_t id, std::int32_t size, std::int32_t kind,
                  bool not_near_exit, const lower_predicate_t& predicate) {
  const stratum::rect_t rect{point.x, point.y, point.x + size, point.y + size};
  const stratum::implement_t* floor = battle.stratum.model;
  if (!rect_is_floor(floor, rect)) return false;
  if (kind == 1) {
    bool looked_up = false;
    bool passes = false;
    for (const auto& [serial, object] : battle.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (!u || !overlaps(u->area, rect)) continue;
      if (stationary(u->data)) {
        // The answer depends on the id alone, so the row is looked up at most once, and not at all
        // while no stationary unit overlaps.
        if (!looked_up) {
          passes = passes_stationary(fld_t<info::unitinf_t>::instance().find(id));
          looked_up = true;
        }
        if (passes) continue;
      }
      return false;
    }
  } else if (kind >= 3 && kind <= 11) {
    // Without a predicate any floor object in the rectangle blocks; with one, the predicate
    // decides for each object.
    const bool lies = battle.cell_index.any_in(
        rect, [&](const std::shared_ptr<unit::lower_t>& o) { return !predicate || predicate(o); });
    if (lies) return false;
    for (const auto& [serial, object] : battle.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (u && stationary(u->data) && overlaps(u->area, rect)) return false;
    }
  }
  // Judged from the top-left cell alone, whatever the size.
  if (not_near_exit && floor && near_exit(*floor, point)) return false;
  return true;
}

bool exempt_item_t::operator()(const unit::lower_t& object) const {
  const std::int32_t kind = object.data_kind();
  return !(kind >= 6 && kind <= 11 && object.serial == serial);
}

stratum::point_t spiral_offset(std::uint32_t index, std::uint32_t direction) {
  if (direction > 8) return stratum::none_point;
  if (index == 0) return {0, 0};
  // Direction 8 gives 12 % 8 = 4, the same as direction 0. The parity of t selects the orthogonal
  // or the diagonal order, and t / 2 is the number of quarter turns applied at the end.
  const std::uint32_t t = (direction + 4) % 8;
  stratum::point_t p;
  if (index <= 8) {
    static constexpr stratum::point_t even[8] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, -1}};
    static constexpr stratum::point_t odd[8] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    p = (t % 2 == 0 ? even : odd)[index - 1];
  } else {
    // f is the largest odd number not above the root, the side of the square already filled, and k
    // is the ring being walked. Index 20 gives s = 4, f = 3, k = 2 and q = 20 - 9 = 11; in the
    // orthogonal order q becomes (11 + 14) % 16 = 9.
    const auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(index)));
    const std::int64_t f = s % 2 == 1 ? s : s - 1;
    const std::int64_t k = (f + 1) / 2;
    std::int64_t q = static_cast<std::int64_t>(index) - f * f;  // 0 to 8k - 1
    // The diagonal order walks the ring from the corner (-k, k): north, east,
    // south, then west to (-k + 1, k). The orthogonal order is the same walk
    // begun k cells earlier, at (0, k).
    if (t % 2 == 0) q = (q + 7 * k) % (8 * k);
    std::int64_t x, y;
    // Each failed test takes one side of 2k cells off q, so the branches must stay in this order.
    // With k = 2, q = 9 falls to 5, then to 1, and lands on the third side at (2, -1).
    if (q < 2 * k) {
      x = -k, y = k - q;
    } else if ((q -= 2 * k) < 2 * k) {
      x = -k + q, y = -k;
    } else if ((q -= 2 * k) < 2 * k) {
      x = k, y = -k + q;
    } else {
      q -= 2 * k;
      x = k - q, y = k;
    }
    p = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  }
  // Each pass is a quarter turn. For direction 0, index 1 starts as (0, 1) and becomes (-1, 0),
  // then (0, -1).
  for (std::uint32_t r = 0; r < t / 2; ++r) p = {-p.y, p.x};
  return p;
}

stratum::point_t spiral_point(stratum::point_t origin, std::uint32_t index, std::uint32_t direction) {
  const stratum::point_t o = spiral_offset(index, direction);
  // Adding the origin to the none marker would make it look like an ordinary position.
  if (o.x == stratum::none) return stratum::none_point;
  return {origin.x + o.x, origin.y + o.y};
}

namespace {
bool placeable(const placement_t& r, stratum::point_t p) {
  return r.battle && p.x != stratum::none && can_place_at(*r.battle, p, r.id, r.size, r.kind, r.not_near_exit);
}
}  // namespace

place_result_t find_place_near(stratum::point_t origin, std::uint32_t direction, const placement_t& request,
                               std::uint32_t start, const stratum::point_t* target) {
  // A place off the grid (a script's, at 2^31 - 1) is refused before the
  // spiral: its positions would leave the integers, and none is floor.
  if (stratum::to_grid_no(origin) == stratum::no_cell) return {origin, false};
  std::uint32_t i = start;
  if (target) {
    bool found = false;
    stratum::point_t best{};
    std::int64_t best_d = 0;
    // Each of these positions is tried, and the strict comparison leaves a tie to the lower index.
    // When none fits, i stands past 8 and the loop below goes on from there without repeating any.
    for (; i <= 8; ++i) {
      const stratum::point_t p = spiral_point(origin, i, direction);
      if (!placeable(request, p)) continue;
      const std::int64_t dx = static_cast<std::int64_t>(p.x) - target->x;
      const std::int64_t dy = static_cast<std::int64_t>(p.y) - target->y;
      const std::int64_t d = dx * dx + dy * dy;
      if (!found || d < best_d) {
        found = true;
        best = p;
        best_d = d;
      }
    }
    if (found) return {best, true};
  }
  // Ring 7 covers indices 169 to 224, so the limit of 200 ends the search partway round it.
  for (; i < 200; ++i) {
    const stratum::point_t p = spiral_point(origin, i, direction);
    if (placeable(request, p)) return {p, true};
  }
  return {origin, false};
}

place_result_t find_place_spiral(stratum::point_t origin, std::uint32_t direction, const placement_t& request) {
  return find_place_near(origin, direction, request, 0, nullptr);
}

place_result_t find_place_for(stratum::point_t origin, std::uint32_t direction, const use_context_t& use) {
  const std::shared_ptr<unit::object_t> subject = use.used_object.lock();
  if (!subject || !subject->system || !subject->data) return {origin, false};
  placement_t request;
  request.kind = subject->data->kind;
  request.size = row_field<std::int32_t>(subject->data, 16);
  request.id = subject->data->id;
  request.battle = subject->system;
  return find_place_near(origin, direction, request, 0, nullptr);
}

std::int32_t wrap_into(std::int32_t value, std::int32_t low, std::int32_t high) {
  const std::int64_t d = static_cast<std::int64_t>(value) - low;
  const std::int64_t n = static_cast<std::int64_t>(high) - low;
  if (n <= 0) return low;  // an empty range has nothing to wrap into
  // The remainder of a negative number is negative or zero. For -1 in [0, 8) this gives (8 - 1) %
  // 8 = 7, and for -8 the outer remainder turns 8 into 0.
  const std::int64_t r = d < 0 ? (n + d % n) % n : d % n;
  return static_cast<std::int32_t>(low + r);
}

std::pair<stratum::point_t, bool> nearest_free_cell(const placement_t& context, const unit::unit_t& unit,
                                                    stratum::point_t w) {
  auto free_at = [&](stratum::point_t p) {
    return context.battle &&
           can_place_at(*context.battle, p, context.id, context.size, context.kind, false, nullptr);
  };
  if (free_at(w)) return {w, true};
  const stratum::float_point_t c = stratum::rect_centre(unit.area);
  const float wx = static_cast<float>(w.x);
  const float wy = static_cast<float>(w.y);
  float ax = wx;
  float ay = wy;
  // When the wanted cell is the centre itself there is no direction to push along, and the aim
  // stays on it. With the centre at (5, 5) and (8, 5) wanted, the aim is about (8.10, 5.05), so
  // (8, 6) comes before (8, 4).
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
  // An inner ring is used up before the next one is built, so a free cell there wins even if an
  // outer cell lies closer to the aim.
  for (std::int32_t r = 1; r <= 8; ++r) {
    struct candidate_t {
      float distance;
      stratum::point_t cell;
    };
    std::vector<candidate_t> ring;
    // The area's upper bounds are exclusive, hence the - 1. A one-cell unit at (5, 5) gets 4 to 6
    // on both axes for r = 1, which is 8 border cells.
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

}  // namespace ostrel::battle::logic
