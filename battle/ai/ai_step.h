// The one step by which a unit the AI drives (or the player's step command)
// moves a cell: passives 26 and 43 may turn it, a step of the player may stop
// a continuous move, and one move order joins the turn's list. Beside it the
// walk over a ranked list of steps that makes the first one the floor allows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

using orders_t = std::vector<std::shared_ptr<act::order_t>>;

// A step: its direction (-1 staying), the top-left cell after it and that
// cell's number (-1 off the floor).
struct step_t {
  std::int32_t dir = -1;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t grid_no = -1;
};

// The step of an area in a direction (no offset for a direction outside 0 to 7).
step_t make_step(const stratum::rect_t& area, std::int32_t dir);

// The placement option of a move kind: 3 for kind 2, else 0.
inline std::int32_t step_option(std::int32_t kind) { return kind == 2 ? 3 : 0; }

// The marked cells are to be avoided: asked (1) and some cell is marked.
bool avoid_marked(system_t* world, std::int32_t avoid);

// Moves the unit one cell in the direction, or in the one passives 26 and 43
// turn it to (not with no_deviation for passive 26); passive 26 may also
// swallow the step. Appends the move order. Always true.
bool ai_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked,
             std::int32_t dir, bool no_deviation);

// Walks the steps: one of direction -1 ends with -1; the first the unit may
// take (with the option) is made, 1; none, 0.
std::int32_t try_steps(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked,
                       const std::vector<step_t>& steps, std::int32_t option);
// try_steps without avoiding marks, with the kind's option: true unless 0.
bool try_steps_bool(orders_t& orders, unit::unit_t& unit, std::int32_t kind, const std::vector<step_t>& steps);

// The eight steps of the unit, shuffled with its move engine.
std::vector<step_t> shuffled_steps(unit::unit_t& unit);

}  // namespace ostrel::battle::logic
