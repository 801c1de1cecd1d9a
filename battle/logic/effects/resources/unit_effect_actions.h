// Four small effects on single units: a sacrifice that brings a target down
// to the last point of its HP (type 34), a zone laid on the user's cell
// (type 35), a step the user asks for after a theft (type 38), and the
// user's healing by a share of what the use took from its targets (type 42).
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

class sacrifice_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Whether a zone object of the row (p0) already lies in the area.
bool zone_in_area(system_t& world, const stratum::rect_t& area, std::int32_t zone_id);

class add_zone_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

class req_step_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

class absorb_t : public action_t, public has_global_after_compute_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;

  // What the user gained in this use; the after hook writes it and clears it.
  double total = 0.0;
};

}  // namespace ostrel::battle::logic
