// The plain hit: an effect that only counts as a hit. Its hit test and its
// compute both answer yes and change nothing, so a use made of it reaches its
// targets, shows them hit and leaves every value alone.
#pragma once

#include "battle/logic/action.h"

namespace ostrel::battle::logic {

class hit_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;

  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

}  // namespace ostrel::battle::logic
