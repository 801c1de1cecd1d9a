/*
 * Moves items or money from one unit to another, between enemies and the party. Both effects test
 * thief and victim in is_hit, repeat that test in compute, take from the victim's side and pass
 * the result to a common giving step, hand_over or give_money. The party's goods are the shared
 * belongings and a purse kept in a saved variable; an enemy has carried items and a stock. Theft
 * draws come mostly from one engine in the dungeon record, so the order and number of draws affect
 * later results. The AI's checks use the same tests without acting.
 */
#include "battle/logic/effects/belongings/theft_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/dropped.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/random_draws.h"
#include "data/text_args.h"
#include "data/unit_params.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t gold_kind = 0x21000060;
// Weight of a worn piece whatever its kind, level with the highest value theft_weight gives.
constexpr std::int32_t worn_weight = 20;
constexpr std::int32_t max_int = std::numeric_limits<std::int32_t>::max();
// Index of the purse among the saved variables; has_money wants at least 4 of them so that index 3
// exists.
constexpr unsigned purse_variable = 3;

// The kinds an enemy's new goods are drawn from, equally likely.
constexpr std::int32_t goods_kinds[13] = {0x21000020, 0x21000021, 0x21000022, 0x21000023, 0x21000024,
                                          0x21000030, 0x21000030, 0x21000040, 0x21000060, 0x21000061,
                                          0x21000061, 0x21000062, 0x21000062};

data::item_list_t& belongings() { return data::game_sections().items.get_for_update(); }
Xorshift::xorshift_t<32>& theft_engine() { return dungeon().theft_rng(); }

// An item without a master row has kind 0, which no theft weight or gold test matches.
std::int32_t kind_of(const data::item_t& item) { return item.master ? item.master->alias_id : 0; }
// Bit 1 of row byte 0x48 limits a thief to gold.
bool gold_thief(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 0x48) & 0x02u) != 0; }
// A sealed piece is protected only while worn; in the bag it can be stolen.
bool cursed_worn(const data::item_t& item) { return item.single() && item.sealed() && item.holder != 0; }
bool qualifies(const data::item_t& item, bool gold) { return item.master && (!gold || kind_of(item) == gold_kind); }

unit::enemy_unit_t* as_enemy(unit::unit_t* u) { return dynamic_cast<unit::enemy_unit_t*>(u); }

void keep_fleeing(unit::unit_t& thief) {
  // Raises the count to 10 but never shortens it: 4 becomes 10, and 15 stays.
  if (ai_t* ai = ai_memory(thief)) ai->flee_turns = std::max(ai->flee_turns, 10);
}

void log_item(act::action_t* order, std::int32_t id, const data::item_t& item) {
  if (!order) return;
  text_args_t text(id, 0);
  text.set_item(item);
  push_show_log_at(*order, text.to_narrow(), 4);
}

// An item of the inventory identified when its id is marked known in the
// run's record.
void follow_known_kinds(data::item_t& item) {
  const data::identification_map_t& known = dungeon().identification.get();
  const auto it = known.find(item.id);
  // Only the value 2 marks a kind as known. The function never takes an identification away.
  if (it != known.end() && it->second == 2) item.set_identified(true);
}

// Theft test S.
bool may_rob(unit::unit_t& thief, const unit::unit_t& candidate) {
  // These refusals hold for thieves of both sides; the player itself never robs.
  if (is_unaffected(candidate) || is_player(thief) || has_party_bit_1(candidate)) return false;
  if (unit::enemy_unit_t* enemy = as_enemy(&thief)) {
    // An enemy that already carries something does not rob again, unless bit 1 of its hostile byte
    // is set.
    const bool carrying = enemy->any_carried([](const data::item_t& item) { return item.id != 0; });
    return (hostile_byte(thief) & 0x02u) != 0 || !carrying;
  }
  if (!is_party(thief)) return false;
  const data::item_list_t& list = data::game_sections().items.get();
  // A friendly thief needs a free entry in the belongings, even if the loot might fit onto a
  // stack.
  return list.items.size() < list.limit;
}

// Loot test L.
bool has_loot(unit::unit_t& candidate, const unit::unit_t& thief) {
  const bool gold = gold_thief(thief);
  if (unit::enemy_unit_t* enemy = as_enemy(&candidate)) {
    const ai_t* ai = ai_memory(candidate);
    if (!gold || (ai && ai->robbed))
      return enemy->any_carried([gold](const data::item_t& item) { return qualifies(item, gold); });
    return true;
  }
  if (!is_party(candidate)) return false;
  const auto& items = data::game_sections().items.get().items;
  // Uses the same exclusion of sealed worn pieces as steal_from_party, so a bag holding nothing
  // else gives no hit.
  return std::any_of(items.begin(), items.end(),
                     [gold](const data::item_t& item) { return qualifies(item, gold) && !cursed_worn(item); });
}

// A shuffle of the candidates (from the second), then a draw by weight from
// the same engine; a walk that runs off the end takes the last one, and an
// empty list gives none.
template <class T>
T* shuffled_weighted_pick(Xorshift::xorshift_t<32>& engine, std::vector<Xorshift::weighted_entry_t<T*>>& list) {
  if (list.empty()) return nullptr;
  shuffle_from_second(engine, std::span(list));
  // Weights 3, 6 and 1 add up to 10. A draw of 0.5 leaves 5; the first entry's 3 is not above it,
  // so 2 remains, and the second entry's 6 is above 2 and wins.
  double total = 0.0;
  for (const auto& e : list) total += e.weight;
  double rest = engine.canonical() * total;
  for (const auto& e : list) {
    // The comparison is strict, so an entry of weight 0 cannot be chosen by the walk.
    if (e.weight > rest) return e.value;
    rest -= e.weight;
  }
  return list.back().value;
}

// The record's step value (p0 mode, p1 fixed amount, f0 factor) at a level.
data::step_value_t step_of(const info::skillinf_t& record) {
  data::step_value_t step;
  step.mode = record_param(record, 0);
  step.fixed_value = record_param(record, 1);
  step.factor = record_real(record, 0);
  return step;
}

unit::stock_effect_t stock_effect_of(const info::skillinf_t& record) {
  return {unit::enemy_unit_t::stock_effect_type, step_of(record)};
}

// A negative saved value reads as an empty purse.
std::int32_t party_purse() { return std::max(0, data::ivalue(purse_variable)); }
std::int32_t purse_cap() { return data::config_t::instance().get_int(9, 99999999); }

// What the user may still take into its purse.
std::int32_t room_of(unit::unit_t& u) {
  if (is_party(u)) return std::max(0, purse_cap() - party_purse());
  if (unit::enemy_unit_t* enemy = as_enemy(&u))
    return enemy->race_data().has_stock ? max_int - enemy->stock_of(nullptr) : max_int;
  return max_int;
}

// Money test T.
bool may_take_money(unit::unit_t& user, const unit::unit_t& candidate) {
  if (is_unaffected(candidate) || is_player(user) || has_party_bit_1(candidate) || room_of(user) < 1) return false;
  if (unit::enemy_unit_t* enemy = as_enemy(&user))
    if (enemy->race_data().has_stock && enemy->stock_of(nullptr) > 0) return false;
  return true;
}

// Purse test M.
bool has_money(unit::unit_t& candidate, const info::skillinf_t& record) {
  // The step value at the victim's level must reach at least 1, otherwise the use could not take
  // anything.
  if (data::step_value(step_of(record), candidate.level()) < 1) return false;
  if (is_party(candidate)) return data::ivalue_section().size() >= 4 && party_purse() > 0;
  if (unit::enemy_unit_t* enemy = as_enemy(&candidate)) {
    const unit::stock_effect_t effect = stock_effect_of(record);
    return enemy->stock_of(&effect) > 0;
  }
  return false;
}

// New goods for an enemy robbed of nothing: a kind drawn from the list, then
// one of the floor's drops of that kind.
const info::unitinf_t* draw_new_goods(system_t& world) {
  Xorshift::xorshift_t<32>& engine = theft_engine();
  // Kinds listed twice come up twice as often: 0x21000061 fills 2 of the 13 places, 0x21000040
  // only 1.
  const std::int32_t kind = goods_kinds[Xorshift::uniform_index32(engine, 13)];
  const std::int32_t difficulty = world.difficulty ? row_field<std::int32_t>(world.difficulty, 0) : 0;
  const info::weighted_ids_t drops =
      info::item_candidates(static_cast<std::int32_t>(world.current_floor.level), difficulty);
  std::vector<Xorshift::weighted_entry_t<const info::unitinf_t*>> list;
  for (const auto& e : drops.entries) {
    const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(e.value);
    // The drop keeps its own weight, so filtering by kind leaves the odds among the remaining rows
    // as they were. If none match, the pick below returns null and no goods come from here.
    if (row && row->alias_id == kind) list.push_back({e.weight, row});
  }
  return shuffled_weighted_pick(engine, list);
}

}  // namespace

// How readily an unworn item of a kind is stolen. Kinds that are not listed give 0, and
// steal_from_party then leaves them out of the draw.
std::int32_t theft_weight(std::int32_t kind) {
  switch (kind) {
    case 0x21000020:
    case 0x21000021:
    case 0x21000022:
    case 0x21000023:
    case 0x21000024:
    case 0x21000050:
      return 3;
    case 0x21000030:
      return 6;
    case 0x21000040:
    case 0x21000061:
    case 0x21000063:
      return 10;
    case 0x21000060:
      return 20;
    case 0x21000062:
      return 1;
    default:
      return 0;
  }
}

// ---- steal_t ----

bool steal_t::is_hit(unit_status_t& target) {
  // may_rob stands outside the memo and is tested afresh on each call; only the search for loot
  // goes through it.
  if (!target.unit || !may_rob(*user->unit, *target.unit)) return false;
  return memo_hit(target, [&] { return has_loot(*target.unit, *user->unit); });
}

bool steal_t::compute(act::subject_t& subject, unit_status_t& target) {
  // is_hit also guarantees that the target has a unit, which the lines below rely on.
  if (subject.hits < hit_hit || !is_hit(target)) return false;
  if (is_party(*target.unit)) return steal_from_party(target);
  if (unit::enemy_unit_t* victim = as_enemy(target.unit.get())) return steal_from_enemy(target, *victim);
  return false;
}

bool steal_t::hand_over(unit_status_t& target, data::item_t item, std::int32_t text) {
  unit::unit_t& thief = *user->unit;
  if (unit::enemy_unit_t* enemy = as_enemy(&thief)) {
    // An enemy carries the goods itself and starts to flee; the text id passed in is used only on
    // this path.
    enemy->carry(item);
    target.flags[status_stolen_from] = 1;
    log_item(order, text, item);
    keep_fleeing(thief);
    return true;
  }
  if (!is_party(thief)) return false;
  data::item_list_t& list = belongings();
  // Works on the by-value copy before it joins the belongings, so a kind already known in this run
  // arrives identified.
  follow_known_kinds(item);
  if (list.can_add(item) != data::kItemAllowed) return false;
  list.add(item);
  // Set only once the goods have changed hands.
  target.flags[status_stolen_from] = 1;
  log_item(order, 195, item);
  return true;
}

bool steal_t::steal_from_party(unit_status_t& target) {
  unit::unit_t& victim = *target.unit;
  // Passive 12 protects the belongings here too, and is tested before any draw is made.
  if (victim.has_passive(12)) {
    log_unit_line(order, 225, victim);
    return false;
  }
  const bool gold = gold_thief(*user->unit);
  data::item_list_t& list = belongings();
  // The candidates point into the list, so it must not change until the picked item has been
  // copied.
  std::vector<Xorshift::weighted_entry_t<data::item_t*>> candidates;
  for (data::item_t& item : list.items) {
    if (cursed_worn(item) || !item.master) continue;
    if (gold) {
      // All gold stacks weigh the same for a gold thief, whatever their size.
      if (kind_of(item) == gold_kind) candidates.push_back({1.0, &item});
    } else if (item.single() && item.holder != 0) {
      // With one worn piece (20), one item of weight 10 and one of weight 6, the worn piece is
      // drawn in 20 of 36 cases.
      candidates.push_back({static_cast<double>(worn_weight), &item});
    } else if (const std::int32_t w = theft_weight(kind_of(item)); w > 0) {
      candidates.push_back({static_cast<double>(w), &item});
    }
  }
  data::item_t* picked = shuffled_weighted_pick(theft_engine(), candidates);
  if (!picked) {
    log_unit_line(order, 225, victim);
    return false;
  }
  // Copied before the list changes, because the erase below makes the pointer unusable.
  data::item_t stolen = *picked;
  if (!picked->single() && picked->count > 1) {
    // Only one piece of a stack is stolen: of 5, 4 stay and the copy becomes a stack of 1.
    picked->set_count(picked->count - 1);
    stolen.set_count(1);
  } else {
    // Taken off before it is erased; the copy then loses its holder, so the thief does not receive
    // a piece marked as worn.
    list.unequip(*picked);
    list.erase(*picked, true);
    if (stolen.single()) stolen.holder = 0;
  }
  if (!hand_over(target, stolen, 111)) return false;
  if (is_player(victim)) {
    // The lost piece may have been what kept the player in contact.
    if (update_contact_state(victim) && order) {
      auto aura = std::make_unique<act::change_aura_so>();
      aura->serial = victim.serial;
      aura->aura = 2;
      aura->aura_value = victim.passive_rate_119();
      aura->aura_flag = victim.get_log().contact_state > 0;
      order->suborders.push_back(std::move(aura));
    }
  }
  return true;
}

bool steal_t::steal_from_enemy(unit_status_t& target, unit::enemy_unit_t& victim) {
  const bool gold = gold_thief(*user->unit);
  // Carried goods come first. An id of 0 means none qualified, and the two steps below then try to
  // find a substitute.
  data::item_t goods = victim.take_carried_if([gold](const data::item_t& item) { return qualifies(item, gold); });
  system_t* world = victim.system;
  // The chance is the last condition, so the theft engine is drawn from only when the victim had
  // nothing, the thief is no gold thief and a world exists.
  if (goods.id == 0 && !gold && world &&
      data::chance_below(theft_engine(), data::config_t::instance().get_double(90, 0.1)))
    if (const info::unitinf_t* row = draw_new_goods(*world)) {
      goods = data::item_t(row, 0);
      // A stack starts with its row's initial size, raised to 1 if that is lower.
      if (!goods.single()) goods.set_count(std::max(1, row->initial_stack));
    }
  if (goods.id == 0 && world) {
    // The last source draws from the world's item engine, not the theft engine, and accepts only
    // rows of kinds 6 to 11.
    const std::int32_t id = data::config_weighted_pick(world->item_random, false);
    const info::unitinf_t* row = id != 0 ? fld_t<info::unitinf_t>::instance().find(id) : nullptr;
    if (row && row->kind >= 6 && row->kind <= 11) goods = data::item_t(row, 0);
  }
  if (goods.id == 0) return false;
  // Set before the goods are handed over; has_loot reads it when a gold thief comes to this victim
  // again.
  if (ai_t* ai = ai_memory(victim)) ai->robbed = true;
  return hand_over(target, goods, 195);
}

// ---- take_t ----

bool take_t::is_hit(unit_status_t& target) {
  // As with stealing, the conditions on both units are checked on each call and only the money
  // test goes through the memo.
  if (!target.unit || !may_take_money(*user->unit, *target.unit)) return false;
  return memo_hit(target, [&] { return has_money(*target.unit, *record); });
}

bool take_t::give_money(unit_status_t& target, std::int32_t amount) {
  if (amount <= 0) return false;
  unit::unit_t& taker = *user->unit;
  if (unit::enemy_unit_t* enemy = as_enemy(&taker)) {
    // The stock reports how much it accepted; flag, log and fleeing follow that amount, not the
    // one offered.
    if (const std::int32_t added = enemy->add_stock(amount); added > 0) {
      target.flags[status_taken_from] = 1;
      log_unit_amount(order, 273, taker, added);
      keep_fleeing(taker);
    }
    return true;
  }
  if (!is_party(taker)) return false;
  const std::int32_t before = party_purse();
  const std::int32_t after =
      static_cast<std::int32_t>(std::min<std::int64_t>(purse_cap(), static_cast<std::int64_t>(before) + amount));
  if (after > before) {
    data::set_ivalue(purse_variable, after);
    target.flags[status_taken_from] = 1;
    log_unit_amount(order, 272, taker, after - before);
  }
  return true;
}

bool take_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (subject.hits < hit_hit || !is_hit(target)) return false;
  unit::unit_t& victim = *target.unit;
  if (is_party(victim)) {
    const std::int32_t purse = party_purse();
    // Never more than the purse holds: a step value of 500 against 320 takes 320. An empty purse
    // gives 0, which give_money refuses.
    const std::int32_t amount = std::min(data::step_value(step_of(*record), victim.level()), purse);
    // The passive is tested first, so no money is given to the taker when it protects the victim.
    if (victim.has_passive(12) || !give_money(target, amount)) {
      log_unit_line(order, 274, victim);
      return false;
    }
    data::set_ivalue(purse_variable, purse - amount);
    return true;
  }
  if (unit::enemy_unit_t* enemy = as_enemy(&victim)) {
    const unit::stock_effect_t effect = stock_effect_of(*record);
    // The room of the taker is passed along as the limit, so the victim's stock is asked for no
    // more than the taker can hold.
    const std::int32_t taken = enemy->use_stock(effect, room_of(*user->unit));
    if (give_money(target, taken)) return true;
    log_unit_line(order, 274, victim);
  }
  return false;
}

// ---- the AI's checks ----

std::int32_t steal_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&, std::int32_t first) {
  if (may_rob(user, candidate) && has_loot(candidate, user)) return ai_counted;
  // With no theft possible the choice is spoiled, except for a user with bit 1 of its hostile byte
  // when first is 1.
  return (hostile_byte(user) & 0x02u) && first == 1 ? ai_usable : ai_spoiled;
}

std::int32_t take_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record) {
  // The same two tests as take_t::is_hit, but without the memo, as no target status exists here.
  return may_take_money(user, candidate) && has_money(candidate, record) ? ai_counted : ai_spoiled;
}

}  // namespace ostrel::battle::logic
