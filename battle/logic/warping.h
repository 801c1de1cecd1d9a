// A unit moved to another cell for the length of one use (a warp that is
// weighed or played, a pull or a throw decided later) and put back when the
// use ends: beside the unit that holds it, or where it stood.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "core/noncopyable.h"

namespace ostrel::stratum {

// A cell with a facing.
struct edge_point_t {
  point_t cell{none, none};
  std::int32_t dir = 0;
};

// The two ends of a move: where it starts and where it ends.
template <class Point>
struct both_edge_t {
  virtual ~both_edge_t() = default;
  edge_point_t from;
  edge_point_t to;
};

}  // namespace ostrel::stratum

namespace ostrel::battle::logic {

struct warp_locate_t {};

// Where a relocation puts a unit and what it came from.
struct relocation_t {
  stratum::edge_point_t from;
  stratum::edge_point_t to;
  std::weak_ptr<unit::object_t> origin;
  std::weak_ptr<unit::unit_t> unit;
};

// Puts a unit on a cell with a facing (its area keeps its size); a gone unit
// is left alone.
void place_unit(unit::unit_t& unit, stratum::point_t cell, std::int32_t dir);

class warping_t : public warp_locate_t, public stratum::both_edge_t<horizontal_t<int, void>>, noncopyable {
 public:
  // Puts the unit at `to` at once.
  explicit warping_t(const relocation_t& record);
  // Puts the unit back unless that was done already.
  ~warping_t() override;

  std::shared_ptr<unit::object_t> origin_object() const { return origin.lock(); }
  // Puts the unit back: onto its holder's cell facing the holder when it is
  // held, onto its hold cell when it has a relation without a holder, else
  // at `from`. Only the first call moves anything.
  void restore();

  std::weak_ptr<unit::object_t> origin;
  std::weak_ptr<unit::unit_t> unit;
};

}  // namespace ostrel::battle::logic
