// The steps of a use that the user's passives decide: which targets the
// passive-116 and passive-130 entries take out of the use, the order in which
// a pile-up attack takes its targets, and what the passive-112 entries show
// in the use's order.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct unit_status_t;

// Whether some entry of the passive on the user names the skill and its
// condition test holds on the target: the condition of the entry's first
// word is on the target and its third word is non-zero, or it is absent and
// the third word is 0.
bool condition_passive_holds(const unit::unit_t& user, const unit::unit_t& target, std::int32_t skill,
                             std::int32_t passive);

// The engine's two target filters: true takes the target out of the use.
// They act only when the caller's argument is positive (the user has an
// entry of the passive naming the skill): passive 116 takes the targets its
// test holds on, passive 130 those it holds on for no entry.
bool passive_116_filter(const unit::unit_t& user, const unit::unit_t& target, std::int32_t skill,
                        std::int32_t argument);
bool passive_130_filter(const unit::unit_t& user, const unit::unit_t& target, std::int32_t skill,
                        std::int32_t argument);

// A pile-up attack takes the units it strikes before the companions that
// pile on with it (party bit 1), each part in its order.
void order_attack_targets(std::vector<unit_status_t*>& targets, const info::skillinf_t& record);

// The user's passive-112 entries over the use's order: the first entry that
// names the shown effect row (or any row) and carries a display id shows the
// use with it.
void apply_passive_112(const unit::unit_t& user, const info::skillinf_t& record, act::action_t& order);

}  // namespace ostrel::battle::logic
