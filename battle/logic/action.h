// One effect of a use: the base every effect class derives from, the three
// optional interfaces through which the engine of a use drives them (hit
// test, before pass, after pass), the table that makes an action per effect
// type code, and the shape of the AI checks per effect type. An action renders nothing:
// it changes units and the floor and writes what happened into the use's
// order and its per-target records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "core/noncopyable.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct unit_status_t;
struct use_context_t;

// The snapshots of every target of a use, in the engine's order.
using status_list_t = std::vector<unit_status_t*>;

// The outcome word of a use's order.
enum outcome_t : std::int32_t {
  outcome_none = 0,       // nothing has happened yet
  outcome_ran = 1,        // an effect ran without result
  outcome_effective = 2,  // an effect took on at least one target
  outcome_critical = 3,   // at least one target took a critical hit
};

// The hit state of a target's record.
enum hit_state_t : std::int32_t {
  hit_missed = 0,
  hit_not_affected = 1,
  hit_hit = 2,
  hit_critical = 3,
};

class action_t : noncopyable {
 public:
  // The world is the user's; the carrier is the use's primary row when its
  // type code is 1 (it has no class of its own but changes other rules).
  action_t(act::action_t* order, unit_status_t& user, use_context_t& use, const info::skillinf_t& record);
  virtual ~action_t();

  // The effect on one target; the base does nothing.
  virtual bool compute(act::subject_t& subject, unit_status_t& target);
  // What the engine calls: with every target of the use; the base forwards
  // to compute.
  virtual bool compute_with(act::subject_t& subject, unit_status_t& target, const status_list_t& targets);

  // Whether the record's relation mask admits the target's side bytes.
  bool accepts(const unit_status_t& target) const;
  // The record asks for a hit test (byte 85 bit 4).
  bool needs_hit_test() const;

  system_t* system = nullptr;
  act::action_t* order = nullptr;
  unit_status_t* user = nullptr;
  use_context_t* use = nullptr;
  const info::skillinf_t* record = nullptr;
  const info::skillinf_t* carrier = nullptr;
  // Reflection answers by target serial, so a target is checked once.
  std::map<std::uint32_t, std::int32_t> reflect_memo;
};

class has_is_hit_t {
 public:
  virtual ~has_is_hit_t() = default;
  virtual bool is_hit(unit_status_t& target) = 0;

 protected:
  // The answer for the target: the stored one, else the test's, stored, so
  // that repeated questions give one answer and draw nothing more.
  bool memo_hit(const unit_status_t& target, const std::function<bool()>& test);

  std::map<std::uint32_t, std::int32_t> hit_memo_;
};

class has_global_before_compute_t {
 public:
  has_global_before_compute_t();
  virtual ~has_global_before_compute_t();
  virtual bool global_before_compute(status_list_t& targets) = 0;
  // False: the hook runs but its result leaves the outcome alone.
  virtual bool counts_for_outcome() const { return true; }

  // A unit the hook brings into the use: its snapshot joins the targets and
  // stays the hook's until the engine takes it over after the before pass.
  unit_status_t& add_target(status_list_t& targets, const std::shared_ptr<unit::unit_t>& unit);
  std::vector<std::unique_ptr<unit_status_t>> take_added_targets();

 private:
  std::vector<std::unique_ptr<unit_status_t>> added_;
};

class has_global_after_compute_t {
 public:
  virtual ~has_global_after_compute_t() = default;
  // Level 2 when some target passed the exclusions, else 1.
  virtual void global_after_compute(status_list_t& targets, std::int32_t level) = 0;
};

// The base of the condition effects.
class base_add_condition_t : public action_t {
 public:
  using action_t::action_t;
  // 1 the condition takes without a resistance roll, 0 the resistance is
  // rolled next, -1 it does not take.
  virtual std::int32_t chance_roll(unit_status_t& target, std::int32_t condition);
};

using actions_t = std::vector<std::unique_ptr<action_t>>;

// ---- the protocol of a use, as the engine drives it ----

// The before pass: the outcome it leaves, from none.
std::int32_t run_before_pass(actions_t& actions, status_list_t& targets);
// The hit state of a target that passed the exclusions: 2 from the first
// action that accepts it; with a hit test, 0 until the first accepted action
// with the flag answers yes (an action with the flag but no test counts as
// yes); the first yes ends the walk.
std::int32_t decide_hit_state(actions_t& actions, unit_status_t& target);
// The after pass, with level 2 when some target passed the exclusions.
void run_after_pass(actions_t& actions, status_list_t& targets, bool any_target_passed);

// The automatic capture rides along every party use on a row that admits
// every target: it decides no target's hit and counts for none of the use's
// tests, it only acts on an enemy the use defeated. Declared here for the hit
// decision above; answered by the table of action kinds, whose synthetic
// capture row the action carries (use/action_factory.cpp).
bool rides_along(const action_t& action);

// ---- making actions ----

struct action_args_t {
  act::action_t* order = nullptr;
  unit_status_t* user = nullptr;
  use_context_t* use = nullptr;
  const info::skillinf_t* record = nullptr;
};
using action_maker_t = std::unique_ptr<action_t> (*)(const action_args_t& args);

// One maker per effect type code 2 to 80; a code without a class, or
// outside the range, makes no action.
class action_code_table_t {
 public:
  static constexpr std::int32_t first_code = 2;
  static constexpr std::int32_t last_code = 80;

  void set(std::int32_t code, action_maker_t maker);
  action_maker_t maker(std::int32_t code) const;
  // The record's action, or null.
  std::unique_ptr<action_t> make(const action_args_t& args) const;

 private:
  std::array<action_maker_t, last_code + 1> makers_{};
};

// ---- the AI's usage checks per effect type ----

// 0 the effect works on the candidate and is counted; 1 it would be wasted
// in the user's current facing; 2 usable, not counted; 3 does not apply.
enum ai_check_result_t : std::int32_t {
  ai_counted = 0,
  ai_spoiled = 1,
  ai_usable = 2,
  ai_not_applicable = 3,
};
// `first` is what the first target checked in the same facing gave: 0 none
// yet, 1 it was counted, 2 it spoiled the facing or was only usable.
using ai_check_t = std::int32_t (*)(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                                    std::int32_t first);

// The checks by effect type code (action_factory.h fills them from the table
// of action kinds).
class ai_check_registry_t {
 public:
  void add(std::int32_t code, ai_check_t check);
  // Null when the type has no check of its own.
  ai_check_t find(std::int32_t code) const;

 private:
  std::map<std::int32_t, ai_check_t> checks_;
};

}  // namespace ostrel::battle::logic
