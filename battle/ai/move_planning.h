// Where a unit the AI drives goes by one cell: toward an area (ranked by
// distance, staying winning ties), toward a target with the strikers it
// would meet counted and routes through the floor's exits, away from
// points, toward a room's exit cell, or at random preferring cells it has
// not stood on lately. Every choice ends in ai_step; random ties are drawn
// from the unit's move engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ai/ai_step.h"
#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// One candidate of the ranking toward an area.
struct direction_rank_t {
  float centre_distance = 0.0f;
  std::int32_t sum_distance = 0;
  std::int32_t near_distance = 0;
  std::int32_t marked = 0;
  std::int32_t dir = -1;
};

// One candidate of the approach.
struct approach_rank_t {
  std::int32_t threat = 0;
  std::int32_t sum_distance = 0;
  std::int32_t near_distance = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = -1;
};

// -1 staying is best, 1 a step was made, 0 no direction was taken.
std::int32_t step_toward_area(orders_t& orders, unit::unit_t& unit, std::int32_t kind, bool no_stay,
                              std::int32_t avoid_marked, const stratum::rect_t& target);
bool step_toward_cell(orders_t& orders, unit::unit_t& unit, std::int32_t kind, bool no_stay,
                      std::int32_t avoid_marked, std::int32_t cell);
// The approach; `room` is the unit's room (-1 outside rooms); the blocked
// flag (optional) tells that a unit that can be struck blocks the corridor.
std::int32_t approach_target(orders_t& orders, unit::unit_t& unit, std::int32_t kind, bool no_stay,
                             bool no_fallback, bool ranked, std::int32_t room, const stratum::rect_t& target,
                             bool* corridor_blocked);
bool step_away_from_points(orders_t& orders, unit::unit_t& unit, std::int32_t kind,
                           const std::vector<stratum::float_point_t>& points);
bool step_away_from(orders_t& orders, unit::unit_t& unit, std::int32_t kind, const stratum::rect_t& area);
// 0 with an empty trail; 1 a step was made; -1 none was taken.
std::int32_t random_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind);
bool step_toward_group_cell(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t group);
bool step_toward_near_group_cell(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t group,
                                 const unit::unit_t& other);

}  // namespace ostrel::battle::logic
