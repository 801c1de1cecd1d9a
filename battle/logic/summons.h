// The shared services of summoning: the order in which the valets are
// tried, taking units off the floor for a summon, and the summon's log
// lines.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"

namespace ostrel::battle::act {
class action_t;
}

namespace ostrel::battle::logic {

// The valets a pending arrival may bring, each with whether it is active:
// the active ids first, then the saved valets as inactive, in id order, then
// shuffled with a copy of the summon engine (the stored engine moves on one
// step, so the next roster differs). The excluded id takes no part.
std::vector<std::pair<std::int32_t, bool>> valet_roster(const std::set<std::int32_t>& active, std::int32_t excluded);

// Takes the listed units off the floor for a summon, unless their record in
// the order says they already fell; each list element is cleared. With
// `silent` no line names them.
void withdraw_units(system_t& world, act::action_t& order, std::vector<std::shared_ptr<unit::unit_t>>& units,
                    bool silent);

// The line of a summoned unit: mode 1 with a named kind (other than 0 and
// 1) and mode 2 name the kind, any other names the unit alone.
basic_string_t summon_log_text(const unit::unit_t& unit, std::int32_t mode, std::int32_t named_kind);
// The line of a refused summon, naming the unit kind.
void push_summon_refusal(act::action_t& order, std::int32_t unit_id);

}  // namespace ostrel::battle::logic
