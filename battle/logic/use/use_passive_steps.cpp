/*
 * Applies the user's passive entries to a use: it tests targets for removal, puts party companions
 * last in a pile-up attack and replaces the motion number of the order. The two filters share one
 * condition test and differ in how they read its result.
 */
#include "battle/logic/use/use_passive_steps.h"

#include <algorithm>

#include "battle/act/action.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {
constexpr std::int32_t any_key = static_cast<std::int32_t>(0x80000000u);
}  // namespace

bool condition_passive_holds(const unit::unit_t& user, const unit::unit_t& target, std::int32_t skill,
                             std::int32_t passive) {
  bool holds = false;
  // Entries for other skills are skipped, and the first one that holds settles the answer. An
  // entry {5, 20, 0} holds for skill 20 when condition 5 is absent.
  user.for_each_passive(passive, [&](const info::passiveinf_t& entry) {
    if (entry.args[1] != skill) return false;
    holds = target.find_condition(entry.args[0]) == (entry.args[2] != 0);
    return holds;
  });
  return holds;
}

bool passive_116_filter(const unit::unit_t& user, const unit::unit_t& target, std::int32_t skill,
                        std::int32_t argument) {
  return argument > 0 && condition_passive_holds(user, target, skill, 116);
}

bool passive_130_filter(const unit::unit_t& user, const unit::unit_t& target, std::int32_t skill,
                        std::int32_t argument) {
  return argument > 0 && !condition_passive_holds(user, target, skill, 130);
}

void order_attack_targets(std::vector<unit_status_t*>& targets, const info::skillinf_t&) {
  // Null statuses and those without a unit stay in the front part, so the party test never reads
  // through them.
  std::stable_partition(targets.begin(), targets.end(), [](const unit_status_t* t) {
    return !t || !t->unit || !has_party_bit_1(*t->unit);
  });
}

void apply_passive_112(const unit::unit_t& user, const info::skillinf_t& record, act::action_t& order) {
  user.for_each_passive(112, [&](const info::passiveinf_t& entry) {
    if (entry.args[1] != record.id && entry.args[1] != any_key) return false;
    if (entry.args[0] == 0) return false;
    order.motion_number = entry.args[0];
    return true;
  });
}

}  // namespace ostrel::battle::logic
