// The effects that change a unit's resources or its level: restoration (or
// a drain, when a passive reverses it) of HP, MP, TP or DP, the party's TP
// gain after a use that dealt damage, TP taken from the user or the target,
// and levels raised or lowered. They change units and write what happened
// into the use's order; none of them draws.
#pragma once

#include <cstdint>

#include "battle/logic/action.h"

namespace ostrel::battle::logic {

// Effect type 3: p1 names the resource (23 HP, 24 MP, 25 TP, 26 DP), p2 the
// base kind (27: full restoration); amount = (base x f0 + f1) x f2, at
// least 1.
class repair_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 58: the player gains p0 TP when the use dealt damage.
class add_tp_t : public action_t, public has_global_after_compute_t {
 public:
  using action_t::action_t;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;

 private:
  // The player's snapshot when the player was not among the targets.
  std::unique_ptr<unit_status_t> added_;
};

// Effect type 26: f0 TP taken from the user's player (p0 = 12) or from the
// target (p0 = 25).
class down_mtg_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 8: the level moves by the parameter of the target's side
// (p0 party, p1 hostile, p2 hostile bit 1).
class level_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

 private:
  std::int32_t change_for(const unit::unit_t& unit) const;
};

// The AI's check of a repair row: counted when the named resource is low
// enough and a chance (higher the lower it is) succeeds on the user's
// attack engine; else only usable.
std::int32_t repair_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

// The unit row lets the unit speak reaction cues (byte 0x46 bit 5).
bool has_reaction_cues(const unit::unit_t& unit);
// Text 26 (amount >= 0) or 23 with the subject's HP change, then the MP
// (30/29) and TP (18/19) lines of its resource record; `resource` forces the
// line of its kind even for a change of 0.
void log_resource_changes(act::action_t* order, const act::subject_t& subject, const unit::unit_t& unit,
                          std::int32_t resource, bool with_resources);

}  // namespace ostrel::battle::logic
