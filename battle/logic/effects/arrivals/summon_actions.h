// The summon effects: the three effects that bring units onto the floor in
// their before hook (the use then works on the units they bring, not on the
// targets it started with), on the services of the roster's summoning
// (roster/summons.h).
#pragma once

#include "battle/logic/action.h"

namespace ostrel::battle::logic {

// Effect type 12: every unit of the floor (passive 131 aside) is withdrawn
// and the unit the use names takes the user's place.
class summon_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 75: a toggle. While its summon (passive 134) stands, the use
// withdraws it; otherwise the floor's units leave quietly and one unit
// comes, named by the record or drawn from the summon list and the saved
// unit entries that are no valet on the floor.
class s_summon_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 71: up to p0 saved units not yet on the floor, drawn at
// random, each optionally with the condition p1 (value p2).
class r_summon_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

}  // namespace ostrel::battle::logic
