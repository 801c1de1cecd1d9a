// The effects on the party's equipment, its knowledge of items, the run's
// vital bonuses and passive entries: curses laid and lifted (on what a unit
// wears, on one random piece, or on the user's own pieces), appraisal of
// the party's items (all, or one at random), the run's maximum-HP and
// maximum-TP bonuses, and passive entries taken over from the target
// (ousting), with their AI checks.
#pragma once

#include <cstdint>

#include "battle/logic/action.h"

namespace ostrel::battle::logic {

// Effect type 9: f0 unset curses (p0 != 0) or uncurses everything the
// target wears; f0 set lifts the curse of one random worn piece, with the
// chance f0.
class curse_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 79: the curse of the user's own pieces lifted (those of the
// category p0, or all when p0 is none), once per use.
class decurse_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 36: f0 unset identifies every item; f0 set one unknown item
// at random, with the chance f0.
class appraise_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 80: the player's run gains f0 maximum HP and p0 maximum TP
// (negative values lower them), each bonus within [-99999, 99999].
class append_vital_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 23: the target's transferable passive entries move to the
// user.
class oust_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Type 9: the player counts while it wears an uncursed piece (or the row
// uncurses); a valet is only usable; any other candidate counts.
std::int32_t curse_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
// Type 23: counted when the candidate holds an entry the user may take.
std::int32_t oust_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
