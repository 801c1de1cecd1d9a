/*
 * Adds, copies and removes unit conditions as the outcome of a skill, and tells the AI whether
 * such a record is worth using on a candidate. An action first settles whether a row reaches the
 * unit (applicability, reflection, chance). Most additions then go through inflict(), which works
 * out the turns, changes the unit and writes log lines and target changes into the order. Copying
 * inserts directly, and curing removes through cure(). Results gather in the unit statuses (flags,
 * the bad condition count, the begun hold), and the after hooks read them, so those hooks must run
 * once the targets are computed. Without an order, a change is only marked in the status_changed
 * flag.
 */
#include "battle/logic/effects/conditions/condition_actions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/change_records.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/condition_terms.h"
#include "battle/logic/hit_rolls.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_conditions.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/hug.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/btConfig.h"
#include "data/conditions.h"
#include "data/effect_rows.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t condition_confused = 0x24000006;
constexpr std::int32_t condition_same_side_call = 0x24000009;
constexpr std::int32_t condition_countdown = 0x24000012;

// The rows are packed: the id is read by value.
std::int32_t id_of(const info::conditioninf_t& row) { return row_field<std::int32_t>(&row, 0); }

// The compute methods that change conditions leave such a unit alone, just as they do one with
// less than 1 hp.
bool untouchable(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 70) & 0x02) != 0; }

// friendly, party bit 1, or neither.
int side_class(const unit::unit_t& u) { return is_party(u) ? 0 : has_party_bit_1(u) ? 1 : 2; }

// An action without a use counts as not by proxy, so the compute methods that refuse proxies still
// run for it.
bool by_proxy(const action_t& action) { return action.use && action.use->proxy; }

unit::npc_unit_t* as_npc(unit::unit_t* u) { return dynamic_cast<unit::npc_unit_t*>(u); }

std::string message_of(std::int32_t id, const unit::unit_t& named) {
  text_args_t text(id, 0);
  unit::colored_name(text, named);
  return text.to_narrow();
}

// The record's parameter words and reals.
std::int32_t param_word(const info::skillinf_t& r, std::size_t offset) { return row_field<std::int32_t>(&r, offset); }
// Offsets are in bytes from the start of the record, so neighbouring parameters lie 4 apart. The
// caller must know whether a slot holds an integer or a float, since nothing here checks it.
float param_real(const info::skillinf_t& r, std::size_t offset) { return row_field<float>(&r, offset); }

std::vector<std::int32_t> condition_ids(const unit::unit_t& u) {
  std::vector<std::int32_t> ids;
  if (const data::condition_list_t* list = u.conditions())
    for (const auto& [kind, entry] : *list) ids.push_back(entry.id);
  return ids;
}

// Leaves level, pre and post at their defaults; a caller that needs them sets them on the returned
// value before calling inflict().
inflict_args_t args_for(act::unit_t* record, unit_status_t& target, const info::conditioninf_t* row,
                        std::int32_t turns, std::int32_t extra, bool message) {
  inflict_args_t args;
  args.record = record;
  args.target = &target;
  args.row = row;
  args.turns = turns;
  args.extra = extra;
  args.message = message;
  return args;
}

}  // namespace

// ---- orders ----

void push_status_display(act::action_t* order, unit_status_t& status) {
  // The flag is cleared before the checks, so a pending change counts as handled even when there
  // is no order or unit to show it with.
  status.flags[status_changed] = 0;
  if (!order || !status.unit) return;
  push_actor_condition_so(order->suborders, status.unit->serial, condition_ids(*status.unit), {}, true);
}

// Reports a change that has already been made: the unit must hold its new conditions by now,
// because the confusion test looks at them. The replaced list holds ids the unit had before, which
// is how a renewal is told from a first infliction.
void condition_change_orders(action_t& action, act::unit_t* record, unit_status_t& target,
                             const info::conditioninf_t& row, bool added, const std::vector<std::int32_t>& replaced,
                             bool message) {
  unit::unit_t& u = *target.unit;
  const bool was_replaced = std::find(replaced.begin(), replaced.end(), id_of(row)) != replaced.end();
  // Only a fresh confusion turns the unit; a renewed one is in the replaced list and keeps the
  // facing.
  if (id_of(row) == condition_confused && u.find_condition(condition_confused) && !was_replaced) {
    // A random direction other than the current one.
    std::int32_t d = Xorshift::uniform_int({0, 6}, duration_stream());
    // Seven values are drawn for eight directions, and the current one is swapped for 7. Facing 3,
    // a draw of 3 becomes 7 and the other draws stand; facing 7, no draw can match. The other
    // seven directions stay equally likely without a second draw.
    if (d == u.dir) d = 7;
    u.dir = d;
  }
  if (message && action.order) {
    // A base of 0 means the condition has no message, and then no voice cue is given either. The
    // text after the base is used when the condition was not added.
    if (const std::int32_t base = condition_message_base(id_of(row))) {
      push_log_line(*action.order, message_of(added ? base : base + 1, u));
      static constexpr std::pair<std::int32_t, std::int32_t> cues[] = {
          {0x24000001, 18}, {0x24000002, 19}, {0x24000003, 20}, {0x24000004, 21}, {0x24000006, 23}, {0x24000008, 25}};
      for (const auto& [id, cue] : cues)
        if (id == id_of(row) && speaks(record)) record->voices.push_back(cue);
    }
  }
  // The row's own id goes in together with the ids it removes; zeros in the removal list are
  // skipped. Both lists are sorted before they are handed on.
  std::vector<std::int32_t> changed{id_of(row)};
  const auto removals = removal_ids(row);
  for (std::int32_t id : removals)
    if (id != 0) changed.push_back(id);
  std::vector<std::int32_t> before = replaced;
  std::sort(before.begin(), before.end());
  std::sort(changed.begin(), changed.end());
  // With no order to carry the change, the flag keeps it marked until push_status_display() clears
  // it.
  if (action.order)
    push_target_change(*action.order, target, before, changed);
  else
    target.flags[status_changed] = 1;
}

// ---- adding ----

inflict_result_t inflict(action_t& action, const inflict_args_t& args) {
  // Dereferences the target's unit, the row and the acting user without a check, so callers must
  // have them. The result's done is set on every path; added alone tells whether anything took
  // effect.
  inflict_result_t result;
  unit_status_t& target = *args.target;
  unit::unit_t& u = *target.unit;
  unit::unit_t& user = *action.user->unit;
  const info::conditioninf_t& row = *args.row;
  act::action_t* order = action.order;
  result.done = true;

  // Wear acts on the weapons instead of being stored as a condition, so it returns before turns,
  // bad condition counts and target changes come into play.
  if (id_of(row) == condition_wear) {
    result.added = wear_weapons(u, [&](const data::item_t& item) {
      if (!order) return;
      text_args_t text(101, 0);
      text.set_item(item);
      push_log_line(*order, text.to_narrow());
    });
    if (!args.pre.empty() && order) push_log_line(*order, args.pre);
    if (result.added) {
      if (!args.post.empty() && order) push_log_line(*order, args.post);
      target.flags[status_answered] = 1;
    }
    return result;
  }

  // The turns: the row's durations, the extra turns, the side byte, the
  // doubling and the companion's joined turn.
  std::int32_t t = args.turns;
  // The marker stands for turns the caller left open: they are drawn from the row by level and
  // duration class. Other values go straight to the adjustment below.
  if (t == row_turns_marker) {
    const std::int32_t c = duration_class(u.type, row, kind_3_dungeon(action.system));
    t = row_turns(row, args.level, c, duration_stream());
  }
  turn_rule_t rule;
  rule.extra = args.extra;
  rule.same_side = on_users_side(user, u);
  rule.doubles = id_of(row) == condition_doubled && !is_party(u);
  if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u)) rule.joined_companion = valet->get_ai().joined;
  t = adjusted_turns(t, row, rule);

  // had and has_now are the states before and after the change. A condition already held becomes
  // the one replaced id, while the tests for !had && has_now below pick out a first infliction.
  const added_condition_t change = add_condition_to(u, row, t);
  const bool had = change.had;
  const bool has_now = change.has_now;
  std::vector<std::int32_t> replaced;
  if (had) replaced.push_back(id_of(row));
  result.added = change.added;

  if (result.added) {
    // Remembers who last put one of these two conditions on a party unit. They use separate field
    // pairs, so one does not overwrite the other, but a newer infliction of the same condition
    // does.
    if (is_party(u) && (id_of(row) == 0x24000001 || id_of(row) == condition_hold)) {
      auto& record = data::dungeon_section().get_for_update();
      const std::int32_t id = user.data_id();
      const std::uint32_t flags = user.type;
      if (id_of(row) == 0x24000001) {
        record.value_k = id;
        record.value_l = flags;
      } else {
        record.value_m = id;
        record.value_n = flags;
      }
    }
  }
  if (id_of(row) == condition_confused && had != has_now) push_changed_unit(target.unit);

  // -1 means no new hold. The facing is worked out here but applied only after the log lines, so
  // that the turn and the hug follow them in the order.
  std::int32_t hold_facing = -1;
  if (id_of(row) == condition_hold && !had && has_now) hold_facing = unit::make_hug_dir(u, user).second;

  if (result.added) {
    // Set for a renewed hold as well, unlike the hug below, which needs a first one.
    // hug_condition_t reads it after compute.
    if (id_of(row) == condition_hold) action.user->began_hold = true;
    if (condition_flags_51(row) & 0x10) {
      // 0 stands for none so far. If rows with ids 30 and then 12 are added, the lowest becomes 12
      // and the count 2; bad_condition_t picks its text and name from these.
      if (target.lowest_bad_condition == 0 || id_of(row) < target.lowest_bad_condition)
        target.lowest_bad_condition = id_of(row);
      ++target.bad_conditions;
    }
    if (auto* npc = as_npc(&u)) {
      if (id_of(row) == condition_doubled && !had && has_now) npc->get_ai().rest_phase = 0;
      if (id_of(row) == condition_same_side_call && side_class(u) == side_class(user) && !had && has_now)
        npc->get_ai().use_pending = true;
    }
  }
  if (order && !args.pre.empty()) push_log_line(*order, args.pre);
  if (order && result.added && !args.post.empty()) push_log_line(*order, args.post);

  // The unit's own direction is set before follow_holder() runs, and the order's copy is brought
  // in line afterwards. The hug suborder names the held unit first and the holder as the other.
  if (hold_facing >= 0) {
    user.dir = hold_facing;
    follow_holder(user, holder_moved_t{order, nullptr});
    if (order && order->user.direction != hold_facing) order->user.direction = hold_facing;
    if (order) {
      auto hug = std::make_unique<act::begin_hug_so>();
      hug->serial = u.serial;
      hug->other = user.serial;
      order->suborders.push_back(std::move(hug));
    }
  }
  condition_change_orders(action, args.record, target, row, result.added, replaced, args.message);
  if (result.added) target.flags[status_answered] = 1;
  return result;
}

// ---- the shared decision ----

bool condition_adder_t::takes_on(unit_status_t& target, const info::conditioninf_t& row, bool roll_only) {
  // The roll is handed over as a function, so no chance is drawn unless takes() asks for it.
  return takes(*user->unit, *target.unit, row, roll_only, [&] { return chance_roll_row(target, row); });
}

// Keeps the first answer for a unit, so is_hit() and compute() agree instead of rolling twice. The
// key is the serial alone and ignores the row, so an action may use this for one row per target
// only.
bool condition_adder_t::takes_memo(unit_status_t& target, const info::conditioninf_t& row) {
  const std::uint32_t key = target.unit->serial;
  if (const auto it = takes_memo_.find(key); it != takes_memo_.end()) return it->second;
  const bool answer = applicable(*user->unit, *target.unit, row) && takes_on(target, row, false);
  takes_memo_[key] = answer;
  return answer;
}

// Gives -1 when the id has no row.
std::int32_t condition_adder_t::chance_roll(unit_status_t& target, std::int32_t condition) {
  const info::conditioninf_t* row = data::find_condition_row(condition);
  return row ? chance_roll_row(target, *row) : -1;
}

// ---- condition_t ----

const info::conditioninf_t* condition_t::own_row() const {
  return data::find_condition_row(param_word(*record, 32));
}

std::int32_t condition_t::chance_roll_row(unit_status_t& target, const info::conditioninf_t& row) {
  return condition_chance_roll(*user->unit, *target.unit, row, param_real(*record, 52), param_real(*record, 56));
}

// A reflected condition counts as a hit if it would apply to the target, without a roll. The hit
// is needed for compute to go on and turn the condition back on the user.
bool condition_t::is_hit(unit_status_t& target) {
  return memo_hit(target, [&] {
    const info::conditioninf_t* row = own_row();
    if (!row || !target.unit) return false;
    if (is_reflectable(*row) && reflection_for(*this, target) != 0) return applicable(*user->unit, *target.unit, *row);
    return takes_memo(target, *row);
  });
}

bool condition_t::compute(act::subject_t& subject, unit_status_t& target) {
  return compute_condition(subject, target, subject.hits >= hit_hit, {});
}

void condition_t::announce_reflection(act::unit_t& subject, const unit_status_t& reflecting,
                                      const std::function<void()>& notify) {
  subject.reflected = true;
  if (reflecting.unit) logic::announce_reflection(*this, *reflecting.unit);
  if (notify) notify();
}

// Returns true only if a condition was really added, whether to the target or, after a reflection,
// to the user.
bool condition_t::compute_condition(act::unit_t& subject, unit_status_t& target, bool run,
                                    const std::function<void()>& notify) {
  if (!run || !target.unit || target.unit->hp() < 1.0 || untouchable(*target.unit)) return false;
  const info::conditioninf_t* row = own_row();
  if (!row) return false;
  if (is_reflectable(*row) && reflection_for(*this, target) != 0) {
    bool any = false;
    bool announced = false;
    // One condition may come back as several. Each is rolled against the user with takes_on(),
    // because the memo would repeat the first row's answer for the user's serial. The row at hand
    // is reused when its own id is listed.
    for (std::int32_t id : reflection_ids(*row)) {
      if (id == 0) continue;
      const info::conditioninf_t* reflected = id == id_of(*row) ? row : data::find_condition_row(id);
      if (!reflected || !applicable(*user->unit, *user->unit, *reflected) || !takes_on(*user, *reflected, true))
        continue;
      announce_reflection(subject, target, notify);
      announced = true;
      act::unit_t* record = order ? static_cast<act::unit_t*>(&order->user) : &subject;
      // add_rows() stands before the || so that it still runs once an earlier row has succeeded.
      any = add_rows(*record, *user, {reflected}) || any;
    }
    // The reflection is announced even if no returned condition takes hold on the user.
    if (!announced) announce_reflection(subject, target, notify);
    return any;
  }
  if (!takes_memo(target, *row)) return false;
  return add_rows(subject, target, {row});
}

bool condition_t::add_rows(act::unit_t& subject_record, unit_status_t& target,
                           const std::vector<const info::conditioninf_t*>& rows) {
  if (rows.empty()) return false;
  unit::unit_t& u = *target.unit;
  const info::skillinf_t* primary = use ? use->running_row() : nullptr;
  // Only the first row decides on the voice, so the cue is given at most once per call however
  // many rows follow.
  if ((needs_hit_test()) && (condition_flags_51(*rows.front()) & 0x01) &&
      !(primary && (row_field<std::uint8_t>(primary, 81) & 0x20)) && speaks(&subject_record) && order &&
      (order->voice_flags & 0x01))
    subject_record.voices.push_back(12);
  bool any = false;
  for (const info::conditioninf_t* row : rows) {
    const std::int32_t c = duration_class(u.type, *row, kind_3_dungeon(system));
    // The duration class picks the word at offset 36, 40 or 44; class 1 reads 40. The clamp keeps
    // other classes within these three slots.
    std::int32_t turns = param_word(*record, 36 + 4 * static_cast<std::size_t>(std::clamp(c, 0, 2)));
    // A marker must reach inflict() unchanged, so no random turns are added to it. Otherwise 3
    // turns with a k of 2.7 become 3 to 5, as the cast cuts k to 2. A k below 1, or one that is
    // not a number, adds nothing.
    if (turns != row_turns_marker) {
      const float k = param_real(*record, 60);
      if (k >= 1.0f) turns += Xorshift::uniform_int({0, static_cast<std::int32_t>(k)}, duration_stream());
    }
    // Passives of kind 111 that name this condition lengthen it by their second argument, added
    // once per entry whatever its count.
    std::int32_t extra = 0;
    for (const auto& [p, count] : user->unit->passive_entries(111))
      if (p && p->args[0] == id_of(*row)) extra += p->args[1];
    inflict_args_t args = args_for(&subject_record, target, row, turns, extra, true);
    args.level = param_word(*record, 48);
    // The text id is stored as a real. It must be finite before the cast, which is undefined for
    // infinities and NaN; 0 means no text.
    const float message_id = param_real(*record, 64);
    if (primary && std::isfinite(message_id) && static_cast<std::int32_t>(message_id) != 0) {
      text_args_t text(static_cast<std::int32_t>(message_id), 0);
      unit::colored_name(text, u);
      text.set_name(primary->id);
      args.pre = text.to_narrow();
    }
    any = inflict(*this, args).added || any;
    // The countdown is set on the acting NPC, not on the target, and does not depend on whether
    // the condition was added.
    if (id_of(*row) == condition_countdown)
      if (auto* npc = as_npc(user->unit.get())) npc->get_ai().countdown = data::config_t::instance().get_int(170, 12);
  }
  return any;
}

// ---- inflict_t ----

std::int32_t inflict_t::chance_roll_row(unit_status_t& target, const info::conditioninf_t&) {
  // Reads chances_, which must be filled from the passive entry being tried before takes_on() is
  // called; the target's side picks one of the three.
  return inflict_chance_roll(*target.unit, chances_[std::clamp(side_index(target.unit->type), 0, 2)]);
}

bool inflict_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (subject.hits < hit_hit || !target.unit || target.unit->hp() < 1.0 || untouchable(*target.unit) || by_proxy(*this))
    return false;
  std::map<const info::passiveinf_t*, std::int32_t> entries;
  if (carrier && use && use->item && use->item->master && (use->item->master->kind == 6 || use->item->master->kind == 7)) {
    // The weapon's own passives carry the conditions.
    const data::passive_map_t item_map = use->item->collect_passives(user->unit->data_id(), false);
    entries = passive_source_t{&item_map, nullptr}.entries(2);
  } else {
    entries = user->unit->passive_entries(2);
  }
  bool any = false;
  for (const auto& [p, count] : entries) {
    if (!p) continue;
    for (int i = 0; i < 3; ++i) chances_[i] = class_float(*p, i);
    const info::conditioninf_t* row = data::find_condition_row(p->args[0]);
    if (!row || !applicable(*user->unit, *target.unit, *row)) continue;
    // A reflectable condition is simply dropped here when the target reflects; unlike in
    // condition_t, it does not return to the user.
    if (is_reflectable(*row) && reflection_for(*this, target) != 0) continue;
    // The count is the number of tries, each with its own roll, so the memo is not used. With a
    // count of 3 and a success on the second try, the third is not made.
    for (std::int32_t n = 0; n < count; ++n) {
      if (!takes_on(target, *row, false)) continue;
      if (inflict(*this, args_for(&subject, target, row, row_turns_marker, p->args[1], true)).added) {
        any = true;
        break;
      }
    }
  }
  if (any && param_word(*record, 32) != 0) target.flags[status_changed] = 1;
  return any;
}

// Passives of kind 62 put conditions on the user itself before the targets are computed. The turns
// come from the row and no message is given. The answer is true in every case, so a failed roll
// does not hold up the action.
bool inflict_t::global_before_compute(status_list_t&) {
  unit::unit_t& u = *user->unit;
  if (!u.has_passive(62)) return true;
  for (const auto& [p, count] : u.passive_entries(62)) {
    if (!p) continue;
    const info::conditioninf_t* row = data::find_condition_row(p->args[0]);
    if (!row || !applicable(u, u, *row)) continue;
    for (int i = 0; i < 3; ++i) chances_[i] = class_float(*p, i);
    if (!takes_on(*user, *row, false)) continue;
    act::unit_t* record_of_user = order ? &order->user : nullptr;
    if (inflict(*this, args_for(record_of_user, *user, row, row_turns_marker, 0, false)).added)
      user->flags[status_changed] = 1;
  }
  return true;
}

// ---- greed_t ----

bool greed_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (subject.hits < hit_hit || !target.unit || target.unit->hp() < 1.0 || untouchable(*target.unit) || by_proxy(*this))
    return false;
  // Works only on targets that carry passive 78.
  if (!target.unit->has_passive(78)) return false;
  std::vector<const info::conditioninf_t*> candidates;
  for (std::size_t offset : {36u, 40u, 44u})
    if (const info::conditioninf_t* row = data::find_condition_row(param_word(*record, offset)))
      candidates.push_back(row);
  // Shuffles the candidates by swapping each with a random one at or before its place, so every
  // order is equally likely. The loop below stops at the first that is added, so a target gets at
  // most one.
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    const auto j = static_cast<std::size_t>(Xorshift::uniform_int({0, static_cast<std::int32_t>(i)}, duration_stream()));
    std::swap(candidates[i], candidates[j]);
  }
  for (const info::conditioninf_t* row : candidates) {
    if (inflict(*this, args_for(&subject, target, row, param_word(*record, 32), 0, true)).added) {
      target.flags[status_changed] = 1;
      return true;
    }
  }
  return false;
}

// ---- the passive after hooks ----

namespace {

// Each entry of the passive adds its condition (turns: its second int) to
// the unit of the status; when any was added its icons are shown again.
void self_conditions(condition_adder_t& action, unit_status_t& status, std::int32_t kind, const std::string& pre) {
  bool any = false;
  for (const auto& [p, count] : status.unit->passive_entries(kind)) {
    const info::conditioninf_t* row = p ? data::find_condition_row(p->args[0]) : nullptr;
    if (!row) continue;
    // The order's user record fits only the acting user's own status; other units get none.
    act::unit_t* record = action.order && &status == action.user ? &action.order->user : nullptr;
    inflict_args_t args = args_for(record, status, row, p->args[1], 0, true);
    args.pre = pre;
    any = inflict(action, args).added || any;
  }
  if (any) push_status_display(action.order, status);
}

}  // namespace

void bad_condition_t::global_after_compute(status_list_t& targets, std::int32_t) {
  std::vector<unit_status_t*> all{user};
  // The user goes first, since it can have gained bad conditions without being a target.
  all.insert(all.end(), targets.begin(), targets.end());
  for (unit_status_t* status : all) {
    if (!status || !status->unit || status->bad_conditions == 0 || !status->unit->has_passive(114)) continue;
    // The text is built before self_conditions() runs, because the conditions added there can
    // change the count and the lowest id.
    text_args_t text(status->bad_conditions == 1 ? 268 : 269, 0);
    unit::colored_name(text, *status->unit);
    text.set_name(status->lowest_bad_condition);
    self_conditions(*this, *status, 114, text.to_narrow());
  }
}

void hug_condition_t::global_after_compute(status_list_t&, std::int32_t) {
  if (!user->began_hold || !user->unit->has_passive(120)) return;
  self_conditions(*this, *user, 120, {});
}

// ---- copy_conditions_t ----

bool copy_conditions_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (subject.hits < hit_hit || !target.unit || target.unit->hp() < 1.0 || untouchable(*target.unit) || by_proxy(*this))
    return false;
  // A unit cannot copy from itself. This also keeps the list being read apart from the one being
  // changed.
  if (target.unit == user->unit) return false;
  unit::unit_t& from = *user->unit;
  unit::unit_t& to = *target.unit;
  const bool same_side = is_party(from) == is_party(to);
  std::vector<std::pair<const info::conditioninf_t*, double>> copyable;
  if (const data::condition_list_t* list = from.conditions())
    for (const auto& [kind, entry] : *list) {
      const info::conditioninf_t* row = entry.condition;
      // A row is taken once, with the remaining turns of its first entry.
      if (row && is_copyable(*row, same_side) &&
          std::none_of(copyable.begin(), copyable.end(), [row](const auto& c) { return c.first == row; }))
        copyable.emplace_back(row, entry.remaining);
    }
  for (const auto& [row, remaining] : copyable) {
    const bool had = to.find_condition(id_of(*row));
    const std::vector<std::int32_t> replaced = had ? std::vector<std::int32_t>{id_of(*row)} : std::vector<std::int32_t>{};
    // The remaining turns saturate into the counter (an endless one stays endless).
    const double turns = std::isnan(remaining) ? 0.0 : std::clamp(remaining, -2147483648.0, 2147483647.0);
    // Goes around inflict(), so its turn adjustment, bad condition count and hold handling do not
    // apply to copies. The clamp before it keeps the cast defined: an infinite remainder becomes
    // 2147483647, and NaN becomes 0.
    const bool added = to.insert_modifier(*row, static_cast<std::int32_t>(turns)).changed;
    if (added) condition_change_orders(*this, &subject, target, *row, true, replaced, true);
  }
  return true;
}

// ---- refresh_t ----

bool is_curable(const data::condition_entry_t& entry) { return entry.row && (entry.row->flags & 0x01) != 0; }

namespace {

bool has_curable(const unit::unit_t& u, std::int32_t id) {
  if (id != any_condition) return u.find_condition(id);
  const data::condition_list_t* list = u.conditions();
  return list && std::any_of(list->begin(), list->end(), [](const auto& e) { return is_curable(e.second); });
}

}  // namespace

void refresh_t::cure(unit_status_t& status, bool announce) {
  unit::unit_t& u = *status.unit;
  const std::int32_t id = param_word(*record, 32);
  std::vector<std::int32_t> removed;
  if (id == any_condition) {
    // The ids are gathered first because removing a condition changes the list being walked.
    std::vector<std::int32_t> ids;
    if (const data::condition_list_t* list = u.conditions())
      for (const auto& [kind, entry] : *list)
        if (is_curable(entry) && std::find(ids.begin(), ids.end(), entry.id) == ids.end()) ids.push_back(entry.id);
    for (std::int32_t c : ids) remove_condition_from(u, c, removed);
  } else {
    remove_condition_from(u, id, removed);
  }
  // Nothing removed means no target change and no icon display.
  if (removed.empty()) return;
  std::sort(removed.begin(), removed.end());
  if (order)
    push_target_change(*order, status, removed, {});
  else
    status.flags[status_changed] = 1;
  if (announce) push_status_display(order, status);
}

bool refresh_t::compute(act::subject_t& subject, unit_status_t& target) {
  // A nonzero word at 36 or 40 makes this a refresh over many units, which global_after_compute()
  // carries out instead; doing it here too would cure the targets twice.
  if (param_word(*record, 36) != 0 || param_word(*record, 40) != 0) return false;
  if (subject.hits < hit_hit || !target.unit || target.unit->hp() < 1.0 || untouchable(*target.unit))
    return false;
  cure(target, false);
  return true;
}

void refresh_t::global_after_compute(status_list_t& targets, std::int32_t) {
  const std::int32_t same = param_word(*record, 36);
  const std::int32_t other = param_word(*record, 40);
  if ((same == 0 && other == 0) || !system) return;
  const std::int32_t id = param_word(*record, 32);
  // Shared pointers are collected before any cure, so the units stay alive and the walk does not
  // depend on the system's own container.
  std::vector<std::shared_ptr<unit::unit_t>> units;
  for (const auto& [serial, object] : system->units)
    if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object)) units.push_back(std::move(u));
  for (const auto& u : units) {
    if (u->hp() < 1.0) continue;
    // An untouchable unit ends the walk: the units after it stay as they are.
    if (untouchable(*u)) break;
    if (!has_curable(*u, id)) continue;
    // Both words set means every side, so the comparison is skipped. With only the first set, a
    // party user reaches party units and a user outside the party reaches units outside it.
    if (!(same != 0 && other != 0)) {
      const bool same_side = is_party(*u) == is_party(*user->unit);
      if ((same_side ? same : other) == 0) continue;
    }
    // A unit that is already a target keeps its status, so its changes stay in one place. For
    // others, added_ owns the new status and the list holds a bare pointer, which stays valid as
    // added_ grows but not beyond the life of this action.
    auto found = std::find_if(targets.begin(), targets.end(),
                              [&](const unit_status_t* s) { return s && s->unit && s->unit->serial == u->serial; });
    unit_status_t* status = found != targets.end() ? *found : nullptr;
    if (!status) {
      added_.push_back(std::make_unique<unit_status_t>(u));
      status = added_.back().get();
      targets.push_back(status);
    }
    cure(*status, true);
  }
}

// ---- balloon_t ----

bool balloon_t::compute(act::subject_t&, unit_status_t& target) {
  // Shows the icons as they now stand; a nonzero word at 32 shows the user's as well.
  push_status_display(order, target);
  if (param_word(*record, 32) != 0) push_status_display(order, *user);
  return true;
}

// ---- the AI's checks ----

bool is_excluded_unit(const unit::unit_t& unit) {
  return (hostile_byte(unit) & 0x04) != 0 || (party_byte(unit) & 0x0C) != 0;
}

std::int32_t condition_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record) {
  const std::int32_t id = param_word(record, 32);
  // A candidate that cannot act or already has the condition gains nothing from it, so it is
  // usable but not counted.
  if (cannot_act(candidate) || candidate.find_condition(id)) return ai_usable;
  if (is_party(user) != is_party(candidate)) return ai_counted;
  const info::conditioninf_t* row = data::find_condition_row(id);
  // Immunity is looked up only for a candidate on the user's own side; an opponent has been
  // counted above whether immune or not. A missing row also ends up counted.
  if (row && resistance_of(candidate, *row, side_index(candidate.type)).immune) return ai_usable;
  return ai_counted;
}

std::int32_t refresh_ai_check(unit::unit_t&, unit::unit_t& candidate, const info::skillinf_t& record) {
  // Refreshes over many units are not counted for a single candidate.
  if (param_word(record, 36) != 0 || param_word(record, 40) != 0 || is_excluded_unit(candidate)) return ai_usable;
  return has_curable(candidate, param_word(record, 32)) ? ai_counted : ai_usable;
}

std::int32_t copy_conditions_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&) {
  const data::condition_list_t* list = user.conditions();
  if (!list) return ai_usable;
  const bool same_side = is_party(user) == is_party(candidate);
  for (const auto& [kind, entry] : *list) {
    // One copyable condition the candidate lacks is enough. Conditions it already has do not count
    // here, although compute() would try to insert them again.
    if (entry.condition && is_copyable(*entry.condition, same_side) && !candidate.find_condition(entry.id))
      return ai_counted;
  }
  return ai_usable;
}

}  // namespace ostrel::battle::logic
