// What a change of a unit's conditions shows: the line that the end of a
// condition writes, and where a line of a given timing goes inside the
// running use's motion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/orders.h"
#include "battle/battle_fwd.h"
#include "battle/logic/battle_callbacks.h"
#include "battle/logic/rules.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

// The timing of a log line inside the running motion: -4 to 4 select the
// timing point value + 4; 0 also stands for the caller's default; 5 means
// no line.
using CL_TIMING = std::int32_t;
inline constexpr CL_TIMING cl_timing_none = 5;

struct end_message_t {
  std::string text;
  CL_TIMING timing = 0;
  bool flag = false;
};
// The line of the condition's end with the unit's coloured name (empty for
// ids without one); 0x24000007 takes the variant's low byte.
end_message_t condition_end_message(const unit::unit_t& unit, std::int32_t condition_id, std::int32_t variant);

// The line at its timing in the use's sub-orders; 0 takes the default.
void push_timed_log(act::action_t& order, CL_TIMING default_timing, const std::string& text, CL_TIMING timing);

// Condition lists are sorted ids; the silent set holds ids whose end is not
// written down.
using condition_ids_t = std::vector<std::int32_t>;
using silent_ids_t = std::set<std::int32_t>;

// What a change of a unit's conditions leads to, one callback per kind of
// consequence; apply_unit_change decides, the callbacks show.
struct unit_change_callbacks_t {
  std::function<void(const std::string& text, CL_TIMING timing, bool flag)> log;
  // Never called (kept for the shape of the set).
  std::function<void(bool)> unused;
  std::function<void(const changed_look_t& look, const act::footer_value_t& footer)> footer;
  // The unit now has (or no longer has) condition 0x24000006.
  std::function<void(bool has_sight_condition)> sight;
  std::function<void(const std::shared_ptr<unit::unit_t>& other, bool released)> hug;
  std::function<void(bool on)> contact;
  // True when the unit fell (the form, sight and level steps are skipped).
  std::function<bool()> skip_test;
  std::function<void(const info::level_result_t& result, const std::string& text)> level;
};

// Works out the consequences of the unit's conditions going from `before`
// to `after`: form and footer, HP kept in step with a new maximum, the
// sight, a level gained, the hug, and one line per ended condition. Equal
// lists make no callback.
void apply_unit_change(unit::unit_t& unit, const condition_ids_t& before, const condition_ids_t& after,
                       const silent_ids_t& silent, std::int32_t variant, const unit_change_callbacks_t& callbacks);

// The unit's contact state (passive 79: touching its floor object, or every
// unit touching on this floor) taken again; true when it changed.
bool update_contact_state(unit::unit_t& unit);

// Inside a running use: every consequence a sub-order of its order, log
// lines at their timing (0 takes the default).
void push_unit_change(act::action_t& order, unit::unit_t& unit, const condition_ids_t& before,
                      const condition_ids_t& after, const silent_ids_t& silent = {}, std::int32_t variant = 0,
                      CL_TIMING default_timing = 0);
// A target of the use: its changed flag is set, then its unit's change.
void push_target_change(act::action_t& order, unit_status_t& target, const condition_ids_t& before,
                        const condition_ids_t& after, const silent_ids_t& silent = {}, CL_TIMING default_timing = 0);
// In the turn flow: every consequence a standalone order of the list, aimed
// at the acting unit's actors when one is given, else at the unit.
void push_unit_change_orders(orders_t& orders, unit::unit_t& unit, const condition_ids_t& before,
                             const condition_ids_t& after, const silent_ids_t& silent = {},
                             unit::unit_t* acting = nullptr);

// The name an enemy shows while disguised: its AI memory's seeded pick of a
// unit row (made once), with marker 3; {empty, 0, none} without a row.
struct disguise_t {
  basic_string_t name;
  std::int32_t marker = 0;
  const info::unitinf_t* row = nullptr;
};
disguise_t disguise_footer(unit::enemy_unit_t& enemy);

}  // namespace ostrel::battle::logic
