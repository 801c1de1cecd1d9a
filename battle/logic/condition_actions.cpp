/*
 * Rates a condition-copying use for the AI by searching the user's list for one condition that can
 * pass over.
 */
#include "battle/logic/condition_actions.h"

#include "battle/logic/action.h"
#include "battle/logic/conditions.h"
#include "battle/logic/sides.h"
#include "battle/unit/unit.h"
#include "data/conditions.h"

namespace ostrel::battle::logic {

std::int32_t copy_conditions_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&) {
  const data::condition_list_t* list = user.conditions();
  if (!list) return ai_usable;
  const bool same_side = is_party(user) == is_party(candidate);
  for (const auto& [kind, entry] : *list) {
    // One match is enough. Entries without a condition row are skipped before is_copyable
    // dereferences it.
    if (entry.condition && is_copyable(*entry.condition, same_side) && !candidate.find_condition(entry.id))
      return ai_counted;
  }
  return ai_usable;
}

}  // namespace ostrel::battle::logic
