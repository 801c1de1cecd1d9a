/*
 * Switches states of the whole floor on, prolongs them or clears them, and queues the suborders
 * that show the change. A state lives in a slot of system->state, where an empty slot means that
 * it is off. The hooks turn down a use they cannot apply before they touch any slot, and return
 * true once the state is written. Alert, loss and the time stop pick one text for a new state and
 * another for a renewed one. The AI checks at the end read the same alert slot, so a running alert
 * changes what units choose to do.
 */
#include "battle/logic/effects/floor/world_state_actions.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/object.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

// Stands in a row's text parameter for no text of its own; alert_t tests for it before it falls
// back to a default line.
constexpr std::int32_t none_word = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t alert_new_text = 186;
constexpr std::int32_t alert_raised_text = 185;
constexpr std::int32_t loss_new_text = 251;
constexpr std::int32_t loss_raised_text = 250;
constexpr std::int32_t stop_new_text = 296;
constexpr std::int32_t stop_raised_text = 295;
// The cue that asks the presentation for the user's reaction to a trap.
constexpr std::int32_t trap_notice = 13;

using effect_common::param;

// Either a serial or a row is enough to tell that a trap set off the use; a null use counts as no
// trap.
bool trap_triggered(const use_context_t* use) {
  return use && (use->trigger_trap.serial != 0 || use->trigger_trap.row != nullptr);
}

// Alert and loss act on a trap only while the use takes effect; darkness
// and the time stop never act on one.
bool trap_blocks(const use_context_t* use) { return trap_triggered(use) && use->enabled == 0; }

// Hands out the raw bits of the word. Callers pass them through bit_cast to a float, so the
// integer must not be used as a number.
std::int32_t real_word(const info::skillinf_t& row) {
  return row_field<std::int32_t>(&row, 52);
}

// A count that never shortens what runs already, and never wraps.
std::int32_t longer(std::int32_t running, std::int32_t asked) { return std::max(running, asked); }

void notice_trap(act::action_t& order, const use_context_t* use, const unit::unit_t& user) {
  if (trap_triggered(use) && (party_byte(user) & 0x01u) != 0) order.user.voices.push_back(trap_notice);
}

void add_alert_so(act::action_t& order, bool on) {
  auto so = std::make_unique<act::show_alert_so>();
  so->on = on;
  order.suborders.push_back(std::move(so));
}

}  // namespace

// A renewal keeps the longer count but takes over the new rate and value even when they are lower.
// With 5 running, a use that asks for 3 leaves 5, and one that asks for 8 sets 8.
bool alert_t::global_before_compute(status_list_t&) {
  if (trap_blocks(use) || !system || !order) return false;
  const std::int32_t own = param(*record, 2);
  std::string line;
  if (own != none_word) line = text_args_t(own, 0).to_narrow();
  auto& slot = system->state.alert;
  std::int32_t fallback = alert_raised_text;
  if (!slot) {
    slot = std::make_unique<system_t::state_t::alert_t>();
    slot->count = param(*record, 0);
    fallback = alert_new_text;
  } else {
    slot->count = longer(slot->count, param(*record, 0));
  }
  slot->rate = std::bit_cast<float>(real_word(*record));
  slot->value = param(*record, 1);
  // The default can be chosen only now, as it depends on whether the slot was empty; a text given
  // by the row wins over both defaults.
  if (own == none_word) line = text_args_t(fallback, 0).to_narrow();
  add_alert_so(*order, true);
  order->suborders.push_back(std::make_unique<act::show_log_t<4>>(basic_string_t(line), std::weak_ptr<void>{}, 4));
  notice_trap(*order, use, *user->unit);
  return true;
}

// The alert is cleared even without an order, in which case nothing is shown. With no alert
// running it returns false and queues nothing.
bool dealert_t::global_before_compute(status_list_t&) {
  if (!system || !system->state.alert) return false;
  system->state.alert.reset();
  if (order) add_alert_so(*order, false);
  return true;
}

bool loss_t::global_before_compute(status_list_t&) {
  if (trap_blocks(use) || !system || !order) return false;
  // This slot is a bare count, so a renewal can only raise it: 4 running and 2 asked stays 4.
  auto& slot = system->state.loss;
  std::int32_t id = loss_raised_text;
  if (slot) {
    *slot = longer(*slot, param(*record, 0));
  } else {
    slot = std::make_unique<std::int32_t>(param(*record, 0));
    id = loss_new_text;
  }
  auto so = std::make_unique<act::show_loss_so>();
  so->on = true;
  order->suborders.push_back(std::move(so));
  effect_common::add_line<4>(*order, effect_common::named_line(id, *user->unit));
  notice_trap(*order, use, *user->unit);
  return true;
}

bool dark_kfh_t::global_before_compute(status_list_t&) {
  if (trap_triggered(use) || !system || !order) return false;
  const float darkness = std::bit_cast<float>(real_word(*record));
  // Darkness has no count and is not compared with what is there: the newest use replaces the old
  // value, even a stronger one. State and suborder get the same number.
  system->state.darkness = std::make_unique<float>(darkness);
  auto so = std::make_unique<act::show_dark_so>();
  so->darkness = darkness;
  so->dark_mode = 1;
  order->suborders.push_back(std::move(so));
  return true;
}

bool the_world_t::global_before_compute(status_list_t&) {
  if (trap_triggered(use) || !system || !order) return false;
  auto& slot = system->state.stop_the_world;
  std::int32_t id = stop_raised_text;
  // A renewal changes the count alone and keeps the slot object, as the alert does.
  if (slot) {
    slot->count = longer(slot->count, param(*record, 0));
  } else {
    slot = std::make_unique<system_t::state_t::stop_the_world_t>();
    slot->count = param(*record, 0);
    id = stop_new_text;
  }
  auto so = std::make_unique<act::the_world_so>();
  so->world = system;
  order->suborders.push_back(std::move(so));
  effect_common::add_line<4>(*order, effect_common::named_line(id, *user->unit));
  return true;
}

bool stands_on_trap_kind_5(const unit::unit_t& unit) {
  // The end of an area is exclusive, so x0 = 3 and x1 = 4 is one cell wide. A larger unit gets
  // false even if a trap lies under it.
  if (!unit.system || unit.area.x1 - unit.area.x0 != 1 || unit.area.y1 - unit.area.y0 != 1) return false;
  cell_index_t& index = unit.system->cell_index;
  // The lookup below goes by cell number, so the index is brought up to date first.
  index.refresh();
  for (const auto& entry : index.equal_range(stratum::to_grid_no({unit.area.x0, unit.area.y0}))) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
    if (trap && trap->data && trap->data->kind == 5) return true;
  }
  return false;
}

// Clearing is worth it just for a party user while an alert runs; for anyone else the answer is
// ai_usable.
std::int32_t dealert_ai_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t&) {
  if (!is_party(user)) return ai_usable;
  return user.system && user.system->state.alert ? ai_counted : ai_usable;
}

std::int32_t loss_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&) {
  // The skill is meant for users outside the party, against a candidate that is neither meddling
  // nor hostile. A running alert rules it out too, and since alert_ai_check ends here, the AI does
  // not renew an alert that still runs.
  if (candidate.is_meddling() || is_party(user) || (user.system && user.system->state.alert) ||
      is_hostile(candidate))
    return ai_usable;
  return is_adjacent_area(user.area, candidate.area) ? ai_counted : ai_usable;
}

std::int32_t alert_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record) {
  // Both units must be on such a trap or both off it; a mixed pair is refused before the adjacency
  // test.
  if (stands_on_trap_kind_5(user) != stands_on_trap_kind_5(candidate)) return ai_usable;
  return loss_ai_check(user, candidate, record);
}

}  // namespace ostrel::battle::logic
