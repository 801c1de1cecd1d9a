/*
 * Runs the effects of a use stage by stage: hooks over the whole target list, the hit decision for
 * one target, then the closing hooks. Each stage finds its participants by a dynamic cast, so an
 * action joins in just by implementing the interface. The same code makes actions from a table
 * indexed by effect type and keeps the AI checks in a map by the same code.
 */
#include "battle/logic/action.h"

#include "base/log_print.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

action_t::action_t(act::action_t* order, unit_status_t& user, use_context_t& use, const info::skillinf_t& record)
    : system(user.unit ? user.unit->system : nullptr), order(order), user(&user), use(&use), record(&record) {
  // For any other effect type the carrier stays null.
  if (use.skill && use.skill->effect_type == 1) carrier = use.skill;
}

action_t::~action_t() = default;

bool action_t::compute(act::subject_t&, unit_status_t&) { return false; }

bool action_t::compute_with(act::subject_t& subject, unit_status_t& target, const status_list_t&) {
  return compute(subject, target);
}

bool action_t::accepts(const unit_status_t& target) const {
  if (!target.unit) return false;
  const auto mask = row_field<std::uint32_t>(record, 72);
  return info::passive_flags_match(mask, party_byte(*target.unit), hostile_byte(*target.unit));
}

bool action_t::needs_hit_test() const { return (row_field<std::uint8_t>(record, 85) & 0x10u) != 0; }

bool has_is_hit_t::memo_hit(const unit_status_t& target, const std::function<bool()>& test) {
  // Snapshots without a unit share key 0 and therefore one answer.
  const std::uint32_t key = target.unit ? target.unit->serial : 0;
  // The lookup tests for presence, not for the value, so a stored miss is an answer too and the
  // test is not run again.
  if (const auto it = hit_memo_.find(key); it != hit_memo_.end()) return it->second != 0;
  const bool hit = test();
  hit_memo_[key] = hit ? 1 : 0;
  return hit;
}

std::int32_t base_add_condition_t::chance_roll(unit_status_t&, std::int32_t) { return 0; }

has_global_before_compute_t::has_global_before_compute_t() = default;
has_global_before_compute_t::~has_global_before_compute_t() = default;

unit_status_t& has_global_before_compute_t::add_target(status_list_t& targets,
                                                       const std::shared_ptr<unit::unit_t>& unit) {
  // The vector owns the snapshot through a pointer, so its address stays valid in the target list
  // when the vector grows.
  unit_status_t& status = *added_.emplace_back(std::make_unique<unit_status_t>(unit));
  targets.push_back(&status);
  return status;
}

std::vector<std::unique_ptr<unit_status_t>> has_global_before_compute_t::take_added_targets() {
  // Leaves the hook's list empty, so a second call yields nothing. The snapshots keep their
  // addresses, and the target list still points at them, so the taker must keep them alive.
  return std::exchange(added_, {});
}

std::int32_t run_before_pass(actions_t& actions, status_list_t& targets) {
  std::int32_t outcome = outcome_none;
  for (const auto& action : actions) {
    auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
    if (!hook) continue;
    if (!hook->counts_for_outcome()) {
      hook->global_before_compute(targets);
      continue;
    }
    // The outcome only rises: hooks answering false, true, false leave it at 1, 2 and 2.
    if (outcome == outcome_none) outcome = outcome_ran;
    if (hook->global_before_compute(targets)) outcome = outcome_effective;
  }
  return outcome;
}

std::int32_t decide_hit_state(actions_t& actions, unit_status_t& target) {
  std::int32_t state = hit_missed;
  bool first = true;
  bool testing = false;
  for (const auto& action : actions) {
    if (rides_along(*action) || !action->accepts(target)) continue;
    if (first) {
      state = hit_hit;
      first = false;
    }
    if (!action->needs_hit_test()) continue;
    // The first accepted action with the flag takes back the provisional hit. An accepted action
    // without the flag gives 2, a failed test then gives 0, and a later one without the flag does
    // not restore the 2.
    if (!testing) {
      state = hit_missed;
      testing = true;
    }
    auto* test = dynamic_cast<has_is_hit_t*>(action.get());
    if (!test || test->is_hit(target)) return hit_hit;
  }
  return state;
}

void run_after_pass(actions_t& actions, status_list_t& targets, bool any_target_passed) {
  for (const auto& action : actions)
    if (auto* hook = dynamic_cast<has_global_after_compute_t*>(action.get()))
      hook->global_after_compute(targets, any_target_passed ? 2 : 1);
}

void action_code_table_t::set(std::int32_t code, action_maker_t maker) {
  if (code < first_code || code > last_code) {
    print_log("action_code_table_t::set: effect type %d has no place in the table", code);
    return;
  }
  // The code is the index itself, so slots 0 and 1 exist but stay empty.
  makers_[static_cast<std::size_t>(code)] = maker;
}

action_maker_t action_code_table_t::maker(std::int32_t code) const {
  if (code < first_code || code > last_code) return nullptr;
  return makers_[static_cast<std::size_t>(code)];
}

std::unique_ptr<action_t> action_code_table_t::make(const action_args_t& args) const {
  // The order is not among the required arguments; a null one is passed on to the maker.
  if (!args.record || !args.user || !args.use) return nullptr;
  const action_maker_t m = maker(args.record->effect_type);
  return m ? m(args) : nullptr;
}

// A second check for the same code replaces the first.
void ai_check_registry_t::add(std::int32_t code, ai_check_t check) { checks_[code] = check; }

ai_check_t ai_check_registry_t::find(std::int32_t code) const {
  const auto it = checks_.find(code);
  return it == checks_.end() ? nullptr : it->second;
}

}  // namespace ostrel::battle::logic
