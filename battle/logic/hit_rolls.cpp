/*
 * Decides whether an attack is critical, decisive, reflected or missed. Each decision reads the
 * attack block taken from a skill row, then the passives of both units, and settles certain
 * outcomes before it turns to a random stream. Criticals, decisive hits, reflections and evasions
 * each have a stream in the dungeon section, so the number and order of draws matter: an added or
 * dropped draw shifts later results on that stream. Reflection answers are remembered per target
 * on the action, so repeated questions agree.
 */
#include "battle/logic/hit_rolls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/act/action.h"
#include "battle/logic/action.h"
#include "battle/logic/damage.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/effect_rows.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// Hostile bit 2, or party bits 2 and 3.
bool reads_fixed_critical_rate(const unit::unit_t& defender) {
  return (hostile_byte(defender) & 0x04) || (party_byte(defender) & 0x0C);
}

}  // namespace

float class_float(const info::passiveinf_t& row, std::int32_t index) {
  // Reads one of three consecutive floats at bytes 32, 36 and 40; an index outside 0 to 2 is
  // pulled to the nearest end.
  return row_field<float>(&row, 32 + 4 * static_cast<std::size_t>(std::clamp(index, 0, 2)));
}

attack_block_t attack_block_of(const info::skillinf_t& record) {
  attack_block_t b;
  b.p0 = row_field<std::uint8_t>(&record, 32);
  b.p1 = row_field<std::uint8_t>(&record, 33);
  b.p2 = row_field<std::uint8_t>(&record, 34);
  b.category = row_field<std::int32_t>(&record, 36);
  b.critical = row_field<std::int8_t>(&record, 40);
  b.miss = row_field<std::int8_t>(&record, 41);
  b.decisive = row_field<std::int8_t>(&record, 42);
  b.mul = row_field<float>(&record, 52);
  b.add = row_field<float>(&record, 56);
  b.fin = row_field<float>(&record, 60);
  b.attribute = row_field<std::int32_t>(&record, 68);
  b.special = (record.flags84 & 0x80) != 0;
  return b;
}

std::int32_t unit_category(const unit::unit_t& unit) { return unit.data ? unit.data->kind : 0; }

// roll_decisive compares unit_category directly, so this substitution does not affect its category
// matches.
std::int32_t substituted_category(const unit::unit_t& unit) {
  return unit.has_passive(30) ? 0x28000001 : unit_category(unit);
}

double critical_chance(const unit::unit_t& attacker, const unit::unit_t& defender, const attack_block_t& block,
                       const roll_use_t& use, bool special) {
  if (use.proxy) return 0.0;
  if (use.carrier && !attacker.has_passive(129)) return 0.0;
  double c = 0.0;
  // A critical value on the row replaces the attacker's passives altogether. Otherwise the best
  // passive 21 rate counts, not the sum: 0.1 and 0.25 give 0.25.
  if (block.critical != 0) {
    c = critical_chance_of(block.critical, block.miss, block.decisive);
  } else if (use.primary_class) {
    const std::int32_t side = side_index(defender.type);
    for (const auto& [p, count] : attacker.passive_entries(21)) {
      if (!p || !(p->args[0] == 0 || special)) continue;
      double rate = 0.0;
      if (reads_fixed_critical_rate(defender)) {
        // The smallest int32 marks an entry without a fixed rate, as NaN does for the class
        // floats. Other values are ten-thousandths, so 1500 is 0.15.
        if (p->args[1] == static_cast<std::int32_t>(0x80000000u)) continue;
        rate = p->args[1] / 10000.0;
      } else {
        const float f = class_float(*p, side);
        if (std::isnan(f)) continue;
        rate = f;
      }
      c = std::max(c, rate);
    }
  }
  // Each passive 83 is a ceiling and the lowest one wins: a chance of 0.25 under ceilings of 0.3
  // and 0.2 becomes 0.2.
  if (c > 0.0 && defender.has_passive(83)) {
    for (const auto& [p, count] : defender.passive_entries(83))
      if (p && !std::isnan(p->value)) c = std::min(c, static_cast<double>(p->value));
  }
  return c;
}

bool roll_critical(const unit::unit_t& attacker, const unit::unit_t& defender, const attack_block_t& block,
                   const roll_use_t& use, bool special) {
  if (use.proxy || (use.carrier && !attacker.has_passive(129))) return false;
  const double c = critical_chance(attacker, defender, block, use, special);
  // A primary-class attack goes on to the stream even at a chance of 0, while others stop here
  // without touching it.
  if (!use.primary_class && !(c > 0.0)) return false;
  auto& stream = data::dungeon_section().get_for_update().critical_rng();
  if (!block.special) stream.step();
  return chance_succeeds(stream, c);
}

bool roll_decisive(const unit::unit_t& attacker, const passive_source_t& source, const unit::unit_t& defender,
                   const attack_block_t& block, const roll_use_t& use, bool scaled) {
  if ((block.p1 & 0x08) || (hostile_byte(defender) & 0x06) || (party_byte(defender) & 0x0C) || use.proxy)
    return false;
  const std::int32_t category = unit_category(defender);
  // A category match is certain and uses no draw. Category 0 is excluded, or a unit without data
  // would match a row that names none.
  if ((block.p1 & 0x01) && category != 0 && category == block.category) return true;
  auto& stream = data::dungeon_section().get_for_update().decisive_rng();
  if (block.decisive != 0)
    return chance_succeeds(stream, decisive_chance_of(block.critical, block.miss, block.decisive));
  if (block.p1 & 0x80) return chance_succeeds(stream, data::config_t::instance().get_double(63, 0.0));
  if (!use.primary_class) return false;
  if (category != 0) {
    for (const auto& [p, count] : attacker.passive_entries(71))
      if (p && p->args[0] == category) return true;
  }
  // Passive 80 blocks only the passive 20 rolls below; the row's own chance and the category
  // matches have been settled by now.
  if (!source.has(20) || defender.has_passive(80)) return false;
  if (!block.special) stream.step();
  const std::int32_t class_index = side_index(defender.type);
  const double factor = scaled ? data::config_t::instance().get_float(64, 1.0f) : 1.0;
  for (const auto& [p, count] : source.entries(20)) {
    if (!p) continue;
    const double rate = class_float(*p, class_index) * factor;
    if (!(rate > 0.0)) continue;
    // Each copy rolls separately until one succeeds, so two copies at 0.1 give 1 - 0.9 x 0.9 =
    // 0.19, not 0.2. Entries without a positive rate use no draw.
    for (std::int32_t i = 0; i < count; ++i)
      if (chance_succeeds(stream, rate)) return true;
  }
  return false;
}

std::int32_t reflection_of(const unit::unit_t& user, const unit::unit_t& target, const info::skillinf_t& record,
                           const std::vector<const info::skillinf_t*>& rows, const roll_use_t& use,
                           bool no_reflection) {
  // The answer is 0 for no reflection, 1 for the unconditional passive 101 and 2 for passive 137,
  // which works only against a plain attack.
  if (!(record.flags84 & 0x20) || no_reflection || &target == &user || use.carrier || use.proxy) return 0;
  if (target.has_passive(101)) return 1;
  if (!target.has_passive(137)) return 0;
  const bool plain_attack = std::any_of(rows.begin(), rows.end(), [](const info::skillinf_t* row) {
    if (!row || row->effect_type != 2) return false;
    const attack_block_t b = attack_block_of(*row);
    return (b.p0 & 0x01) && !(b.p1 & 0x02);
  });
  if (!plain_attack) return 0;
  double c = 0.0;
  for (const auto& [p, count] : target.passive_entries(137)) {
    if (!p) continue;
    // A condition in args[1] suspends the entry while the target has it, and one in args[0] is
    // required; 0 in either means no such demand.
    if (p->args[1] != 0 && target.find_condition(p->args[1])) continue;
    if (p->args[0] != 0 && !target.find_condition(p->args[0])) continue;
    for (std::int32_t i = 0; i < count; ++i) c += p->value;
  }
  // Chances add up, so two copies at 0.5 reach 1 and reflect without a draw.
  if (c >= 1.0) return 2;
  auto& stream = data::dungeon_section().get_for_update().reflect_rng();
  return chance_succeeds(stream, c) ? 2 : 0;
}

bool attack_missed(const unit::unit_t& target, const attack_block_t& block, const roll_use_t& use,
                   const std::function<std::int32_t()>& reflection, dodge_t& dodge) {
  if (target.hp() < 1.0) return true;
  if (block.p1 & 0x08) return false;
  // The caller's dodge record carries over between calls: once either flag is set, later attacks
  // judged with it miss without a new roll.
  if (dodge.first || dodge.second) return true;
  if (!use.proxy && target.has_passive(36)) {
    dodge.mark = true;
    // The callback runs before the p0 test, so it may use a reflection draw even for an attack
    // that passive 36 does not dodge. An answer of 2 takes precedence over the dodge.
    if (reflection() != 2 && (block.p0 & 0x01)) {
      dodge.first = true;
      return true;
    }
  }
  auto& stream = data::dungeon_section().get_for_update().evasion_rng();
  if (target.has_passive(105)) {
    double c = 0.0;
    for (const auto& [p, count] : target.passive_entries(105)) {
      if (!p) continue;
      // An attack with both p0 bits adds both parts: one entry with a value of 0.1 and a factor of
      // 0.2 gives 0.3.
      if (block.p0 & 0x01) c += count * static_cast<double>(p->value);
      if (block.p0 & 0x02) c += count * static_cast<double>(p->factor);
    }
    if (chance_succeeds(stream, c)) {
      dodge.second = true;
      return true;
    }
  }
  // The row's miss is a percentage, so 5 means 0.05, and it is rolled only after the passive
  // evasion has failed.
  if (block.miss != 0 && chance_succeeds(stream, block.miss / 100.0)) return true;
  return false;
}

roll_use_t roll_use_of(const action_t& action) {
  roll_use_t r;
  r.carrier = action.carrier != nullptr;
  r.proxy = action.use && action.use->proxy;
  r.primary_class = (attack_block_of(*action.record).p0 & 0x01u) != 0;
  return r;
}

std::int32_t reflection_for(action_t& action, const unit_status_t& target) {
  if (!target.unit || !action.user->unit) return 0;
  // reflection_of may draw, so a second question about the same target must return the stored
  // answer; a new roll could contradict the first.
  const auto known = action.reflect_memo.find(target.unit->serial);
  if (known != action.reflect_memo.end()) return known->second;
  const info::skillinf_t* primary = action.use ? action.use->running_row() : nullptr;
  const bool no_reflection = primary && (row_field<std::uint8_t>(primary, 83) & 0x01u);
  // With a running row, its whole set of effect rows is searched for a plain attack; without one,
  // only this action's own row is.
  const auto rows = primary ? effect_rows_of(*primary) : std::vector<const info::skillinf_t*>{action.record};
  const std::int32_t answer =
      reflection_of(*action.user->unit, *target.unit, *action.record, rows, roll_use_of(action), no_reflection);
  action.reflect_memo[target.unit->serial] = answer;
  return answer;
}

void announce_reflection(action_t& action, const unit::unit_t& reflecting) {
  act::action_t* order = action.order;
  // The insert doubles as the test, so a unit is announced once per order however many effects it
  // reflects.
  if (!order || !order->reflect_sources.insert(reflecting.serial).second) return;
  const std::int32_t id = action.record ? action.record->id : 0;
  // Named when btText group 1 holds a name for the row.
  const bool named = id != 0 && data::text_t::instance().find(1, id).size() != 0;
  text_args_t text(named ? 248 : 249, 0);
  unit::colored_name(text, reflecting);
  if (named) text.set_name(id);
  push_log_line(*order, text.to_narrow());
}

}  // namespace ostrel::battle::logic
