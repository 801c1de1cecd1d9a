// The effects that add, copy, cure or show conditions, the one way they all
// add a condition to a unit (with its side effects, messages and orders),
// and the condition effects' checks for the AI.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/logic/action.h"

namespace ostrel::battle::act {
class unit_t;
}
namespace ostrel::data {
struct condition_entry_t;
}

namespace ostrel::battle::logic {

// ---- adding a condition ----

struct inflict_args_t {
  // The presentation record of the unit the condition lands on.
  act::unit_t* record = nullptr;
  unit_status_t* target = nullptr;
  const info::conditioninf_t* row = nullptr;
  std::int32_t level = 0;
  // The row's durations are read for `row_turns`.
  std::int32_t turns = 0;
  std::int32_t extra = 0;
  bool message = false;
  std::string pre;
  std::string post;
};

struct inflict_result_t {
  bool done = false;
  bool added = false;
};
// Adds the condition to the target for the acting effect (its user, use and
// order) and writes the messages and orders of the change.
inflict_result_t inflict(action_t& action, const inflict_args_t& args);

// The messages and orders of a change of the target's conditions: the
// confusion's new facing, the row's message (added or not) with its cue, the
// changed flag and the unit-change orders.
void condition_change_orders(action_t& action, act::unit_t* record, unit_status_t& target,
                             const info::conditioninf_t& row, bool added, const std::vector<std::int32_t>& replaced,
                             bool message);

// The unit's condition icons shown again; the changed flag is cleared.
void push_status_display(act::action_t* order, unit_status_t& status);

// ---- the effect classes ----

// Shared by the effects that add conditions: the decision whether a row
// takes, memoised per target.
class condition_adder_t : public base_add_condition_t {
 public:
  using base_add_condition_t::base_add_condition_t;

  bool takes_on(unit_status_t& target, const info::conditioninf_t& row, bool roll_only);
  bool takes_memo(unit_status_t& target, const info::conditioninf_t& row);
  virtual std::int32_t chance_roll_row(unit_status_t& target, const info::conditioninf_t& row) = 0;
  std::int32_t chance_roll(unit_status_t& target, std::int32_t condition) override;

 private:
  std::map<std::uint32_t, bool> takes_memo_;
};

// Effect type 4: one condition of the record's parameters.
class condition_t : public condition_adder_t, public has_is_hit_t {
 public:
  using condition_adder_t::condition_adder_t;

  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
  std::int32_t chance_roll_row(unit_status_t& target, const info::conditioninf_t& row) override;

  // The shared compute (also run by the counter-attack): adds the row to
  // the target, or the reflected rows to the user; `notify` runs after each
  // reflection announcement.
  bool compute_condition(act::unit_t& subject, unit_status_t& target, bool run, const std::function<void()>& notify);

  // The record's rows added to the target (one here).
  bool add_rows(act::unit_t& record, unit_status_t& target, const std::vector<const info::conditioninf_t*>& rows);

 private:
  const info::conditioninf_t* own_row() const;
  void announce_reflection(act::unit_t& subject, const unit_status_t& reflecting, const std::function<void()>& notify);
};

// Effect type 28: the conditions the attack carries (the user's or its
// weapon's passive-2 entries), and the user's own passive-62 conditions
// before the use.
class inflict_t : public condition_adder_t, public has_global_before_compute_t {
 public:
  using condition_adder_t::condition_adder_t;

  bool compute(act::subject_t& subject, unit_status_t& target) override;
  bool global_before_compute(status_list_t& targets) override;
  bool counts_for_outcome() const override { return false; }
  std::int32_t chance_roll_row(unit_status_t& target, const info::conditioninf_t& row) override;

 private:
  // The chances of the passive entry being processed, by class index.
  float chances_[3] = {0.0f, 0.0f, 0.0f};
};

// Effect type 47: one of up to three conditions, in a shuffled order, on a
// target with passive 78.
class greed_t : public condition_adder_t {
 public:
  using condition_adder_t::condition_adder_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
  std::int32_t chance_roll_row(unit_status_t&, const info::conditioninf_t&) override { return 0; }
};

// Passive 114 and passive 120: conditions a unit gives itself after a use.
class bad_condition_t : public condition_adder_t, public has_global_after_compute_t {
 public:
  using condition_adder_t::condition_adder_t;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;
  std::int32_t chance_roll_row(unit_status_t&, const info::conditioninf_t&) override { return 0; }
};
class hug_condition_t : public condition_adder_t, public has_global_after_compute_t {
 public:
  using condition_adder_t::condition_adder_t;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;
  std::int32_t chance_roll_row(unit_status_t&, const info::conditioninf_t&) override { return 0; }
};

// Effect type 61: the user's copyable conditions passed to the target.
class copy_conditions_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 5: a condition (or every curable one) cured on the target, or
// in the after pass on every unit of a side.
class refresh_t : public action_t, public has_global_after_compute_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;
  void cure(unit_status_t& status, bool announce);

 private:
  // The snapshots the after pass made for units outside the targets.
  std::vector<std::unique_ptr<unit_status_t>> added_;
};

// Effect type 6: the target's (and maybe the user's) condition icons shown.
class balloon_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// ---- the AI's checks ----

// Type 4: not counted for a candidate that cannot move or has it already;
// counted across sides; on the user's side not counted when immune.
std::int32_t condition_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
// Type 5: counted when the candidate has what the record cures (and the
// record is not a side-wide cure, and the candidate not excluded).
std::int32_t refresh_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);
// Copying conditions counts when the user has one the candidate lacks that
// may pass between them (same side or not, by friendliness); else usable.
std::int32_t copy_conditions_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

// An excluded unit (hostile bit 2, party bits 2 and 3).
bool is_excluded_unit(const unit::unit_t& unit);
// A condition whose passive row is marked curable.
bool is_curable(const data::condition_entry_t& entry);

}  // namespace ostrel::battle::logic
