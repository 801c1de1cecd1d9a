// Which of several targets the AI aims a use at: the best by the usage test,
// the facing and the distance, or one drawn from the unit's think engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ai/ai_operations.h"
#include "battle/battle_fwd.h"
#include "battle/logic/use/ai_check_usage.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// Whether the skill's range for the user's width joins its cells (checked
// once per skill and kept).
struct reach_check_t {
  const info::skillinf_t* row = nullptr;
  const unit::unit_t* user = nullptr;
  // 0 not asked yet, 1 it holds, -1 it does not.
  std::int32_t state = 0;
  bool holds();
};

// The first target, replaced by a later one only when it is strictly
// better: it passes the usage test and the best does not; else it lies in
// the user's facing from the user's centre and the best does not; else it
// is nearer to the user's area. Null for an empty list.
std::shared_ptr<unit::unit_t> best_target(const unit_list_t& targets, const usage_test_t& context,
                                          stratum::float_point_t centre, std::int32_t facing,
                                          const stratum::rect_t& area);

struct pick_context_t {
  // The user has passive 26 (it turns at random).
  bool p26 = false;
  unit::unit_t* user = nullptr;
  reach_check_t* reach = nullptr;
  const usage_test_t* usage = nullptr;
};
// No target for an empty list, the one of a list of one. Otherwise, for a
// user that does not turn at random and whose sight is not limited, and
// that is a valet or whose skill's reach holds, the best target unless that
// is the user itself; else a target drawn by index with one step of the
// user's think engine (its low word modulo the count).
std::shared_ptr<unit::unit_t> pick_target(pick_context_t& context, const unit_list_t& targets);

}  // namespace ostrel::battle::logic
