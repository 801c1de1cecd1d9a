/*
 * Lands a hit with no roll and no value change.
 */
#include "battle/logic/effects/hit/plain_hit.h"

namespace ostrel::battle::logic {

bool hit_t::is_hit(unit_status_t& target) {
  // The result is memo_hit's, not the lambda's directly.
  return memo_hit(target, [] { return true; });
}

bool hit_t::compute(act::subject_t&, unit_status_t&) { return true; }

}  // namespace ostrel::battle::logic
