// Summoning, as the summon effects (effects/arrivals/summon_actions.h) and a
// valet's arrival share it: the order in which the valets are tried, the
// engine their shuffles copy, spawning a unit as a new target, taking units
// off the floor, and the summon's log lines.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "battle/stratum/grid_types.h"
#include "data/xorshift.h"

namespace ostrel::battle::act {
struct valet_cockpit_data_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

// The floor forbids summoning (the dungeon context's flag).
bool summoning_forbidden();

// Copies the dungeon record's summon engine of the index, moves the stored
// one on a step and marks the record changed; the copy draws.
Xorshift::xorshift_t<32> take_summon_engine(int index);

// The valets a pending arrival may bring, each with whether it is active:
// the active ids first, then the saved valets as inactive, in id order, then
// shuffled with a copy of the summon engine (the stored engine moves on one
// step, so the next roster differs). The excluded id takes no part.
std::vector<std::pair<std::int32_t, bool>> valet_roster(const std::set<std::int32_t>& active, std::int32_t excluded);

// A unit brought onto the floor by a summon, with the player it belongs to.
struct summoned_t {
  std::shared_ptr<unit::unit_t> unit;
  std::shared_ptr<unit::player_unit_t> player;
};
// Creates the unit of the id for the active player (beside `at`, the
// player's area when null; on `place` when that is a cell), alert at once
// and listed among the units the use added. Nothing for id 0, an id the
// world does not take, or no place.
summoned_t create_summoned_unit(system_t& world, std::int32_t id, std::int32_t origin, const stratum::rect_t* at,
                                stratum::point_t place, std::int32_t flag_word);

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

// A companion's panel as the unit shows it now.
void fill_valet_cockpit(act::valet_cockpit_data_t& data, const unit::unit_t& unit);

// The unit of the id joins the use as a new target of the hook (its
// snapshot, stored in `last` when given), with its panel and its summon
// line; null when none was made.
std::shared_ptr<unit::unit_t> spawn_summoned_unit(system_t& world, act::action_t& order,
                                                  has_global_before_compute_t& hook, status_list_t& targets,
                                                  std::int32_t id, std::int32_t origin, const stratum::rect_t* at,
                                                  stratum::point_t place, std::int32_t mode, std::int32_t named_kind,
                                                  unit_status_t** last = nullptr);

}  // namespace ostrel::battle::logic
