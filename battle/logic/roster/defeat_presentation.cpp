/*
 * Turns the outcomes of a unit's fall into what is shown, either as suborders of an action being
 * built or as separate orders in a list. process_defeat settles the battle state and reports
 * through a set of callbacks; the sets built here answer by pushing log lines, counters, level
 * motions, drops and the lifting dark. The callbacks hold references to the world and the order or
 * list, so those must outlive them. Level and condition displays read the unit as it stands, so
 * the change must already be applied. push_enemy_rewards calls single parts of the settlement
 * itself instead of process_defeat.
 */
#include "battle/logic/roster/defeat_presentation.h"

#include <algorithm>
#include <utility>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/condition_terms.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/rewards/reward_items.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "data/text_args.h"
#include "data/valets.h"

namespace ostrel::battle::logic {
namespace {

// Battle messages of a fall.
constexpr std::int32_t level_rose_text = 3;
constexpr std::int32_t level_fell_text = 4;
constexpr std::int32_t learned_text = 5;
constexpr std::int32_t exp_text = 33;
constexpr std::int32_t dp_skill_text = 183;
constexpr std::int32_t player_exp_text = 231;
constexpr std::int32_t youriki_text = 253;
constexpr std::int32_t reward_text = 275;
constexpr std::int32_t conditions_heading_text = 285;
// The one-shot motion of a learned skill.
constexpr std::int32_t learned_singly = 345;
constexpr std::int32_t log_point = 8;
constexpr std::int32_t drop_point = 7;
// How long a dropped item waits before it flies out: inside a use, as
// orders of their own, and among a beaten enemy's rewards.
constexpr double drop_delay = 0.2;
constexpr double reward_drop_delay = 0.25;
// The devil points of an enemy a use has beaten.
constexpr std::int32_t beaten_dp_source = 51;
// A unit with this passive keeps the floor dark while it stays.
constexpr std::int32_t dark_source = 131;

basic_string_t text_of(const text_args_t& args) { return basic_string_t(args.to_narrow()); }

basic_string_t number_text(std::int32_t id, std::int32_t n) {
  text_args_t args(id, 0);
  args.set_num(n);
  return text_of(args);
}

// An experience line: the amount, and the gainer's name for a text that
// names it (<unit>), so the lines of a shared defeat tell the gainers apart.
basic_string_t exp_line(std::int32_t id, const unit::unit_t& gainer, std::int32_t n) {
  text_args_t args(id, 0);
  unit::colored_name(args, gainer);
  args.set_num(n);
  return text_of(args);
}

// The point is given twice, as the template argument and as the constructor argument, and both
// come from log_point so that they stay equal.
void add_line(act::action_t& order, const basic_string_t& text) {
  order.suborders.push_back(act::show_log_t<log_point>::show_log_t_shared(text, {}, log_point));
}

// Null entries are skipped, so the result can be shorter than the scope. A scope of three entries
// with one null gives two serials, in the scope's order.
std::vector<std::uint32_t> scope_serials(const unit_scope_t& scope) {
  std::vector<std::uint32_t> serials;
  for (const unit::unit_t* u : scope)
    if (u) serials.push_back(u->serial);
  return serials;
}

// Aims a toppable order at the scope's units (flag bytes 0) or at the one
// unit (0x100).
void aim(act::toppable_t& order, const unit_scope_t* scope, std::uint32_t single) {
  // The test is on the pointer, not on its contents: a scope with no units still gives an empty
  // list and mode 0, and does not fall back to the single unit.
  if (scope) {
    order.units = scope_serials(*scope);
    order.sync_mode = 0;
  } else {
    order.unit = single;
    order.sync_mode = 0x100;
  }
}

// The maker receives the list itself, so nothing is pushed here; only the order it returns is
// aimed.
void add_log_order(order_list_t& orders, const basic_string_t& text, const unit_scope_t* scope, std::uint32_t single) {
  aim(make_plain_log_order(orders, text), scope, single);
}

// Works from the race id alone because a valet rewarded for a boss may be away from the floor,
// with no unit to take a name from.
basic_string_t youriki_line(std::int32_t valet_id, std::int32_t count) {
  text_args_t args(youriki_text, 0);
  args.set_unit_name(valet_id);
  args.set_num(count);
  return text_of(args);
}

// A template so that the suborder singly_so and the order singly_od are filled by the same code;
// both must offer singly, serial, from and to.
template <class Order>
void fill_singly(Order& order, const unit::unit_t& unit, const unit::unit_t* at) {
  order.singly = learned_singly;
  order.serial = unit.serial;
  order.from = unit.area;
  if (at) {
    // Shown where the user stands, with the learner's size.
    const auto w = unit.area.x1 - unit.area.x0, h = unit.area.y1 - unit.area.y0;
    // Only the corner comes from the user. A learner spanning x 4 to 6 with a user whose x0 is 10
    // is shown from 10 to 12, whatever the user's own width.
    order.from = {at->area.x0, at->area.y0, at->area.x0 + w, at->area.y0 + h};
  }
  // Copied after the possible move to the user's place, so the motion starts and ends on the same
  // area.
  order.to = order.from;
}

}  // namespace

// ---- devil points ----

void push_dp_into_order(system_t& world, act::action_t& order, std::int32_t amount) {
  // Tested before add_dp, because that call changes the stored points: without an active player
  // nothing is added, not merely nothing shown.
  if (!world.active_player()) return;
  const dp_gain_t gain = add_dp(amount);
  if (!gain.changed) return;
  auto shown = std::make_unique<act::show_dp_t>();
  // The display carries the new total, not the amount gained, and never goes below 0.
  shown->dp = std::max(saturate_to_int32(gain.value), 0);
  order.suborders.push_back(std::move(shown));
  for (std::int32_t skill : gain.skills) {
    text_args_t args(dp_skill_text, 0);
    args.set_skill_name(skill);
    add_line(order, text_of(args));
  }
}

// Shows a total the caller has already worked out and leaves the stored points alone. A negative
// value is shown as 0, and without a scope the order goes to the active player.
void push_change_dp(system_t& world, order_list_t& orders, std::int32_t value, const unit_scope_t* scope) {
  auto order = std::make_shared<act::change_dp_t>();
  aim(*order, scope, static_cast<std::uint32_t>(world.active_player_serial()));
  order->dp = std::max(value, 0);
  orders.push_back(std::move(order));
}

// Unlike push_dp_into_order, this adds the points without asking for an active player. A caller
// that needs that condition tests it first, as the on_dp callback of outcome_callbacks does.
void push_dp_orders(system_t& world, order_list_t& orders, std::int32_t amount, const unit_scope_t* scope) {
  const dp_gain_t gain = add_dp(amount);
  if (!gain.changed) return;
  // Pushed ahead of the skill lines, so the new total stands in the list before the texts about
  // what it unlocked.
  push_change_dp(world, orders, saturate_to_int32(gain.value), scope);
  const std::uint32_t player = static_cast<std::uint32_t>(world.active_player_serial());
  for (std::int32_t skill : gain.skills) {
    text_args_t args(dp_skill_text, 0);
    args.set_skill_name(skill);
    add_log_order(orders, text_of(args), scope, player);
  }
}

// ---- levels ----

std::vector<std::int32_t> learned_skills(const unit::unit_t& unit, std::int32_t old_level, std::int32_t new_level) {
  // Compares the whole skill lists of the two levels under the same limit, so only the level makes
  // a difference. With skills 10 and 11 before and 10, 12, 12, 13 after, the result is 12, 13:
  // known skills and repeats drop out, and the order of the new list is kept.
  const std::int32_t limit = unit.valet_extra();
  std::vector<std::int32_t> before;
  for (const info::slot_ref_t& s : data::valet_master_skills(unit.data_id(), old_level, limit))
    before.push_back(s.slot->skill_id);
  std::vector<std::int32_t> learned;
  for (const info::slot_ref_t& s : data::valet_master_skills(unit.data_id(), new_level, limit)) {
    const std::int32_t id = s.slot->skill_id;
    if (std::find(before.begin(), before.end(), id) == before.end() &&
        std::find(learned.begin(), learned.end(), id) == learned.end())
      learned.push_back(id);
  }
  return learned;
}

// The unit must already be at its new level, since the heading and the learned skills read
// unit.level(), while old_value is the level before. A rise from 4 to 6 names level 6 and lists
// what level 6 has and level 4 lacks. A fall gives the heading alone, and kind 0 gives no lines.
level_lines_t level_lines(const unit::unit_t& unit, const info::level_result_t& result, std::int32_t old_value) {
  level_lines_t out;
  if (result.kind == 0) return out;
  text_args_t head(result.kind < 0 ? level_fell_text : level_rose_text, 0);
  colored_name(head, unit);
  head.set_num(unit.level());
  out.lines.push_back(text_of(head));
  if (result.kind < 0) return out;
  for (std::int32_t skill : learned_skills(unit, old_value, unit.level())) {
    text_args_t line(learned_text, 0);
    colored_name(line, unit);
    line.set_skill_name(skill);
    out.lines.push_back(text_of(line));
    out.learned = true;
  }
  return out;
}

// Pushes the level display first, then the text lines, then the motion, which is added only when
// at least one skill was learned. Kind 0 pushes nothing.
void push_levelup_into_order(act::action_t& order, unit::unit_t& unit, const info::level_result_t& result,
                             std::int32_t old_value, bool flag, unit::unit_t* user) {
  if (result.kind == 0) return;
  auto shown = std::make_unique<act::show_levelup_t>();
  // Only the low 8 bits of the type are kept, so 0x1203 would be passed on as 0x03.
  shown->kind_flags = static_cast<std::uint8_t>(unit.type & 0xFFu);
  shown->serial = unit.serial;
  shown->area = unit.area;
  shown->level = unit.level();
  shown->hp = unit.hp();
  shown->max_hp = unit.max_hp();
  shown->danger = unit.in_danger() ? 1 : 0;
  shown->levels_gained = result.kind;
  shown->pop_flag = flag;
  order.suborders.push_back(std::move(shown));
  const level_lines_t lines = level_lines(unit, result, old_value);
  for (const basic_string_t& line : lines.lines) add_line(order, line);
  if (!lines.learned) return;
  auto singly = std::make_unique<act::singly_so>();
  // Party bit 0x02 marks a valet, and only a valet's motion is moved to the user's place. Other
  // learners, and valets when there is no user, show it on their own area.
  fill_singly(*singly, unit, (party_byte(unit) & 0x02u) != 0 ? user : nullptr);
  order.suborders.push_back(std::move(singly));
}

// The counterpart of push_levelup_into_order for separate orders. The values are copied into the
// order now, so later changes to the unit do not alter what this order carries.
void push_levelup_orders(order_list_t& orders, unit::unit_t& unit, const info::level_result_t& result,
                         const unit_scope_t* scope, std::int32_t old_value, bool flag) {
  if (result.kind == 0) return;
  auto change = std::make_shared<act::change_lv_t>();
  aim(*change, scope, unit.serial);
  change->target = unit.serial;
  change->level = unit.level();
  change->hp = unit.hp();
  change->max_hp = unit.max_hp();
  change->levels_gained = result.kind;
  change->area = unit.area;
  change->danger = unit.in_danger() ? 1 : 0;
  change->is_player = is_player(unit);
  change->is_valet = (party_byte(unit) & 0x02u) != 0;
  change->pop_flag = flag;
  orders.push_back(std::move(change));
  const level_lines_t lines = level_lines(unit, result, old_value);
  for (const basic_string_t& line : lines.lines) add_log_order(orders, line, scope, unit.serial);
  if (!lines.learned) return;
  auto singly = std::make_shared<act::singly_od>();
  // The motion ignores the scope and is aimed at the learner alone, even when the level change and
  // its lines went to a whole scope.
  aim(*singly, nullptr, unit.serial);
  fill_singly(*singly, unit, nullptr);
  orders.push_back(std::move(singly));
}

// ---- conditions passed on ----

namespace {

// One line for each row that has a message; null rows and rows whose message base is 0 are
// skipped.
std::vector<basic_string_t> condition_lines(unit::unit_t& receiver,
                                            const std::vector<const info::conditioninf_t*>& rows,
                                            const std::vector<std::int32_t>& now) {
  std::vector<basic_string_t> lines;
  for (const info::conditioninf_t* row : rows) {
    if (!row) continue;
    const std::int32_t base = condition_message_base(row->id);
    if (base == 0) continue;
    // The binary search needs the ids in ascending order, so callers must pass the sorted list.
    const bool held = std::binary_search(now.begin(), now.end(), row->id);
    // Messages come in pairs: the base text when the receiver now holds the condition, the next id
    // when it does not. A base of 40 would give 40 or 41.
    text_args_t args(held ? base : base + 1, 0);
    colored_name(args, receiver);
    lines.push_back(text_of(args));
  }
  return lines;
}

std::vector<Interface::aura_request_t> aura_list(const unit::unit_t& unit) {
  std::vector<Interface::aura_request_t> out;
  for (const auto& [kind, scale] : unit.passive_95_list()) out.emplace_back(kind, scale);
  return out;
}

}  // namespace

void push_conditions_into_order(act::action_t& order, unit::unit_t&, unit::unit_t& receiver,
                                const std::vector<const info::conditioninf_t*>& rows,
                                const std::vector<std::int32_t>& now, const std::vector<std::int32_t>&) {
  // The heading is pushed even when no row yields a line of its own.
  add_line(order, text_of(text_args_t(conditions_heading_text, 0)));
  for (const basic_string_t& line : condition_lines(receiver, rows, now)) add_line(order, line);
  // Takes the receiver's full set of conditions and auras at this moment, not just the rows passed
  // on, so the conditions must have been applied before this call.
  order.suborders.push_back(
      std::make_unique<act::actor_condition_so>(receiver.serial, receiver.sorted_keys(), aura_list(receiver), true, true));
}

// All these orders are aimed at the defeated unit's serial, while the last one names the receiver
// as the target whose conditions are shown.
void push_conditions_orders(order_list_t& orders, unit::unit_t& defeated, unit::unit_t& receiver,
                            const std::vector<const info::conditioninf_t*>& rows, const std::vector<std::int32_t>& now,
                            const std::vector<std::int32_t>&) {
  add_log_order(orders, text_of(text_args_t(conditions_heading_text, 0)), nullptr, defeated.serial);
  for (const basic_string_t& line : condition_lines(receiver, rows, now))
    add_log_order(orders, line, nullptr, defeated.serial);
  auto order = std::make_shared<act::actor_condition_t>();
  aim(*order, nullptr, defeated.serial);
  order->target = receiver.serial;
  order->conditions = receiver.sorted_keys();
  order->condition_extras = aura_list(receiver);
  orders.push_back(std::move(order));
}

// ---- the death order ----

namespace {

// The death order of the unit, aimed at nothing yet.
std::shared_ptr<act::dead_to_hide_t> dead_to_hide(const unit::unit_t& unit, std::int32_t death_kind) {
  // Copies what the display needs out of the unit, so the order itself holds no reference to it.
  // Aiming is left to the caller, because push_defeat_orders does it only in some cases.
  auto order = std::make_shared<act::dead_to_hide_t>();
  order->target = unit.serial;
  order->data_id = unit.data_id();
  order->area = unit.area;
  order->result_flag = is_party(unit);
  order->silent = (hostile_byte(unit) & 0x04u) != 0;
  order->reason = death_kind;
  return order;
}

}  // namespace

// Shows a unit going without settling its fall: no experience, rewards or drops come from here.
void push_dead_to_hide(order_list_t& orders, unit::unit_t& unit, std::int32_t death_kind) {
  auto order = dead_to_hide(unit, death_kind);
  aim(*order, nullptr, unit.serial);
  orders.push_back(std::move(order));
  // Carrying the passive only makes it worth asking; push_dark_show still pushes nothing while
  // another unit keeps the floor dark.
  if (unit.system && unit.has_passive(dark_source)) push_dark_show(*unit.system, orders, nullptr, false);
}

// ---- the dark lifting ----

namespace {

// The world's dark is gone when no unit left on the floor brings it; the
// world forgets it then, so it is shown lifting once.
bool dark_lifts(system_t& world) {
  // A true answer clears the darkness, so whoever gets it must show the lifting: a second call
  // returns false until the dark is set again.
  if (!world.state.darkness || any_unit_with_passive(world, false)) return false;
  world.state.darkness.reset();
  return true;
}

}  // namespace

// Returns whether an order was pushed. Without a scope the order's unit list is left as
// constructed, and wait becomes its sync flag.
bool push_dark_show(system_t& world, order_list_t& orders, const unit_scope_t* scope, bool wait) {
  if (!dark_lifts(world)) return false;
  auto order = std::make_shared<act::show_dark_t>();
  if (scope) order->units = scope_serials(*scope);
  order->chain = false;
  order->sync = wait;
  orders.push_back(std::move(order));
  return true;
}

bool push_dark_so(system_t& world, act::action_t& order) {
  if (!dark_lifts(world)) return false;
  order.suborders.push_back(std::make_unique<act::show_dark_so>());
  return true;
}

// ---- the front ends ----

defeat_callbacks_t into_order_callbacks(system_t& world, act::action_t& order, unit::unit_t* user) {
  // All eight members must be set, since process_defeat calls them unchecked and calling an empty
  // std::function throws std::bad_function_call.
  defeat_callbacks_t c;
  c.on_exp = [&order](unit::unit_t& u, unit::unit_t&, std::int32_t n) {
    if (n != 0) add_line(order, exp_line(exp_text, u, n));
  };
  c.on_youriki = [&order](std::int32_t id, unit::unit_t&, std::int32_t n) {
    if (n != 0) add_line(order, youriki_line(id, n));
  };
  c.on_reward = [&order](unit::unit_t&, std::int32_t n) {
    if (n != 0) add_line(order, number_text(reward_text, n));
  };
  // No test for zero here: add_dp reports whether anything changed, and push_dp_into_order stops
  // when it did not.
  c.on_dp = [&world, &order](std::int32_t n) { push_dp_into_order(world, order, n); };
  c.on_level = [&order, user](unit::unit_t& u, unit::unit_t&, const info::level_result_t& r, std::int32_t old,
                              bool first) { push_levelup_into_order(order, u, r, old, first, user); };
  c.on_drop = [&world, &order](unit::unit_t&, unit::litem_t& item, const Interface::handle_t& node,
                               std::shared_ptr<void>&& keep) {
    push_presentation(world, node, item, nullptr, drop_delay);
    // The keep-alive pointer moves into the suborder, which ties it to the action that shows the
    // drop.
    order.suborders.push_back(std::make_unique<act::discard_object_t>(drop_point, std::move(keep)));
  };
  c.on_conditions = [&order](unit::unit_t& d, unit::unit_t& r, const std::vector<const info::conditioninf_t*>& rows,
                             const std::vector<std::int32_t>& now, const std::vector<std::int32_t>& before) {
    push_conditions_into_order(order, d, r, rows, now, before);
  };
  c.on_dark = [&world, &order] { push_dark_so(world, order); };
  return c;
}

defeat_callbacks_t outcome_callbacks(system_t& world, order_list_t& orders, const unit_scope_t* scope, bool quiet) {
  // Without a scope each line goes to one unit: experience and levels to the gainer, youriki and
  // reward to the defeated unit, devil points to the active player. The scope is kept as a bare
  // pointer, so it must live as long as the callbacks.
  defeat_callbacks_t c;
  c.on_exp = [&orders, scope](unit::unit_t& u, unit::unit_t&, std::int32_t n) {
    if (n != 0) add_log_order(orders, exp_line(exp_text, u, n), scope, u.serial);
  };
  c.on_youriki = [&orders, scope](std::int32_t id, unit::unit_t& d, std::int32_t n) {
    if (n != 0) add_log_order(orders, youriki_line(id, n), scope, d.serial);
  };
  c.on_reward = [&orders, scope](unit::unit_t& d, std::int32_t n) {
    if (n != 0) add_log_order(orders, number_text(reward_text, n), scope, d.serial);
  };
  c.on_dp = [&world, &orders, scope](std::int32_t n) {
    if (world.active_player()) push_dp_orders(world, orders, n, scope);
  };
  c.on_level = [&orders, scope](unit::unit_t& u, unit::unit_t&, const info::level_result_t& r, std::int32_t old,
                                bool first) { push_levelup_orders(orders, u, r, scope, old, first); };
  c.on_drop = [&world, &orders](unit::unit_t& d, unit::litem_t& item, const Interface::handle_t& node,
                                std::shared_ptr<void>&& keep) {
    push_presentation(world, node, item, nullptr, drop_delay);
    auto discard = std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{std::move(keep)});
    // Aimed at the defeated unit alone; the scope plays no part in drops.
    aim(*discard, nullptr, d.serial);
    orders.push_back(std::move(discard));
  };
  c.on_conditions = [&orders](unit::unit_t& d, unit::unit_t& r, const std::vector<const info::conditioninf_t*>& rows,
                              const std::vector<std::int32_t>& now, const std::vector<std::int32_t>& before) {
    push_conditions_orders(orders, d, r, rows, now, before);
  };
  c.on_dark = [&world, &orders, scope, quiet] { push_dark_show(world, orders, scope, quiet); };
  return c;
}

// Differs from the other two sets in that amounts are printed without a test for zero and the
// player's experience has its own text.
defeat_callbacks_t enemy_reward_callbacks(system_t& world, act::action_t& order) {
  defeat_callbacks_t c;
  c.on_exp = [&order](unit::unit_t& u, unit::unit_t&, std::int32_t n) {
    add_line(order, exp_line(is_player(u) ? player_exp_text : exp_text, u, n));
  };
  c.on_youriki = [&order](std::int32_t id, unit::unit_t&, std::int32_t n) { add_line(order, youriki_line(id, n)); };
  c.on_reward = [&order](unit::unit_t&, std::int32_t n) { add_line(order, number_text(reward_text, n)); };
  c.on_dp = [&world, &order](std::int32_t n) { push_dp_into_order(world, order, n); };
  c.on_level = [&order](unit::unit_t& u, unit::unit_t&, const info::level_result_t& r, std::int32_t old,
                        bool first) { push_levelup_into_order(order, u, r, old, first, nullptr); };
  c.on_drop = [&world](unit::unit_t&, unit::litem_t& item, const Interface::handle_t& node, std::shared_ptr<void>&&) {
    // The keep-alive pointer is not taken: it arrives as an rvalue reference and nothing moves
    // from it, so it stays with the caller.
    push_presentation(world, node, item, nullptr, reward_drop_delay);
  };
  // This and on_dark are functions that do nothing rather than unset members, so calling them
  // stays valid.
  c.on_conditions = [](unit::unit_t&, unit::unit_t&, const std::vector<const info::conditioninf_t*>&,
                       const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) {};
  c.on_dark = [] {};
  return c;
}

void push_defeat_into_order(system_t& world, act::action_t& order, unit::unit_t* killer, unit::unit_t& defeated,
                            const info::skillinf_t* row, std::int32_t death_kind, unit::unit_t* user) {
  // The callbacks are a temporary that lasts for this call, which is long enough for the
  // references they hold. No death order is pushed here.
  process_defeat(world, killer, defeated, row, death_kind, into_order_callbacks(world, order, user));
}

// Two kinds are passed: death_kind steers the settlement, and order_kind is only the reason
// written on the death order.
void push_defeat_orders(system_t& world, order_list_t& orders, unit::unit_t* killer, unit::unit_t& defeated,
                        std::int32_t death_kind, const unit_scope_t* scope, std::int32_t order_kind, bool quiet) {
  process_defeat(world, killer, defeated, nullptr, death_kind, outcome_callbacks(world, orders, scope, quiet));
  // Built after the settlement and pushed last, so the outcomes stand in the list ahead of the
  // unit's disappearance.
  auto order = dead_to_hide(defeated, order_kind);
  // Only a quiet fall or a removal (kind 6) is aimed at the unit itself; otherwise the order keeps
  // the aim it was constructed with, and the scope is not applied to it.
  if (quiet || death_kind == 6) aim(*order, nullptr, defeated.serial);
  orders.push_back(std::move(order));
}

// Pays what a beaten enemy gives without settling a fall. Experience and devil points depend on
// the count, youriki and reward on the killer's side, and carried items on neither.
void push_enemy_rewards(system_t& world, act::action_t& order, unit::unit_t* killer, unit::unit_t& enemy,
                        std::int32_t count) {
  auto& active_valets = data::game_sections().avalet;
  // A beaten unit with the valet bit gives no rewards; it is struck from the saved list of active
  // valets instead.
  if ((party_byte(enemy) & 0x02u) != 0) {
    active_valets.get_for_update().erase(enemy.data_id());
    return;
  }
  // A treasure unit leaves its item when it falls, and nothing before.
  if (treasure_row(enemy.data)) return;
  const defeat_callbacks_t c = enemy_reward_callbacks(world, order);
  // A count of 1 or less skips both experience and devil points; from 2 up they are paid once, not
  // multiplied by the count.
  if (count > 1) {
    // The enemy's value is scaled by btConfig 25, or left as it is when that has no entry: a value
    // of 120 at a factor of 0.5 leaves 60 to split. An enemy without a row is worth 0, so the
    // split is skipped.
    const double amount = defeat_exp_value(world, enemy) * data::config_t::instance().get_double(25, 1.0);
    if (amount > 0.0) {
      // split_exp clears this after its first level report, so only one level display in this call
      // carries the flag.
      bool first = true;
      split_exp(world, killer, enemy, amount, c.on_exp, c.on_level, first);
    }
    // Devil points need a hostile enemy and at least one active valet in the saved list, whoever
    // the killer is.
    if (is_hostile(enemy) && !active_valets.get().empty()) {
      const std::int32_t dp = world.scaled_config_amount(beaten_dp_source);
      if (dp > 0) push_dp_into_order(world, order, dp);
    }
  }
  // A null killer or one outside the party earns no youkon, youriki or reward value.
  if (killer && is_party(*killer)) {
    // The youkon of a beaten enemy comes from the floor's second chance; the
    // scripts' kotodama waits for its fall. The group is not asked: the
    // enemy may still stand.
    note_youkon_drop(world, special_unit(enemy), true, drop_note_cell(world, enemy));
    roll_youriki(world, enemy, true, c.on_youriki);
    pay_reward(enemy, c.on_reward);
  }
  // Outside the killer test, so carried items drop even without a killer. The cast gives null for
  // a unit that is not an enemy_unit_t, and then nothing is dropped.
  if (auto* carrier = dynamic_cast<unit::enemy_unit_t*>(&enemy))
    for (const data::item_t& item : carrier->take_carried()) drop_near(world, enemy, item, c.on_drop);
}

}  // namespace ostrel::battle::logic
