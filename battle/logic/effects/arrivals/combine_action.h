// Enemy combination (effect type 22): hostile units of one kind gather
// around a hostile target, or merge with it into one unit of a combined
// kind whose HP is the sum of theirs; and the AI's check of when to try it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The partner of a combination: the first standing hostile unit of the
// kind (p1) in the unit list, when it is an npc unit (the target itself may
// be it); empty otherwise.
std::vector<std::shared_ptr<unit::unit_t>> combine_partners(system_t& world, const info::skillinf_t& record);

// The AI's chance of a combination: p maps the count from the range real 0
// to real 1 onto real 2 to real 3, single precision, unclamped.
float combine_remap(const info::skillinf_t& record, float x);

class combine_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// 0 (use) or 2 (do not), by the hit counts (merge) or the turns the check
// ran (gather) mapped to a chance.
std::int32_t combine_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                              std::int32_t first);

}  // namespace ostrel::battle::logic
