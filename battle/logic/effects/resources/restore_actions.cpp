/*
 * Applies the effects that move a unit's HP, MP, TP or level, and lets the AI judge whether a
 * restoration is worth using. Each compute tests the shared guard, reads the effect's row, works
 * out an amount and writes it to the unit. Log lines and voice cues come last, because they read
 * what the change record and the unit then hold. The TP gain runs once over the finished target
 * list instead, since it depends on the damage the targets took.
 */
#include "battle/logic/effects/resources/restore_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/change_records.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/info_records.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t kind_hp = 23;
constexpr std::int32_t kind_mp = 24;
constexpr std::int32_t kind_tp = 25;
constexpr std::int32_t kind_full = 27;
constexpr std::int32_t kind_player_tp = 12;
// The floor settings' bit that protects the player's TP.
constexpr std::uint32_t protects_player_tp = 0x20u;

// Cuts toward zero before saturating, so 10.9 becomes 10; down_mtg_t::compute compares its TP
// thresholds on such whole numbers.
std::int32_t whole(double v) { return saturate_to_int32(std::trunc(v)); }

// The guard every compute of these effects starts with.
bool may_change(const act::subject_t& subject, const unit_status_t& target) {
  // The pointer test must stay ahead of hp() and the dereference. A unit below 1 HP is refused, so
  // a restoration guarded here does not raise one that has fallen.
  return subject.hits >= hit_hit && target.unit && target.unit->hp() >= 1.0 && !is_unaffected(*target.unit);
}

bool same_side(const unit::unit_t& a, const unit::unit_t& b) { return is_party(a) == is_party(b); }

// The order lets its participants speak (bit 0 of its voice flags).
bool order_speaks(const act::action_t* order) { return order && (order->voice_flags & 0x01u); }

}  // namespace

bool has_reaction_cues(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 0x46) & 0x20u) != 0; }

void log_resource_changes(act::action_t* order, const act::subject_t& subject, const unit::unit_t& u,
                          std::int32_t resource, bool with_resources) {
  if (subject.hp) {
    // A restoration's line says the HP gained, which the maximum can cut
    // short of the pop-up's figure (a herb at 64 of 65 gains 1); a loss keeps
    // the pop-up's figure.
    const act::hp_ex& hp = *subject.hp;
    if (hp.amount >= 0.0)
      log_unit_amount(order, 26, u, hp.changed_amount());
    else
      log_unit_amount(order, 23, u, hp.shown_amount());
  }
  if (!with_resources || !subject.gauges) return;
  const act::gauge_entry_t& mp = subject.gauges->mp;
  // A total of 0 is written only for the kind the effect was aimed at: an MP row whose total is 0
  // still gets text 30.
  if (mp.total != 0 || resource == kind_mp) log_unit_amount(order, mp.total >= 0 ? 30 : 29, u, mp.total);
  const act::gauge_entry_t& tp = subject.gauges->tp;
  if (tp.total != 0 || resource == kind_tp) log_unit_amount(order, tp.total >= 0 ? 18 : 19, u, tp.total);
}

// ---- repair_t ----

bool repair_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!may_change(subject, target)) return false;
  unit::unit_t& u = *target.unit;
  const std::int32_t resource = record_param(*record, 1);
  // A row that names no resource restores nothing and takes no effect.
  if (resource < kind_hp || resource > 26) return false;
  const std::int32_t base = record_param(*record, 2);
  const bool full = base == kind_full;
  double amount = 0.0;
  if (full) {
    amount = std::max(1.0, action_value(*this, target, kind_full, resource, 0.0));
  } else {
    // With a base of 100, f0 of 0.25, f1 of 5 and f2 of 2 this gives (25 + 5) x 2 = 60.
    amount = (action_value(*this, target, base, 0, 0.0) * record_real(*record, 0) + record_real(*record, 1)) *
             record_real(*record, 2);
    if (amount > 0.0 && user->unit->has_passive(115)) {
      const bool all_bonuses = (row_field<std::uint8_t>(record, 0x55) & 0x04u) != 0;
      // Each match overwrites the one before, so bonuses do not add up: the last matching passive
      // visited applies. One whose args[1] is 1 counts only when bit 2 of the row's byte 0x55 is
      // set.
      const info::passiveinf_t* kept = nullptr;
      user->unit->for_each_passive(115, [&](const info::passiveinf_t& p) {
        // Sub-kinds 1 to 3 stand for the base kinds 2 to 4.
        if ((p.args[1] != 1 || all_bonuses) && p.args[0] >= 1 && p.args[0] <= 3 && p.args[0] + 1 == base) kept = &p;
        return false;
      });
      // An amount of 40 with a factor of 0.5 and a value of 10 becomes 40 x 1.5 + 10 = 70.
      if (kept) amount = amount * (1.0 + kept->factor) + kept->value;
    }
    // NaN reals give the floor as well.
    amount = std::isnan(amount) ? 1.0 : std::max(1.0, amount);
  }
  bool multiplied = false;
  // Passive 45 scales HP restoration by the sum of count x value over its entries. A negative sum
  // turns it into a loss, 50 HP with a sum of -1 becoming -50; the floor of 1 was applied earlier
  // and does not prevent that. A sum of exactly 0 leaves the amount unchanged.
  if (resource == kind_hp && u.has_passive(45)) {
    double s = 0.0;
    for (const auto& [p, count] : u.passive_entries(45))
      if (p) s += static_cast<double>(static_cast<float>(static_cast<std::uint32_t>(count)) * p->value);
    if (s != 0.0) {
      amount *= s;
      multiplied = true;
    }
  }
  // A full restoration that was not multiplied keeps any fraction it has; the rest are cut toward
  // zero, so -7.9 becomes -7.
  if (!full || multiplied) amount = std::trunc(amount);
  if (!std::isfinite(amount)) amount = amount > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();

  const double old_value = action_value(*this, target, resource, 0, 0.0);
  // No upper limit is applied here: at 64 of 65 HP an amount of 10 passes 74 on to set_value and
  // to the record.
  double new_value = old_value + amount;
  if (new_value < 0.0) new_value = full ? amount : 0.0;
  if (new_value < 0.0) new_value = 0.0;
  set_value(new_value, target, resource);
  record_change(subject, target, resource, new_value, amount, false, old_value);

  log_resource_changes(order, subject, u, resource, true);

  if (has_reaction_cues(u) && order_speaks(order)) {
    const unit::unit_t& from = *user->unit;
    // Only passive 45 can make the amount negative, and only for HP, so in the loss branch
    // old_value is an HP figure and can be given to crosses_low_hp.
    if (amount >= 0.0) {
      if (same_side(from, u) && &from != &u && row_field<std::int32_t>(from.data, 0xc) == 1) subject.voices.push_back(37);
    } else if (!(row_field<std::uint8_t>(record, 0x51) & 0x20u)) {
      subject.voices.push_back(12);
      if (u.hp() < 1.0)
        subject.voices.push_back(same_side(from, u) ? 16 : 17);
      else if (crosses_low_hp(old_value, u.hp(), target.max_hp))
        subject.voices.push_back(15);
    }
  }
  return true;
}

// ---- add_tp_t ----

void add_tp_t::global_after_compute(status_list_t& targets, std::int32_t) {
  system_t* world = user && user->unit ? user->unit->system : nullptr;
  const auto player = world ? world->active_player() : nullptr;
  if (!player) return;
  // One hurt target is enough, and three hurt targets still give p0 only once.
  if (std::none_of(targets.begin(), targets.end(), [](const unit_status_t* t) { return t && t->damage_taken != 0.0; }))
    return;
  unit_status_t* snapshot = nullptr;
  for (unit_status_t* t : targets)
    if (t && t->unit == player) {
      snapshot = t;
      break;
    }
  // The list holds raw pointers, so added_ owns the new snapshot and this object must outlive
  // every later read of the list.
  if (!snapshot) {
    added_ = std::make_unique<unit_status_t>(player);
    snapshot = added_.get();
    targets.push_back(snapshot);
  }
  const double gain = record_param(*record, 0);
  const double old_value = value_of_kind(*snapshot, *snapshot, kind_tp, 0.0);
  // With 5 TP and a p0 of -8 the value stops at 0, while the record below is still given the full
  // -8.
  const double new_value = std::max(0.0, old_value + gain);
  set_value(new_value, *snapshot, kind_tp);
  // The TP has already changed at this point; without an order only the reporting is left out.
  if (!order) return;
  act::subject_t& subject = find_or_add_subject(*order, *snapshot);
  record_change(subject, *snapshot, kind_tp, new_value, gain, false, old_value);
  const std::int32_t total = subject.gauges ? subject.gauges->tp.total : 0;
  log_unit_amount(order, total >= 0 ? 18 : 19, *player, total);
}

// ---- down_mtg_t ----

bool down_mtg_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!may_change(subject, target)) return false;
  const std::int32_t kind = record_param(*record, 0);
  const float amount = record_real(*record, 0);
  const bool aux = use && use->aux2 != 0;
  const std::int32_t protecting = aux ? 68 : 142;
  // Protection is tested on the unit that would lose the TP: the user for kind 12, the target for
  // kind 25.
  unit::unit_t& tested = kind == kind_player_tp ? *user->unit : *target.unit;
  if ((kind == kind_player_tp || kind == kind_tp) && tested.has_passive(protecting)) return false;
  const system_t* world = target.unit->system;
  if (world && (world->floor_settings.flags & protects_player_tp) &&
      (kind == kind_player_tp || kind == kind_tp) && is_player(tested))
    return false;

  // The user's player TP (kind 12) is lowered as the target's TP is, so
  // that the line reporting it tells the truth.
  const double lowered = std::isnan(amount) ? 0.0 : static_cast<double>(amount);
  if (kind == kind_player_tp) {
    const double old_value = unit::player_status::tp();
    const double new_value = old_value - lowered;
    unit::player_status::set_tp(saturate_to_int32(new_value));
    record_change(subject, target, kind_tp, new_value, -lowered, false, old_value);
  } else {
    const double old_value = action_value(*this, target, kind, 0, 0.0);
    const double new_value = old_value - lowered;
    set_value(new_value, target, kind);
    record_change(subject, target, kind, new_value, -lowered, false, old_value);
    if (kind == kind_tp && has_reaction_cues(*target.unit)) {
      // Cues follow thresholds crossed, not what is left: 23 to 19 crosses 20 and gives 33, while
      // 19 to 12 crosses nothing and is silent unless aux is set. Reaching 0 is tested first,
      // because 12 to 0 also crosses 10 and would give 33 instead of 34.
      const std::int32_t n = whole(new_value), o = whole(old_value);
      if (n <= 0 && (o > 0 || aux))
        subject.voices.push_back(34);
      else if ((n <= 10 && 10 < o) || (n <= 20 && 20 < o))
        subject.voices.push_back(33);
      else if (aux)
        subject.voices.push_back(13);
    }
  }
  // The MP and TP lines are switched off here, since the TP loss gets its own line just below, and
  // only when aux is off.
  log_resource_changes(order, subject, *target.unit, 0, false);
  if (!aux && (kind == kind_player_tp || kind == kind_tp) && lowered > 0.0)
    log_unit_amount(order, 19, *target.unit, lowered);
  target.flags[status_tp_lowered] = 1;
  return true;
}

// ---- level_t ----

std::int32_t level_t::change_for(const unit::unit_t& u) const {
  const std::uint8_t hostile = hostile_byte(u);
  // Bit 1 is tested first, so a hostile byte of 0x03 reads p2 and not p1.
  const int index = (hostile & 0x02u) ? 2 : hostile != 0 ? 1 : 0;
  return record_param(*record, index);
}

bool level_t::is_hit(unit_status_t& target) {
  if (!target.unit) return false;
  unit::unit_t& u = *target.unit;
  if (is_unaffected(u) || is_player(u)) return false;
  const std::int32_t d = change_for(u);
  // Changes that could not move the level are refused before memo_hit is asked: a parameter of 0,
  // a loss at level 1, a gain at the cap.
  if (d == 0) return false;
  if (d < 0 && u.level() <= 1) return false;
  if (d > 0 && u.level() >= u.level_cap()) return false;
  return memo_hit(target, [] { return true; });
}

bool level_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!may_change(subject, target) || is_player(*target.unit)) return false;
  unit::unit_t& u = *target.unit;
  const std::int32_t d = change_for(u);
  // Both old figures must be read before set_level, because the HP gain below is measured against
  // them.
  const double old_base = u.nominal_max_hp();
  const double old_hp = u.hp_capped();
  const std::int32_t before = u.level();
  // The 64-bit sum cannot overflow when d is near an int32 limit. Level 5 with a d of -10 gives
  // -5, which is clamped to level 1.
  const std::int64_t wanted = static_cast<std::int64_t>(before) + d;
  u.set_level(static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, 1, INT32_MAX)));
  // The level is read back, so moved is what set_level really did. No movement still counts as
  // applied, but shows and logs nothing.
  const std::int32_t moved = u.level() - before;
  if (moved == 0) return true;
  // Each maximum is floored first, so the gain is whole: 40.6 to 44.2 gives 4. A lowered maximum
  // gives no gain, and this step then leaves HP alone.
  const double gain = std::floor(u.nominal_max_hp()) - std::floor(old_base);
  if (gain >= 1.0) u.set_hp(old_hp + gain, false);
  if (order) {
    auto shown = std::make_unique<act::show_levelup_t>();
    shown->kind_flags = static_cast<std::uint8_t>(u.type & 0xFFu);
    shown->serial = u.serial;
    shown->area = u.area;
    shown->hp = u.hp_capped();
    shown->level = u.level();
    shown->max_hp = u.max_hp();
    shown->danger = u.in_danger() ? 1 : 0;
    shown->levels_gained = -1;
    shown->pop_flag = true;
    order->suborders.push_back(std::move(shown));
  }
  log_unit_line(order, moved > 0 ? 3 : 4, u, 8);
  return true;
}

// ---- the AI's check ----

std::int32_t repair_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record) {
  if (cannot_act(candidate)) return ai_usable;
  const std::int32_t kind = record_param(record, 1);
  constexpr double none = std::numeric_limits<double>::max();
  // A maximum of 0 or less yields 0, which avoids the division and reads as an empty gauge.
  auto ratio = [](double v, double m) { return m > 0.0 ? std::clamp(v / m, 0.0, 1.0) : 0.0; };
  // Stays at the largest double for kinds the switch does not handle, and for 24 and 25 when the
  // party test fails, so the threshold test below answers ai_usable.
  double r = none;
  switch (kind) {
    case 10:
      r = ratio(user.hp(), user.max_hp());
      break;
    case 23:
      r = ratio(candidate.hp(), candidate.max_hp());
      break;
    case 11:
      r = ratio(unit::player_status::mp(), unit::player_status::mp_max());
      break;
    case 12:
      r = ratio(unit::player_status::tp(), unit::player_status::tp_max());
      break;
    case 24:
    case 25:
      if (party_byte(user) == 0 || (party_byte(candidate) & 0x01u))
        r = kind == 24 ? ratio(unit::player_status::mp(), unit::player_status::mp_max())
                       : ratio(unit::player_status::tp(), unit::player_status::tp_max());
      break;
    default:
      break;
  }
  data::config_t& config = data::config_t::instance();
  if (r > config.get_double(34, 0.9)) return ai_usable;
  // On such a unit repair_t::compute may turn the HP restoration into a loss, so the row is not
  // counted.
  if ((kind == 10 && user.has_passive(45)) || (kind == 23 && candidate.has_passive(45))) return ai_usable;
  const double lo = config.get_double(36, 0.0);
  const double hi = config.get_double(37, 1.0);
  const double e = config.get_double(35, 1.5);
  // With the defaults 0, 1 and 1.5, a ratio of 0.5 gives 0.5 to the power 1.5, about 0.35, and a
  // ratio of 0 gives 1. The min and max keep the bounds of clamp in order even when lo exceeds hi.
  const double chance = std::clamp(lo + (hi - lo) * std::pow(1.0 - r, e), std::min(lo, hi), std::max(lo, hi));
  ai_t* ai = ai_memory(user);
  if (!ai) return ai_usable;
  // The engine is built on first need and then kept in the AI memory, so the three values are
  // dropped once and later checks continue the same sequence.
  if (!ai->attack_rng) {
    ai->attack_rng = std::make_unique<Xorshift::xorshift_t<64>>(user.seeds);
    ai->attack_rng->discard(3);
  }
  return Xorshift::chance(*ai->attack_rng, chance) ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
