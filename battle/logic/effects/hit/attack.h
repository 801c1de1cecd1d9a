// The attack: an effect that deals damage to its target. Its hit test rolls
// the target's dodges and the record's miss chance, its compute gathers one
// damage value (or the pile-up sum of the adjacent party units' values) and
// puts it on the target, or back on the user when the target reflects it.
#pragma once

#include <cstdint>

#include "battle/logic/action.h"
#include "battle/logic/effects/hit/damage_application.h"
#include "battle/logic/hit_rolls.h"

namespace ostrel::battle::act {
class unit_t;
}

namespace ostrel::battle::logic {

class attack_t : public action_t, public has_is_hit_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;

  bool is_hit(unit_status_t& target) override;
  bool compute_with(act::subject_t& subject, unit_status_t& target, const status_list_t& targets) override;
  bool global_before_compute(status_list_t& targets) override;
  bool counts_for_outcome() const override { return false; }

  // 0 the target does not reflect the attack, 1 it reflects by passive 101,
  // 2 by the chance of passive 137; asked once per target.
  std::int32_t reflection(const unit_status_t& target) { return reflection_for(*this, target); }

 private:
  roll_use_t roll_use() const;
};

// The presentation a user's equipment adds to its attacks: an effect
// number (negative: a place effect, positive: a unit motion; 0 none) and
// its value.
struct equipment_show_t {
  std::int32_t effect = 0;
  double value = 0.0;
};
equipment_show_t equipment_show(const unit::unit_t& user);

// The AI's check of an attack: spoiled when it would hit a charmed
// candidate from a pile-up party unit, or when a hold-breaking attack is
// used while holding; else counted.
std::int32_t attack_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
