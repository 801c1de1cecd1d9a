// The hold relation between two units: the holder keeps the relation alive,
// the held unit only observes it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::unit {

class unit_t;

struct hug_t {
  struct side_t {
    std::uint32_t serial = 0;
    std::weak_ptr<unit_t> unit;
    std::shared_ptr<unit_t> lock() const { return unit.lock(); }
  };
  side_t holder;
  side_t held;
  // The holder (shared), or empty; the relation may be empty.
  static std::shared_ptr<unit_t> lock_first(const std::shared_ptr<hug_t>& relation);
  static std::shared_ptr<unit_t> lock_held(const std::shared_ptr<hug_t>& relation);
  // Where the held unit belongs now: where it started while the holder has
  // not moved, else beside the holder in the relation's direction.
  stratum::point_t hold_cell() const;
  // The held unit's rectangle at its hold cell (one cell when it is gone).
  stratum::rect_t area() const;

  stratum::point_t holder_cell{0, 0};
  stratum::point_t holder_start{0, 0};
  stratum::point_t held_start{0, 0};
  std::int32_t dir = 0;
};

// One per acting unit: the relation it holds, and the one it is held in.
struct hug_link_t {
  std::shared_ptr<hug_t> hug;
  std::weak_ptr<hug_t> hug_weak;

  std::shared_ptr<hug_t> lock() const { return hug_weak.lock(); }
  bool engaged() const { return hug != nullptr || !hug_weak.expired(); }
  void reset() {
    hug_weak.reset();
    hug.reset();
  }
  ~hug_link_t() { reset(); }
};

}  // namespace ostrel::battle::unit

namespace ostrel::battle::unit {

// Ends what both units referred to, then makes the relation: held B beside
// holder A, the direction from A's centre to B's.
std::shared_ptr<hug_t> make_hug(unit_t& held, unit_t& holder);
struct hug_link_t;
// The unit that holds the link's unit, or empty.
std::shared_ptr<unit_t> lock_holder(const hug_link_t& link);
// make_hug, and the opposite of the new direction (-1 when it is not 0 to 7).
std::pair<std::shared_ptr<hug_t>, std::int32_t> make_hug_dir(unit_t& held, unit_t& holder);
struct released_hug_t {
  stratum::point_t cell{0, 0};
  std::shared_ptr<unit_t> holder;
  std::shared_ptr<unit_t> held;
};
// Ends the relation the link holds: the held unit's hold cell and both units;
// all empty when the link holds none.
released_hug_t release_hug(hug_link_t& holder_link);
// make_hug, then the saved cells and direction of the old relation copied
// over the new one (the old relation is the holder's link's before).
void rehug(unit_t& held, unit_t& holder);
// The rectangle a unit counts as occupying when a hold begins: its last
// live trail entry's cell with its own size, else its area.
stratum::rect_t effective_area(unit_t& unit);

}  // namespace ostrel::battle::unit
