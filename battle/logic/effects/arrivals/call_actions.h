// The effects that make new units appear as the effect of a use and hand
// them to the presentation as arrivals: reinforcements around a hit target
// (type 13), units around the floor's units at a fixed distance (type 41), a
// ring of units around the user (type 73), units of one kind near the
// floor's bosses (type 77) and bombs scattered over the floor away from the
// user (type 45). Beside them the mutation row (type 24), which changes
// nothing on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The base of the calls: their one service turns freshly made units into
// arrivals of the use.
class base_call_t : public action_t {
 public:
  using action_t::action_t;

  // False for an empty list; otherwise the player's sight of every unit,
  // then per unit its alert memory (unless keep_calm: it takes no turn of
  // its own this round) and its arrival sub-order, and the unit joins the
  // units the use added. `out` is copied into every arrival.
  bool appear_called_units(const std::vector<std::shared_ptr<unit::unit_t>>& units, bool keep_calm,
                           std::int32_t arrival_kind, bool arrival_flag, const std::shared_ptr<void>& out);

 protected:
  // The guard of the four computes: a hit, standing target that effects
  // may touch.
  static bool takes_call(const act::subject_t& subject, const unit_status_t& target);
};

class call_t : public base_call_t {
 public:
  using base_call_t::base_call_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

class e_summon_t : public base_call_t {
 public:
  using base_call_t::base_call_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

class y_summon_t : public base_call_t {
 public:
  using base_call_t::base_call_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

class z_summon_t : public base_call_t {
 public:
  using base_call_t::base_call_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

class take_bomb_t : public base_call_t, public has_global_before_compute_t {
 public:
  using base_call_t::base_call_t;
  bool global_before_compute(status_list_t& targets) override;
};

// A row of type 24 makes an action that never takes on a target.
class mutant_t : public action_t {
 public:
  using action_t::action_t;
};

// The dungeon record's counters of the ring summon: how many ring summons
// this floor saw, and whether a random summon came since the last one (both
// cleared with every floor).
std::int32_t& ring_summon_count();
bool& random_summon_done();

// The AI's checks of the calls: 0 worth using, 2 not.
std::int32_t e_summon_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
std::int32_t take_bomb_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
std::int32_t y_summon_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
std::int32_t z_summon_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
