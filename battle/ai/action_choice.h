// Whether a unit the AI drives uses one of its skills this turn, which one,
// in which facing and on whom, and the use itself through the engine with
// the chain of follow-ups it names. The same AI memory and world always give
// the same choice: the list is ordered and drawn from copies of the memory's
// action and spare engines, which move on one step each after every choice
// (with or without a use), so a unit whose draws failed draws afresh the
// next turn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/range/range_table.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

class warpable_t;

using orders_t = std::vector<std::shared_ptr<act::order_t>>;

// One cell group of a skill's effect area in a facing: the group's
// rectangle as the area search gives it, its cells and the units on them.
struct ai_candidate_t {
  std::int32_t direction = -1;
  stratum::rect_t area{};
  offset_list_t cells;
  std::vector<std::shared_ptr<unit::unit_t>> units;
};

// Chooses and runs one use of the unit's skills. `target` is the unit the
// think aims at (the player for enemies; may be null); `kind` 2 makes the
// use's participant the moving one; the warp context gates and may carry
// the use; a blind unit tries only its facing and prefers its attacks;
// `min_count` 2 keeps the slots of usage rate 0, and the last skill is
// skipped only while at least `min_count` slots remain. The use's order goes
// to `action` when it is given. Returns the engine's answer for the first
// use: 0 when nothing was used.
std::int32_t choose_and_use_action(orders_t& orders, std::shared_ptr<act::action_t>* action, unit::unit_t& unit,
                                   unit::unit_t* target, std::int32_t kind, warpable_t& warp_context, bool blind,
                                   std::int32_t min_count);

}  // namespace ostrel::battle::logic
