/*
 * Turns an anchor area and a facing into a placement search from the anchor's top-left cell,
 * returning the cell with a found flag.
 */
#include "battle/logic/roster/valet_place.h"

#include "battle/logic/placement.h"

namespace ostrel::battle::logic {

std::pair<bool, stratum::point_t> find_valet_place(system_t& world, std::int32_t dir, std::int32_t kind,
                                                   const stratum::rect_t& anchor) {
  placement_t request;
  request.kind = kind;
  request.battle = &world;
  // A facing of 8 becomes 0.
  const auto direction = static_cast<std::uint32_t>(wrap_into(dir, 0, 8));
  const auto [cell, found] = find_place_near({anchor.x0, anchor.y0}, direction, request, 0);
  if (!found) return {false, stratum::none_point};
  return {true, cell};
}

}  // namespace ostrel::battle::logic
