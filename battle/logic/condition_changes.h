// What a change of a unit's conditions shows: the line that the end of a
// condition writes, where a line of a given timing goes inside the running
// use's motion, and the change shown inside the running order. The same
// change shown as whole orders of the turn is the roster's
// (roster/unit_change_orders.h): a change may leave a valet or an enemy
// fallen.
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
#include "battle/logic/rules.h"
#include "data/master_tables.h"

namespace ostrel::battle::act {
class modify_actor_s;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

struct unit_status_t;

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

// What a change of form shows on the unit's actor: the look (its row's
// appearance id) at its scale, whether that scale is the friendly or hostile
// one, whether only a disguise changed (no transform flash), the footer's
// marker and the footer itself.
struct changed_look_t {
  std::int32_t look = 0;
  float scale = 1.0f;
  bool scaled = false;
  bool disguise_shown = false;
  std::int32_t marker = 0;
};

// The new look of the unit with its footer, as both look changes carry it:
// inside the running order and as a whole order of the list.
void fill_changed_look(act::modify_actor_s& record, const unit::unit_t& unit, const changed_look_t& look,
                       const act::footer_value_t& footer);
void fill_changed_look(act::modify_actor_t& record, const unit::unit_t& unit, const changed_look_t& look,
                       const act::footer_value_t& footer);

// Shown inside the running order.
struct unit_change_into_order_t {
  act::action_t& order;
  std::shared_ptr<unit::unit_t> unit;

  // The level window of the unit, then the text as a log line.
  void level_change(const info::level_result_t& result, const basic_string_t& text) const;
  // The unit's contact aura (passive 119's rate) changes.
  void aura(bool flag) const;
  // With the flag the hug ends where the unit stands now.
  void moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const;
  void changed(bool flag) const;
  // The unit's HP gauge, its new look with its footer, and its size aura.
  void footer(const changed_look_t& look, const act::footer_value_t& footer) const;
  void log(const basic_string_t& text, std::int32_t timing, bool flag) const;
  void finish(bool) const {}
  bool query() const { return false; }
};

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

// The name an enemy shows while disguised: its AI memory's seeded pick of a
// unit row (made once), with marker 3; {empty, 0, none} without a row.
struct disguise_t {
  basic_string_t name;
  std::int32_t marker = 0;
  const info::unitinf_t* row = nullptr;
};
disguise_t disguise_footer(unit::enemy_unit_t& enemy);

}  // namespace ostrel::battle::logic
