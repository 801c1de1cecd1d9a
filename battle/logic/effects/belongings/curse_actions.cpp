/*
 * Applies the battle effects that lay and lift curses, appraise items, move the run's vital
 * bonuses and take over passive entries. In the classes with a hit test, is_hit checks its guards
 * and then goes through memo_hit; compute changes the data and adds log lines to the order. For
 * curses and appraisal, an unset f0 (NaN) treats the whole set, while a set f0 is the chance for
 * one item, drawn at random before the hit is tested. decurse_t skips hit tests and targets and
 * works on the user alone. The AI checks at the end only read state.
 */
#include "battle/logic/effects/belongings/curse_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/object.h"
#include "battle/unit/unit.h"
#include "data/btText.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/random_draws.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// Marks a parameter that is not set. It is not zero, so a plain test against 0 lets it through;
// append_vital_t therefore tests for both before adding p0.
constexpr std::int32_t none_param = static_cast<std::int32_t>(0x80000000u);
// The dungeon record's stream word that picks one candidate of a list (a
// word no other rule reads).
constexpr int pick_stream = 24;
// Used for the HP bonus, which is clamped as a double. The TP clamp repeats the number as an
// integer literal, so a new limit has to be set in both places.
constexpr double bonus_limit = 99999.0;

data::item_list_t& belongings() { return data::game_sections().items.get_for_update(); }

bool is_cursed(const data::item_t& item) { return item.single() && item.sealed(); }
bool worn_by(const data::item_t& item, const unit::unit_t& u) { return item.single() && item.holder == u.data_id(); }
// Only the kSealed bit changes and the other flags stay, so repeating the call with the same value
// does no harm.
void set_cursed(data::item_t& item, bool on) {
  item.flags = on ? item.flags | data::item_t::kSealed : item.flags & ~data::item_t::kSealed;
}

// n must not be 0, since the result indexes a candidate list directly; both callers return on an
// empty list first. Each call draws from the dungeon's stream.
std::uint32_t pick_index(std::size_t n) {
  return Xorshift::uniform_index32(dungeon().stream(pick_stream), static_cast<std::uint32_t>(n));
}

// The chance test of the hit rules: f0 >= 1 hits, f0 <= 0 (or none) misses,
// else one draw from the hit engine of the use's kind.
bool chance_hit(const action_t& action, float c) {
  // NaN needs its own test: it fails both comparisons and would otherwise reach the draw.
  if (std::isnan(c) || c <= 0.0f) return false;
  if (c >= 1.0f) return true;
  return data::chance_below(dungeon().hit_rng(action.use && action.use->item != nullptr), c);
}

void log_item_line(act::action_t* order, std::int32_t id, const data::item_t* item) {
  // Effects may run without an order; the data still changes and only the line is dropped.
  if (!order) return;
  text_args_t text(id, 0);
  if (item) text.set_item(*item);
  push_show_log_at(*order, text.to_narrow(), 4);
}

void reaction_13(const action_t& action, act::subject_t& subject) {
  if (action.use && action.use->aux2 != 0) subject.voices.push_back(13);
}

// The cursed pieces some unit wears; the user's own first, else everyone's.
std::vector<data::item_t*> curse_candidates(const unit::unit_t& user) {
  // One walk fills both lists. If the user wears 2 cursed pieces and others wear 3, own holds 2
  // and all holds 5, and the pick is made among the 2. The pointers lead into the belongings, so
  // no entry may be added or removed while they are in use.
  std::vector<data::item_t*> own, all;
  for (data::item_t& item : belongings().items) {
    if (!is_cursed(item) || item.holder == 0) continue;
    all.push_back(&item);
    if (worn_by(item, user)) own.push_back(&item);
  }
  return own.empty() ? all : own;
}

// The records an appraisal at random may pick: empty records and unknown
// items (undecided ones decided first).
std::vector<data::item_t*> appraisal_candidates() {
  std::vector<data::item_t*> list;
  for (data::item_t& item : belongings().items)
    if (item.id == 0 || !item.identified()) list.push_back(&item);
  return list;
}

bool standing(const unit_status_t& target) {
  return target.unit && target.unit->hp() >= 1.0 && !is_unaffected(*target.unit);
}

// A passive entry that may move to the user.
bool transferable(const info::passiveinf_t* row, const unit::unit_t& user) {
  if (!row || !(row->flags & 0x40u)) return false;
  // Bit 0x40 allows the move at all; bit 0x04 then bars it for takers with party bit 1.
  return !(has_party_bit_1(user) && (row->flags & 0x04u));
}

// Shared by oust_t::is_hit and oust_ai_check, so the AI judges a candidate by the same rule as the
// hit test. One transferable entry is enough.
bool may_take_from(const unit::unit_t& user, const unit::unit_t& candidate) {
  if (is_unaffected(candidate)) return false;
  const data::passive_map_ptr map = candidate.passives();
  if (!map) return false;
  return std::any_of(map->begin(), map->end(), [&](const auto& e) { return transferable(e.second.first.row, user); });
}

// The set makes the ids distinct and ascending, which the binary search in oust_t::compute relies
// on.
std::vector<std::int32_t> passive_ids(const unit::unit_t& u) {
  std::set<std::int32_t> ids;
  if (const data::passive_map_ptr map = u.passives())
    for (const auto& [kind, entry] : *map) ids.insert(entry.first.owner_id);
  return {ids.begin(), ids.end()};
}

}  // namespace

// ---- curse_t ----

bool curse_t::is_hit(unit_status_t& target) {
  if (!standing(target)) return false;
  const float f0 = record_real(*record, 0);
  const bool lift_one = !std::isnan(f0);
  // Passive 107 protects its bearer whenever p0 is not zero, before any chance is drawn.
  if (record_param(*record, 0) != 0 && target.unit->has_passive(107)) return false;
  if (lift_one && curse_candidates(*user->unit).empty()) return false;
  // With f0 unset the hit is certain once the guards have passed; a set f0 is the chance.
  return memo_hit(target, [&] { return !lift_one || chance_hit(*this, f0); });
}

bool curse_t::compute(act::subject_t& subject, unit_status_t& target) {
  const float f0 = record_real(*record, 0);
  if (std::isnan(f0)) {
    if (subject.hits < hit_hit || !is_hit(target)) return false;
    const bool curse = record_param(*record, 0) != 0;
    for (data::item_t& item : belongings().items)
      if (worn_by(item, *target.unit)) set_cursed(item, curse);
    log_unit_line(order, curse ? 105 : 107, *target.unit);
    reaction_13(*this, subject);
    return true;
  }
  const std::vector<data::item_t*> candidates = curse_candidates(*user->unit);
  if (candidates.empty()) {
    log_item_line(order, 188, nullptr);
    return false;
  }
  // The piece is drawn before the hit test, so a miss uses up a draw too and its line can name the
  // piece that stayed cursed.
  data::item_t& picked = *candidates[pick_index(candidates.size())];
  if (subject.hits < hit_hit || !is_hit(target)) {
    log_item_line(order, 189, &picked);
    return false;
  }
  set_cursed(picked, false);
  log_item_line(order, 106, &picked);
  reaction_13(*this, subject);
  return true;
}

// ---- decurse_t ----

bool decurse_t::global_before_compute(status_list_t&) {
  const unit::unit_t& u = *user->unit;
  const std::int32_t category = record_param(*record, 0);
  // With a category, only matching cursed pieces are lifted and each gets its own line. Without
  // one, everything the user wears is cleared and a single line names the unit, even if nothing
  // was cursed.
  if (category != none_param) {
    for (data::item_t& item : belongings().items)
      if (is_cursed(item) && worn_by(item, u) && item.master && item.master->kind == category) {
        set_cursed(item, false);
        log_item_line(order, 106, &item);
      }
    return true;
  }
  for (data::item_t& item : belongings().items)
    if (worn_by(item, u)) set_cursed(item, false);
  log_unit_line(order, 107, u);
  return true;
}

// ---- appraise_t ----

bool appraise_t::is_hit(unit_status_t& target) {
  if (!standing(target)) return false;
  const float f0 = record_real(*record, 0);
  const bool one = !std::isnan(f0);
  if (one && appraisal_candidates().empty()) return false;
  return memo_hit(target, [&] { return !one || chance_hit(*this, f0); });
}

bool appraise_t::compute(act::subject_t& subject, unit_status_t& target) {
  const float f0 = record_real(*record, 0);
  if (std::isnan(f0)) {
    if (subject.hits < hit_hit || !is_hit(target)) return false;
    for (data::item_t& item : belongings().items) {
      // An empty record has nothing to identify, so it only gets its line.
      if (item.id == 0) {
        log_item_line(order, 131, &item);
        continue;
      }
      if (item.identified()) continue;
      item.set_identified(true);
      log_item_line(order, 131, &item);
    }
    return true;
  }
  const std::vector<data::item_t*> candidates = appraisal_candidates();
  if (candidates.empty()) {
    log_item_line(order, 190, nullptr);
    return false;
  }
  // Drawn ahead of the hit test as in curse_t, but here the line for a miss names no item.
  data::item_t& picked = *candidates[pick_index(candidates.size())];
  if (subject.hits < hit_hit || !is_hit(target)) {
    log_item_line(order, 191, nullptr);
    return false;
  }
  if (picked.id != 0) picked.set_identified(true);
  log_item_line(order, 131, &picked);
  return true;
}

// ---- append_vital_t ----

bool append_vital_t::is_hit(unit_status_t& target) {
  if (!target.unit || !is_player(*target.unit)) return false;
  return memo_hit(target, [] { return true; });
}

bool append_vital_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (subject.hits < hit_hit || !standing(target) || !is_player(*target.unit)) return false;
  unit::unit_t& u = *target.unit;
  data::dungeon_record_t& run = dungeon();
  const float f0 = record_real(*record, 0);
  // A change whose size converts to integer 0 is skipped entirely, with no line and no HP display.
  if (!std::isnan(f0) && saturate_to_int32(std::fabs(f0)) != 0) {
    // The capped HP is stored before the bonus moves; show_hp_t below reads the HP values after
    // the move.
    u.set_hp(u.hp_capped(), true);
    // The run's maximum-HP bonus.
    run.real_value = std::clamp(run.real_value + f0, -bonus_limit, bonus_limit);
    log_unit_amount(order, f0 >= 0.0f ? 309 : 310, u, std::fabs(f0));
    if (order)
      order->suborders.push_back(
          std::make_unique<act::show_hp_t>(u, u.hp_capped(), u.max_hp(), u.in_danger() ? 1 : 0, true));
  }
  const std::int32_t p0 = record_param(*record, 0);
  // The sum is taken in 64 bits so that a huge p0 cannot wrap before the clamp: 99990 + 20 gives
  // 100010 and is stored as 99999.
  if (p0 != none_param && p0 != 0) {
    // The run's maximum-TP bonus.
    const std::int64_t sum = static_cast<std::int64_t>(run.value_i) + p0;
    run.value_i = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -99999, 99999));
    log_unit_amount(order, p0 > 0 ? 311 : 312, u, p0);
  }
  return true;
}

// ---- oust_t ----

bool oust_t::is_hit(unit_status_t& target) {
  if (!target.unit || !may_take_from(*user->unit, *target.unit)) return false;
  return memo_hit(target, [] { return true; });
}

bool oust_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!target.unit || target.unit->hp() < 1.0) return false;
  if (subject.hits < hit_hit || !is_hit(target)) {
    // A plain miss is turned into "not affected"; other hit states stay as they are.
    if (subject.hits == hit_missed) subject.hits = hit_not_affected;
    return false;
  }
  unit::unit_t& taker = *user->unit;
  unit::unit_t& victim = *target.unit;
  // A unit that targets itself counts as hit but moves nothing. Going on would edit two copies of
  // the same map, and the second replace would strip the entries.
  if (&taker == &victim) return true;
  const std::vector<std::int32_t> taker_before = passive_ids(taker);
  const std::vector<std::int32_t> victim_before = passive_ids(victim);
  // The moves are made on copies and written back together below; a unit without a map starts from
  // an empty one.
  data::passive_map_t taker_map = taker.passives() ? *taker.passives() : data::passive_map_t{};
  data::passive_map_t victim_map = victim.passives() ? *victim.passives() : data::passive_map_t{};
  bool moved_any = false;
  for (auto it = victim_map.begin(); it != victim_map.end();) {
    if (transferable(it->second.first.row, taker)) {
      taker_map.insert(*it);
      it = victim_map.erase(it);
      moved_any = true;
    } else {
      ++it;
    }
  }
  if (!moved_any) return true;
  replace_own_passives(taker, taker_map);
  replace_own_passives(victim, victim_map);
  const std::vector<std::int32_t> taker_after = passive_ids(taker);
  const std::vector<std::int32_t> victim_after = passive_ids(victim);
  std::set<std::int32_t> moved;
  // Only ids the taker did not have before are reported. An id without a name gets no line and is
  // left out of moved.
  for (std::int32_t id : taker_after) {
    if (std::binary_search(taker_before.begin(), taker_before.end(), id)) continue;
    const basic_string_t& name = data::text_t::instance().find(1, id);
    if (name.size() == 0) continue;
    if (order) {
      text_args_t text(is_party(taker) ? 179 : 178, 0);
      unit::colored_name(text, victim);
      text.add_str(std::string(name.c_str()).c_str());
      push_show_log_at(*order, text.to_narrow(), 4);
    }
    moved.insert(id);
  }
  user->flags[status_changed] = 1;
  target.flags[status_changed] = 1;
  if (order) {
    // Both changes need the id lists from before and after the replacement, which is why
    // passive_ids runs twice for each unit.
    push_unit_change(*order, taker, taker_before, taker_after, moved, 0);
    push_unit_change(*order, victim, victim_before, victim_after, moved, 0);
  }
  return true;
}

// ---- the AI's checks ----

std::int32_t curse_ai_check(unit::unit_t&, unit::unit_t& candidate, const info::skillinf_t& record) {
  if (is_player(candidate)) {
    if (record_param(record, 0) == 0) return ai_counted;
    // The list is read through get(), not get_for_update(), since the check changes nothing. One
    // uncursed worn piece is enough to count.
    for (const data::item_t& item : data::game_sections().items.get().items)
      if (worn_by(item, candidate) && !item.sealed()) return ai_counted;
    return ai_usable;
  }
  return has_party_bit_1(candidate) ? ai_usable : ai_counted;
}

std::int32_t oust_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&) {
  return may_take_from(user, candidate) ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
