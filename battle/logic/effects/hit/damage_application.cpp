/*
 * Puts a finished damage value on its victim and works through what follows from it. HP is written
 * first, then come log lines and voices, cures, the TP drain, the counter-attack and the HP drain,
 * and last the changes of a victim that is still alive. The steps share the damage_hit_t, the
 * victim's status and the order, and later ones read HP that earlier ones wrote. Chances are drawn
 * from streams owned by the dungeon, so moving a step or skipping a draw changes later results.
 */
#include "battle/logic/effects/hit/damage_application.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/btSystem.h"
#include "battle/logic/action.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/change_records.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/condition_terms.h"
#include "battle/logic/damage.h"
#include "battle/logic/effects/conditions/condition_actions.h"
#include "battle/logic/effects/hit/attack.h"
#include "battle/logic/effects/hit/damage_formula.h"
#include "battle/logic/hit_rolls.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/hug.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btText.h"
#include "data/effect_rows.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {


// A null unit counts as touchable, so a hit without a source still gets its lines.
bool untouchable(const unit::unit_t* u) { return u && (row_field<std::uint8_t>(u->data, 70) & 0x02) != 0; }
bool has_name(std::int32_t id) { return data::text_t::instance().find(1, id).size() != 0; }


// A damage line of the order at the hit's timing point.
void push_hit_line(act::action_t& order, const std::string& text, std::weak_ptr<void> link) {
  order.suborders.push_back(
      std::make_unique<act::show_log_t<4>>(basic_string_t(std::string_view(text)), std::move(link), 4));
}

std::string unit_line(std::int32_t id, const unit::unit_t& named, std::int64_t num) {
  text_args_t text(id, 0);
  unit::colored_name(text, named);
  // A negative number is shown as 0, and one too large for 32 bits as the largest that fits.
  text.set_num(static_cast<std::int32_t>(std::clamp<std::int64_t>(num, 0, std::numeric_limits<std::int32_t>::max())));
  text.set_col(L"[]");
  return text.to_narrow();
}

std::int64_t magnitude(double change) {
  const double c = std::trunc(change);
  // Written as a negated less-than so that NaN fails it as well as infinity; both give the 32-bit
  // maximum instead of an undefined conversion. Otherwise -12.7 gives 12.
  if (!(std::fabs(c) < 9.2e18)) return std::numeric_limits<std::int32_t>::max();
  return std::llabs(static_cast<std::int64_t>(c));
}

// Draws each group's chance up to its count on the cure stream; the first
// success cures the condition. Groups are keyed by condition id.
struct cure_group_t {
  double chance = 0.0;
  std::int32_t count = 0;
};
using cure_groups_t = std::map<std::int32_t, cure_group_t>;

cure_groups_t cure_groups(const unit::unit_t& u, std::int32_t kind, std::int32_t class_index, bool skip_charm) {
  cure_groups_t groups;
  for (const auto& [p, count] : u.passive_entries(kind)) {
    if (!p || (skip_charm && p->args[0] == unit::unit_t::condition_charmed)) continue;
    cure_group_t& g = groups[p->args[0]];
    // Entries for the same condition add up their counts, but the chance is that of the last entry
    // read. Counts 1 and 2 with chances 0.1 and 0.3, in that order, give three draws at 0.3.
    g.chance = class_float(*p, class_index);
    g.count += count;
  }
  return groups;
}

// Stops at the first success, so the number of draws taken from the stream varies: a count of 3
// that succeeds on the second try uses two.
bool cure_draws(const cure_group_t& group, Xorshift::xorshift_t<32>& stream) {
  for (std::int32_t n = 0; n < group.count; ++n)
    if (chance_succeeds(stream, group.chance)) return true;
  return false;
}

void cure_on_damage(const damage_hit_t& hit, const attack_block_t& block) {
  unit::unit_t& victim = *hit.victim->unit;
  const data::condition_list_t* list = victim.conditions();
  // A victim without conditions takes no draws at all, not even those for its holder further down.
  if (!list || list->empty()) return;
  const std::int32_t class_index = side_index(victim.type);
  auto& stream = dungeon().cure_rng(class_index);
  // Bit 0x10 of p2 keeps this hit from curing charm through passive 55.
  const cure_groups_t groups = cure_groups(victim, 55, class_index, (block.p2 & 0x10) != 0);
  // The ids are copied out first because remove_condition changes the list being walked. A
  // condition with several entries is kept once, so its group is drawn for only once.
  std::vector<std::int32_t> ids;
  for (const auto& [kind, entry] : *list)
    if (std::find(ids.begin(), ids.end(), entry.id) == ids.end()) ids.push_back(entry.id);
  std::vector<std::int32_t> removed;
  for (std::int32_t id : ids) {
    const auto group = groups.find(id);
    if (group == groups.end() || !cure_draws(group->second, stream)) continue;
    victim.remove_condition(id);
    removed.push_back(id);
  }
  // This condition goes without a draw, and also when the hit did no damage.
  if (victim.find_condition(unit::unit_t::condition_special)) {
    victim.remove_condition(unit::unit_t::condition_special);
    removed.push_back(unit::unit_t::condition_special);
  }
  if (!removed.empty()) {
    if (hit.record) hit.record->cured = true;
    // The change is reported in ascending order of id, whatever order the cures came in.
    std::sort(removed.begin(), removed.end());
    if (hit.action && hit.action->order) push_unit_change(*hit.action->order, victim, removed, {});
  }
  // A holder with passive 73 may let go of the victim.
  const auto holder = unit::lock_holder(victim.hug);
  if (!holder || !holder->has_passive(73)) return;
  // The chances are the holder's, but they are read for the victim's class. The groups' ids serve
  // just to keep the draws apart: the first success takes the hold condition off the holder, and
  // the rest are not drawn.
  for (const auto& [id, group] : cure_groups(*holder, 73, class_index, false)) {
    if (!cure_draws(group, stream)) continue;
    holder->remove_condition(condition_hold);
    if (hit.action && hit.action->order) push_unit_change(*hit.action->order, *holder, {condition_hold}, {});
    break;
  }
}

void tp_drain(const damage_hit_t& hit, action_t& action, const roll_use_t& use) {
  unit::unit_t& victim = *hit.victim->unit;
  if (!use.primary_class || use.proxy || hit.damage <= 0.0 || !is_player(victim)) return;
  // A reflected hit has the user as its victim, so this test stops it from draining the user's own
  // TP.
  if (&victim == action.user->unit.get() || victim.has_passive(142) || !hit.passives.has(53)) return;
  auto& stream = dungeon().drain_rng();
  const auto entries = hit.passives.entries(53);
  const std::int64_t sum =
      tp_drain_sum({entries.begin(), entries.end()}, [&](double chance) { return chance_succeeds(stream, chance); });
  if (sum <= 0) return;
  const std::int32_t old_tp = unit::player_status::tp();
  // Can fall below zero: 5 TP and a drain of 8 give -3. The voice test below therefore asks for 0
  // or less.
  const double new_tp = static_cast<double>(old_tp) - static_cast<double>(sum);
  set_value(new_tp, *hit.victim, 25);
  if (hit.record) record_change(*hit.record, *hit.victim, 25, new_tp, -static_cast<double>(sum), false, old_tp);
  if (!action.order) return;
  push_log_line(*action.order, unit_line(19, victim, sum));
  if (!speaks(hit.record)) return;
  // Voices mark a crossing, not a level. From 12 to 9 gives 33, from 9 to 7 gives nothing, and
  // from 12 to 0 gives 34 alone.
  if (new_tp <= 0.0 && old_tp > 0)
    hit.record->voices.push_back(34);
  else if ((new_tp <= 10.0 && old_tp > 10) || (new_tp <= 20.0 && old_tp > 20))
    hit.record->voices.push_back(33);
}

void hp_drain(const damage_hit_t& hit, action_t& action, const roll_use_t& use) {
  unit::unit_t& victim = *hit.victim->unit;
  unit::unit_t& attacker = *action.user->unit;
  // The counter-attack runs before this in apply_damage, so the attacker may have been felled by
  // now; it then regains nothing.
  if (!use.primary_class || use.proxy || attacker.hp() < 1.0 || untouchable(&victim) || hit.damage <= 0.0) return;
  if (&victim == &attacker || !hit.passives.has(19)) return;
  auto& stream = dungeon().drain_rng();
  // The discard follows the record's own special bit; the entries' key rule
  // follows the damage's special flag (also set by an item-based damage).
  if (!(action.record && (action.record->flags84 & 0x80u))) stream.discard(1);
  // Bit 0x04 of the hostile byte puts the victim in a third class of its own, ahead of the one its
  // type gives.
  const std::int32_t index = (hostile_byte(victim) & 0x04) ? 2 : side_index(victim.type);
  double drain = 0.0;
  for (const auto& [p, count] : hit.passives.entries(19)) {
    // An entry with a key other than 0 works only on special damage.
    if (!p || (p->args[0] != 0 && !hit.special)) continue;
    for (std::int32_t n = 0; n < count; ++n) {
      double x = class_float(*p, index);
      // The flag scales the chance by a percentage from the entry: a chance of 0.4 at 50 percent
      // becomes 0.2.
      if (hit.flag) x = p->args[2] * x / 100.0;
      // Each success adds its share of the damage, so two successes at 10 percent of 80 damage
      // give 16.
      if (chance_succeeds(stream, x)) drain += p->args[1] * hit.damage / 100.0;
    }
  }
  if (drain <= 0.0) return;
  // A drain that happens restores at least 1: 5 percent of 12 damage is 0.6, which floor would
  // make 0.
  drain = std::max(1.0, std::floor(drain));
  const double old_hp = attacker.hp();
  set_value(old_hp + drain, *action.user, 23);
  if (action.order) {
    // HP is read again after the write, so the record holds what the unit really has and not the
    // bare sum.
    record_hp_change(action.order->user, *action.user, drain, attacker.hp(), false, old_hp);
    push_log_line(*action.order, unit_line(26, attacker, static_cast<std::int64_t>(drain)));
  }
}

// ---- the counter-attack ----

struct counter_entry_t {
  std::int32_t skill = 0;
  std::int32_t category = 0;
  std::int32_t text = 0;
  bool message = false;
  bool kill = false;
  bool always = false;
};
counter_entry_t counter_entry_of(const info::passiveinf_t& p) {
  return {p.args[0], p.args[1], p.args[2], row_field<std::uint8_t>(&p, 28) != 0, row_field<std::uint8_t>(&p, 29) != 0,
          row_field<std::uint8_t>(&p, 30) != 0};
}

// The sides are swapped: the struck unit attacks and the action's user defends. HP is written here
// directly instead of through apply_damage, so a counter cannot be reflected, drained from or
// countered in turn.
void counter_damage_row(action_t& action, unit_status_t& victim, const info::skillinf_t& row,
                        const counter_entry_t& entry) {
  unit_status_t& user = *action.user;
  damage_input_t in;
  in.attacker = &victim;
  in.source = passive_source_t{nullptr, victim.unit.get()};
  in.defender = &user;
  in.hp = value_of_kind(user, user, 10, 0.0);
  in.record = &row;
  in.floor = floor_damage_of(action.system);
  const double value = damage_value(in).value;
  const double old_hp = in.hp;
  set_value(old_hp - value, user, 23);
  act::action_t* order = action.order;
  if (order) record_hp_change(order->user, user, -value, user.unit->hp(), false, old_hp);
  if (value > 0.0)
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(victim.unit.get())) npc->get_ai().hit_flags |= user.unit->type;
  if (entry.kill && user.unit->hp() < 1.0) user.felled_by = victim.unit;
  if (!order) return;
  // Reads the amount that record_hp_change has just stored, so this must come after that call.
  if (entry.message && order->user.hp) {
    const double c = std::trunc(order->user.hp->amount);
    const std::int32_t word = row_field<std::int32_t>(&row, 8);
    const bool named = word != 0 && ((static_cast<std::uint32_t>(word) >> 24) != 0x23) && has_name(entry.skill);
    if (named && c <= 0.0) {
      text_args_t text(219, 0);
      unit::colored_name(text, *user.unit);
      text.set_num(static_cast<std::int32_t>(std::min<std::int64_t>(magnitude(c), std::numeric_limits<std::int32_t>::max())));
      text.set_narrow(text_args_t::skill, data::text_t::instance().find(1, entry.skill).c_str(), text_args_t::skill_colour);
      push_log_line(*order, text.to_narrow());
    } else {
      push_log_line(*order, unit_line(c <= 0.0 ? 23 : 26, *user.unit, magnitude(c)));
    }
  }
  if (value > 0.0 && speaks(&order->user) && user.unit->hp() < 1.0) order->user.voices.push_back(16);
}

void counter_attack(const damage_hit_t& hit, action_t& action, const attack_block_t& block) {
  unit_status_t& victim = *hit.victim;
  unit::unit_t& user = *action.user->unit;
  // A row can be countered if bit 0x01 of p0 is set and bit 0x02 of p1 is clear. Attacks that come
  // through a carrier or a proxy are left unanswered.
  if (!(block.p0 & 0x01) || (block.p1 & 0x02) || action.carrier || (action.use && action.use->proxy)) return;
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&user); npc && npc->get_ai().spare_count > 0) return;
  act::action_t* order = action.order;
  // Each matching entry answers once; its count is not used for more answers.
  for (const auto& [p, count] : victim.unit->passive_entries(46)) {
    if (!p) continue;
    const counter_entry_t entry = counter_entry_of(*p);
    if (entry.category != 0 && entry.category != unit_category(user)) continue;
    if (!entry.always && hit.damage <= 0.0) continue;
    const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(entry.skill);
    if (!skill) continue;
    // Both lines are queued before the result is known, so that they stand ahead of the counter's
    // own lines, and they stay suppressed while their flags are true. The first names the
    // attacker, the second the countering victim.
    std::shared_ptr<bool> l1, l2;
    if (entry.text != 0 && order) {
      text_args_t first(entry.text, 0);
      unit::colored_name(first, user);
      l1 = push_held_line(*order, first.to_narrow());
      text_args_t second(entry.text, 0);
      unit::colored_name(second, *victim.unit);
      l2 = push_held_line(*order, second.to_narrow());
    }
    const auto rows = effect_rows_of(*skill);
    bool damaged = false;
    // Damage rows run before condition rows, whatever their order in the skill, so the conditions
    // meet an attacker whose HP is already reduced.
    for (const info::skillinf_t* row : rows) {
      if (!row || row->effect_type != 2) continue;
      counter_damage_row(action, victim, *row, entry);
      damaged = true;
    }
    if (damaged && l1) *l1 = false;
    bool added = false;
    bool marked = false;
    for (const info::skillinf_t* row : rows) {
      if (!row || row->effect_type != 4) continue;
      use_context_t use(row, 0, nullptr, 0);
      condition_t counter(order, victim, use, *row);
      act::unit_t& subject = order ? static_cast<act::unit_t&>(order->user) : *hit.record;
      // The call stands left of the or, so that a later row is still computed after an earlier one
      // has added something.
      added = counter.compute_condition(subject, *action.user, true,
                                        counter_notify_t{order, *victim.unit, entry.text, l1, l2, marked, {}}) ||
              added;
    }
    if (added) {
      // If the notifier queued the second line anew, that one is released; otherwise the first
      // line is.
      if (marked && l2)
        *l2 = false;
      else if (l1)
        *l1 = false;
    }
  }
}

// ---- what the victim becomes ----

double hp_ratio(const unit_status_t& victim) {
  // A maximum of 0 gives the ratio 0 instead of a division by zero.
  return victim.max_hp > 0.0 ? victim.unit->hp() / victim.max_hp : 0.0;
}

void transformation(unit_status_t& victim) {
  const double q = hp_ratio(victim);
  for (const auto& [p, count] : victim.unit->passive_entries(81)) {
    // Fires at or below the entry's value: with 0.3, a victim at 25 of 100 HP qualifies and one at
    // 35 does not. An entry whose unit row is not found gives way to the next.
    if (!p || p->value < q) continue;
    victim.transform_to = data::find_unit_row(p->args[0]);
    if (victim.transform_to) return;
  }
}

void split(unit_status_t& victim) {
  const double q = hp_ratio(victim);
  for (const auto& [p, count] : victim.unit->passive_entries(49)) {
    // Unlike the transformation, a ratio equal to the value does not fire. As the ratio is not
    // negative, this also keeps the divisor of the weight above zero.
    if (!p || !(p->value > q)) continue;
    const info::unitinf_t* row = data::find_unit_row(p->args[0]);
    if (!row) continue;
    if (!victim.split) victim.split = std::make_unique<unit_status_t::spawn_list_t>();
    victim.split->rows.push_back(row);
    victim.split->rows.push_back(row);
    // The share of the threshold that is left: a ratio of 0.2 under a value of 0.5 gives 0.4.
    victim.split->weight = q / p->value;
    victim.split->entry = p;
    return;
  }
}

void triggers(unit_status_t& victim, unit::npc_unit_t& npc) {
  const std::int32_t g = npc.get_ai().hits_taken;
  auto& stream = dungeon().trigger_rng();
  for (const auto& [p, count] : victim.unit->passive_entries(48)) {
    if (!p) continue;
    const std::int32_t t = row_field<std::int32_t>(p, 28);
    if (g < t) continue;
    const double f1 = p->value, f2 = p->factor, f3 = row_field<float>(p, 40);
    double chance = f2;
    if (f2 != f3) {
      // The chance runs in a line from f2 at t hits to f3 at f1 hits. With t = 2, f1 = 6, f2 = 0.1
      // and f3 = 0.5, 4 hits give a span of 0.5 and a chance of 0.3. When f1 equals t the span is
      // 1, which avoids a division by zero.
      const double span = f1 == t ? 1.0 : (g - t) / (f1 - t);
      chance = f2 + (f3 - f2) * span;
    }
    if (!chance_succeeds(stream, chance)) continue;
    // The loop does not stop at a success, so several entries can add their rows to the one list.
    if (!victim.triggered) victim.triggered = std::make_unique<unit_status_t::spawn_list_t>();
    victim.triggered->weight = 1.0;
    for (std::int32_t id : p->args)
      if (const info::unitinf_t* row = data::find_unit_row(id)) victim.triggered->rows.push_back(row);
  }
  // The count starts over only when there is something to spawn; after failed draws it is kept and
  // goes on growing with later hits.
  if (victim.triggered && !victim.triggered->rows.empty()) npc.get_ai().hits_taken = 0;
}

}  // namespace

// Runs the cures without an attack. The hit has no record and no action, so nothing is noted or
// queued, and the caller learns of a cure from the changed number of conditions.
bool cure_struck_unit(unit::unit_t& victim) {
  const data::condition_list_t* list = victim.conditions();
  const std::size_t before = list ? list->size() : 0;
  // The unit must already be owned by a shared pointer, or shared_from_this throws.
  unit_status_t status(std::static_pointer_cast<unit::unit_t>(victim.shared_from_this()));
  damage_hit_t hit;
  hit.victim = &status;
  cure_on_damage(hit, attack_block_t{});
  list = victim.conditions();
  return (list ? list->size() : 0) != before;
}

// A unit without a data row counts as not protected.
bool is_protected(const unit::unit_t& u) { return u.data && (u.data->flags69 & 0x40u) != 0; }

std::int64_t tp_drain_sum(const std::vector<std::pair<const info::passiveinf_t*, std::int32_t>>& entries,
                          const std::function<bool(double chance)>& draw) {
  std::int64_t sum = 0;
  for (const auto& [p, count] : entries) {
    if (!p) continue;
    // Draws once for each count and adds args[0] for each success: a count of 2 with 5 points
    // gives 0, 5 or 10.
    for (std::int32_t n = 0; n < count; ++n)
      if (draw(p->value)) sum += p->args[0];
  }
  return sum;
}

// Returns null for an empty text, so callers must test the pointer before they clear the flag to
// release the line.
std::shared_ptr<bool> push_held_line(act::action_t& order, const std::string& text) {
  if (text.empty()) return nullptr;
  auto flag = std::make_shared<bool>(true);
  push_log_line(order, text);
  // Relies on push_log_line having just appended the line, which makes it the last suborder;
  // nothing may be queued in between.
  if (auto* line = dynamic_cast<act::show_log_t<0>*>(order.suborders.back().get())) line->suppress = flag;
  return flag;
}

void counter_notify_t::operator()() const {
  // Acts only while both lines exist and are still held back; once either is released, a further
  // call does nothing.
  if (!first || !second || !*first || !*second || !order) return;
  second.reset();
  text_args_t again(text, 0);
  unit::colored_name(again, unit);
  // Queues the second line again at the present end of the order, so that it follows what was
  // added since the first try. The caller then releases this new one.
  second = push_held_line(*order, again.to_narrow());
  if (second && listener) listener();
  done = true;
}

// Works from hit.hp and not from the unit's own HP, so the caller must pass the capped value. 100
// HP and 30 damage leave 70.
bool apply_damage(const damage_hit_t& hit) {
  unit_status_t& victim = *hit.victim;
  unit::unit_t& u = *victim.unit;
  const double d = hit.damage;
  victim.damage_taken += d;
  double r = hit.hp - d;
  bool kept_alive = false;
  if (is_protected(u) && r < 1.0) {
    // A protected unit that would fell itself keeps its HP: the hit is marked on the record and
    // ends here, without lines, cures or counters.
    if (hit.source == &u) {
      if (hit.record) hit.record->doa = 1;
      return true;
    }
    r = 1.0;
    kept_alive = true;
    if (u.system) {
      if (!u.system->hit_queue) u.system->hit_queue = std::make_unique<std::deque<std::int32_t>>();
      u.system->hit_queue->push_back(static_cast<std::int32_t>(u.serial));
    }
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u)) {
      // The count is one more than that of an NPC source, and 1 for any other source. The lower
      // nonzero count wins: a source at 2 asks for 3, which replaces 5 but not 2. The limit check
      // keeps the addition from overflowing.
      std::int32_t wanted = 1;
      if (const auto* source = dynamic_cast<const unit::npc_unit_t*>(hit.source)) {
        const std::int32_t before = const_cast<unit::npc_unit_t*>(source)->get_ai().spare_count;
        wanted = before < std::numeric_limits<std::int32_t>::max() ? before + 1 : 1;
      }
      std::int32_t& spare = npc->get_ai().spare_count;
      if (spare == 0 || wanted < spare) spare = wanted;
    }
  }
  // Must come before the steps below, since voices, drains and the last block ask the unit for its
  // HP after the hit.
  set_value(r, victim, 23);
  if (hit.record) record_hp_change(*hit.record, victim, -d, r, kept_alive, hit.hp);
  // A hit without an action changes HP and the record, and nothing more.
  if (!hit.action) return true;
  action_t& action = *hit.action;
  act::action_t* order = action.order;

  auto* npc = dynamic_cast<unit::npc_unit_t*>(&u);
  if (d > 0.0 && npc && hit.source) npc->get_ai().hit_flags |= hit.source->type;
  if (hit.reflected && hit.source) announce_reflection(action, *hit.source);

  // No lines appear when both sides are untouchable; one touchable side is enough to show them.
  if (order && hit.record && hit.record->hp && !(untouchable(&u) && untouchable(hit.source))) {
    const double c = std::trunc(hit.record->hp->amount);
    std::vector<std::string> lines;
    if (hit.decisive) {
      lines.push_back(unit_line(21, u, magnitude(c)));
    } else if (hit.critical) {
      lines.push_back(unit_line(22, u, magnitude(c)));
    }
    lines.push_back(unit_line(c < 1.0 ? 23 : 26, u, magnitude(c)));
    // Only the last line, the plain one with the amount, is tied to the HP record; a decisive or
    // critical line ahead of it has no link.
    for (std::size_t i = 0; i < lines.size(); ++i)
      push_hit_line(*order, lines[i], i + 1 == lines.size() ? std::weak_ptr<void>(hit.record->hp) : std::weak_ptr<void>());
  }
  if (order)
    for (const std::string& line : victim.pending_lines) push_hit_line(*order, line, {});
  // Cleared even when there is no order to take them, or they would show up with the next hit on
  // this status.
  victim.pending_lines.clear();

  const info::skillinf_t* primary = action.use ? action.use->running_row() : nullptr;
  const bool no_cue = primary && (row_field<std::uint8_t>(primary, 81) & 0x20);
  if (d > 0.0 && speaks(hit.record) && !no_cue) {
    victim.flags[status_answered] = 1;
    if (order && (order->voice_flags & 0x01)) hit.record->voices.push_back(12);
    if (u.hp() >= 1.0) {
      if (crosses_low_hp(hit.hp, r, victim.max_hp)) hit.record->voices.push_back(15);
    } else {
      const bool source_friendly = hit.source && is_party(*hit.source);
      // A felled unit gives 17 if it and the source stand on different sides, 16 if on the same. A
      // missing source counts as outside the party.
      hit.record->voices.push_back(is_party(u) != source_friendly ? 17 : 16);
    }
  }

  const attack_block_t block = attack_block_of(*action.record);
  // Runs for a hit without damage too, unlike the drains.
  cure_on_damage(hit, block);
  const roll_use_t use = roll_use_of(action);
  // A pile-up neither drains nor is countered, as its damage comes from several units and not from
  // the user alone.
  if (!(block.p1 & 0x10)) {
    tp_drain(hit, action, use);
    if (!hit.reflected) counter_attack(hit, action, block);
    hp_drain(hit, action, use);
  }
  // Needs a victim that lost HP and still lives; a felled unit neither transforms, splits nor
  // triggers.
  if (d > 0.0 && u.hp() >= 1.0) {
    if (u.has_passive(81)) transformation(victim);
    // Splitting is further limited to rows with bit 0x01 of p0, and is barred by bit 0x04 of the
    // hostile byte or bits 0x0C of the party byte.
    if ((block.p0 & 0x01) && u.has_passive(49) && !(hostile_byte(u) & 0x04) && !(party_byte(u) & 0x0C)) split(victim);
    if (is_party(*action.user->unit) && npc && u.has_passive(48)) triggers(victim, *npc);
  }
  return true;
}

}  // namespace ostrel::battle::logic
