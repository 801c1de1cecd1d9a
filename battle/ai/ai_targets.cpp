/*
 * Settles which one of several possible targets a use is aimed at. Trivial lists are answered
 * directly; a user that qualifies gets a ranked choice, and the rest, or a ranked choice that
 * lands on the user itself, fall through to a random index. The range lookup behind that
 * qualification is cached in the caller's context, so the same context should serve one skill and
 * one user.
 */
#include "battle/ai/ai_targets.h"

#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/sides.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

// The range record's joined-cells flag.
constexpr std::uint32_t joined_cells = range_flag::connected;

std::int32_t dir_to(stratum::float_point_t from, const unit::unit_t& target) {
  const stratum::float_point_t to = target.position();
  return dir8_of_offset(to.x - from.x, to.y - from.y);
}

}  // namespace

bool reach_check_t::holds() {
  if (state == 0) {
    // Recorded as a no before the lookup, so a missing row, user or range entry is remembered too
    // and not asked again.
    state = -1;
    if (row && user) {
      range_key_t key;
      key.id = row_field<std::int32_t>(row, 12);
      const rangeinf_t* entry = range_offsets_by_size(key, user->size);
      if (entry && (entry->flags & joined_cells) != 0) state = 1;
    }
  }
  return state == 1;
}

std::shared_ptr<unit::unit_t> best_target(const unit_list_t& targets, const usage_test_t& context,
                                          stratum::float_point_t centre, std::int32_t facing,
                                          const stratum::rect_t& area) {
  std::shared_ptr<unit::unit_t> best;
  bool best_passes = false, best_faced = false;
  std::int32_t best_distance = 0;
  for (const auto& t : targets) {
    if (!t) continue;
    const bool passes = use_usable_on_target(context, *t);
    const bool faced = dir_to(centre, *t) == facing;
    const std::int32_t distance = area_distance(area, t->area);
    bool better = !best;
    // Each criterion decides alone as soon as the two differ: a passing target at distance 5
    // replaces a failing one at distance 1, and never the reverse. On a full tie the earlier
    // target stays, so list order matters.
    if (!better && passes != best_passes) better = passes;
    else if (!better && faced != best_faced) better = faced;
    else if (!better) better = distance < best_distance;
    if (!better) continue;
    best = t;
    best_passes = passes;
    best_faced = faced;
    best_distance = distance;
  }
  return best;
}

std::shared_ptr<unit::unit_t> pick_target(pick_context_t& context, const unit_list_t& targets) {
  if (targets.empty()) return nullptr;
  // Returned without a draw, so a single target leaves the think engine where it was.
  if (targets.size() == 1) return targets.front();
  unit::unit_t* user = context.user;
  if (user && !context.p26 && !user->pass_limit().second &&
      (has_party_bit_1(*user) || (context.reach && context.reach->holds()))) {
    static const usage_test_t passes_all;
    auto best = best_target(targets, context.usage ? *context.usage : passes_all, user->position(), user->dir,
                            user->area);
    // When the user itself ranks best, the choice is left to the draw below, which may still pick
    // the user.
    if (best && best.get() != user) return best;
  }
  ai_t* ai = user ? ai_memory(*user) : nullptr;
  if (!ai) return targets.front();
  const std::uint32_t drawn = ai->think_rng();
  // With three targets a drawn 7 gives index 1. Empty slots are not filtered out here, so the
  // result can be null.
  return targets[drawn % targets.size()];
}

}  // namespace ostrel::battle::logic
