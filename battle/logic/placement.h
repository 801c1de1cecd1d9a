// Whether a position of the floor can take a unit or a floor object, and the
// spiral searches around a point that find the nearest one that can.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::stratum {
class implement_t;
}

namespace ostrel::battle::logic {

// Two rectangles share a cell.
inline bool overlaps(const stratum::rect_t& a, const stratum::rect_t& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A unit that never moves (byte 0x46, bit 1 of its row).
bool stationary(const info::unitinf_t* row);
// A unit that may stand where a stationary unit stands (byte 0x49, bit 7).
bool passes_stationary(const info::unitinf_t* row);

// Every cell of the rectangle walkable (cells outside the grid are not); an
// empty rectangle is floor. A floor that is not built has no floor cells.
bool rect_is_floor(const stratum::implement_t* floor, const stratum::rect_t& rect);

struct placement_t {
  bool not_near_exit = false;
  std::int32_t kind = 0;  // 1 a unit, 3 to 11 floor objects, else floor only
  std::int32_t size = 1;
  std::int32_t id = 0;
  system_t* battle = nullptr;
};

using lower_predicate_t = std::function<bool(const std::shared_ptr<unit::lower_t>&)>;

bool can_place_at(system_t& battle, stratum::point_t point, std::int32_t id, std::int32_t size, std::int32_t kind,
                  bool not_near_exit, const lower_predicate_t& predicate = nullptr);

// Lets one floor item be ignored by a placement: true (blocking) for every
// floor object but the item (data kinds 6 to 11) of the serial.
struct exempt_item_t {
  std::uint32_t serial = 0;
  bool operator()(const unit::lower_t& object) const;
  bool operator()(const std::shared_ptr<unit::lower_t>& object) const { return object && (*this)(*object); }
};

// The offset of the index-th position of the spiral that starts in the
// direction (0 to 7; 8 as 0); (none, none) for a direction above 8.
stratum::point_t spiral_offset(std::uint32_t index, std::uint32_t direction);
stratum::point_t spiral_point(stratum::point_t origin, std::uint32_t index, std::uint32_t direction);

using place_result_t = std::pair<stratum::point_t, bool>;

// From the start index; with a target, the placeable position of the first
// nine nearest to it, then the spiral on up to index 199. An origin off the
// grid finds nothing: (origin, false).
place_result_t find_place_near(stratum::point_t origin, std::uint32_t direction, const placement_t& request,
                               std::uint32_t start, const stratum::point_t* target = nullptr);
place_result_t find_place_spiral(stratum::point_t origin, std::uint32_t direction, const placement_t& request);

struct use_context_t;
// Where the object of a use lands when its wanted cell cannot take it: the
// spiral from the origin for the used object's row, in its battle world.
// (origin, false) when the object is gone.
place_result_t find_place_for(stratum::point_t origin, std::uint32_t direction, const use_context_t& use);

// value wrapped into [low, high).
std::int32_t wrap_into(std::int32_t value, std::int32_t low, std::int32_t high);

// The wanted cell when the unit can be placed there, else the nearest free
// cell on the rings around the unit's area (up to 8), cells at equal
// distance to the aim point in row order; (the unit's top-left cell, false)
// when none is free. A held unit let go of lands there.
std::pair<stratum::point_t, bool> nearest_free_cell(const placement_t& context, const unit::unit_t& unit,
                                                    stratum::point_t wanted);

}  // namespace ostrel::battle::logic
