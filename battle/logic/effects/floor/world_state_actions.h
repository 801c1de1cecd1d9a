// The effects that change a state of the whole floor rather than of one
// target: an alert (type 31) and its clearing (type 52), the loss of the
// heads-up display (type 56), darkness (type 72) and a time stop (type 76).
// Each does its work once per use in the before hook and leaves its mark in
// the world's state record; the per-target compute never hits. The turn
// ends count the states down.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The base of the states a use lays on the whole floor.
class global_bad_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
};

class alert_t : public global_bad_t {
 public:
  using global_bad_t::global_bad_t;
  bool global_before_compute(status_list_t& targets) override;
};

class dealert_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

class loss_t : public global_bad_t {
 public:
  using global_bad_t::global_bad_t;
  bool global_before_compute(status_list_t& targets) override;
};

class dark_kfh_t : public global_bad_t {
 public:
  using global_bad_t::global_bad_t;
  bool global_before_compute(status_list_t& targets) override;
};

class the_world_t : public global_bad_t {
 public:
  using global_bad_t::global_bad_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Whether a one-cell unit stands on a floor trap of trap kind 5.
bool stands_on_trap_kind_5(const unit::unit_t& unit);

// The AI's checks: 0 worth using on the candidate, 2 not.
std::int32_t alert_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
std::int32_t dealert_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
std::int32_t loss_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
