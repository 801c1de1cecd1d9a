/*
 * Computes what one hit is worth by carrying a single value v through stages A to H, from the base
 * value to the finishing rules. Each stage gathers its terms from the effect record, the two
 * units' passives and conditions and the floor, then usually hands them to a step in damage.h. The
 * order matters: some steps raise v to at least 1, others may leave it at 0 or below, and several
 * in stage G run only while v is positive. The decisive and critical rolls come early because
 * their results change later stages.
 */
#include "battle/logic/damage_formula.h"

#include <algorithm>
#include <cmath>

#include "battle/btSystem.h"
#include "battle/logic/battle_callbacks.h"
#include "battle/logic/conditions.h"
#include "battle/logic/damage.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_memory.h"
#include "battle/logic/use_context.h"
#include "battle/unit/hug.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/conditions.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

using entries_t = std::map<const info::passiveinf_t*, std::int32_t>;

double config_double(std::uint32_t id) { return data::config_t::instance().get_double(id, 0.0); }

bool has_flagged_condition(const unit::unit_t& u, std::size_t offset, std::uint8_t bit) {
  const data::condition_list_t* list = u.conditions();
  if (!list) return false;
  return std::any_of(list->begin(), list->end(), [&](const auto& e) {
    return e.second.condition && (row_field<std::uint8_t>(e.second.condition, offset) & bit);
  });
}

bool has_any_condition(const unit::unit_t& u) {
  const data::condition_list_t* list = u.conditions();
  return list && !list->empty();
}

// Entries keyed by a condition the unit has, or by "any" while it has a
// condition whose row marks it (byte 50 bit 3): the sum of their floats for
// the side index.
double condition_keyed_sum(const unit::unit_t& u, const entries_t& entries, std::int32_t side) {
  double sum = 0.0;
  for (const auto& [p, count] : entries) {
    if (!p) continue;
    // The marker id must be tested first: it stands for a flagged condition and is not an id to
    // look up in the unit's list.
    const bool applies = p->args[0] == any_condition ? has_flagged_condition(u, 50, 0x08) : u.find_condition(p->args[0]);
    if (applies) sum += class_float(*p, side);
  }
  return sum;
}

// The most negative and the largest positive of the values, both from 0.
struct extremes_t {
  // Of several bonuses only the strongest in each direction counts: 0.2, 0.5 and -0.3 give 0.5 -
  // 0.3 = 0.2, not 0.4.
  double low = 0.0;
  double high = 0.0;
  void add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  double sum() const { return low + high; }
};

// The last entry's (first float, second float) applied as v x (1 + m) + a.
double with_last_entry(double v, const entries_t& entries) {
  // Just one entry takes effect; the others are ignored rather than summed, and the count plays no
  // part.
  const info::passiveinf_t* last = nullptr;
  for (const auto& [p, count] : entries)
    if (p) last = p;
  return last ? after_entry(v, last->value, last->factor) : v;
}

// A missing unit yields an empty map, so the loops over it simply do nothing.
entries_t unit_entries(const unit::unit_t* u, std::int32_t kind) { return u ? u->passive_entries(kind) : entries_t{}; }

}  // namespace

floor_damage_t floor_damage_of(const system_t* world) {
  floor_damage_t floor;
  if (!world) return floor;
  floor.flags = world->floor_settings.flags;
  floor.hostile_factor = world->floor_settings.hostile_damage;
  floor.other_factor = world->floor_settings.other_damage;
  return floor;
}

// The attacker, defender and record pointers are dereferenced without a test and must be set. The
// units inside the two statuses may be null, which is why later steps check them.
damage_output_t damage_value(const damage_input_t& in) {
  damage_output_t out;
  const unit_status_t& a = *in.attacker;
  const unit_status_t& d = *in.defender;
  const unit::unit_t* attacker = a.unit.get();
  const unit::unit_t* defender = d.unit.get();
  const attack_block_t b = attack_block_of(*in.record);
  const passive_source_t& src = in.source;
  const bool primary = in.use.primary_class;
  const bool plain_use = !in.use.carrier && !in.use.proxy;
  const std::int32_t side = d.state;
  const std::int32_t class_index = defender ? side_index(defender->type) : 0;

  // A. The base value.
  std::int32_t attr = b.attribute == -2 ? in.own_attribute : b.attribute;
  const bool nodef = (b.p0 & 0x80) || in.use.carrier;
  // Without the bit the sign is 0. With it, passive 37 makes it 1, otherwise it is -1, and then
  // the record's mul, add and final factor are skipped and the victim is kept alive.
  const std::int32_t sign = !(b.p0 & 0x40) ? 0 : (src.has(37) ? 1 : -1);
  double v = 0.0;
  if (b.p1 & 0x08) {
    // The largest finite float as a double. The same bit sets the lethal flag in stage H, where
    // finish_damage puts a value based on maximum HP in its place unless the hit is decisive.
    v = 3.4028234663852886e38;
  } else if (b.p0 & 0x10) {
    v = b.add;
  } else {
    // The first matching bit wins, so p0 = 0x06 picks 19 and not 4.
    const std::int32_t kind = (b.p1 & 0x10) ? 28 : (b.p0 & 0x04) ? 19 : (b.p0 & 0x08) ? 23 : (b.p0 & 0x02) ? 4 : 2;
    double base = 0.0;
    if (in.use.proxy) {
      // A proxy has no own attribute to fall back on. The -1 keeps it out of the attribute stage
      // and the passive 44 factor, which both want 0 to 2.
      attr = b.attribute == -2 ? -1 : b.attribute;
      base = in.proxy_base;
    } else {
      base = value_of_kind(a, d, kind, 0.0);
      if (attacker && is_party(*attacker) && kind == 2) {
        double add = 0.0;
        double mul = 0.0;
        for (const auto& [p, count] : src.entries(61)) {
          if (!p) continue;
          add += count * static_cast<double>(p->value);
          mul += count * static_cast<double>(p->factor);
        }
        // The sign flips for a negative base so that a positive bonus still raises it: -10 with
        // 0.5 becomes -5, not -15.
        if (mul != 0.0) base *= 1.0 + (base < 0.0 ? -mul : mul);
        if (add != 0.0) base += add;
      }
      if ((b.p2 & 0x04) && attacker && is_player(*attacker))
        base *= std::max(1.0, value_of_kind(a, a, 11, 0.0));
    }
    v = scaled_base(base, b.mul, b.add, sign);
    // Set on this path only; the lethal and fixed-value paths leave the initial value, which stage
    // F reads for passive 8.
    out.special = b.special;
  }

  // B. Decisive and critical.
  bool critical = false;
  if (in.with_subject && attacker && defender) {
    out.decisive = roll_decisive(*attacker, *defender, b, in.use, in.flag);
    // The critical roll is reached only after the decisive one has failed, so a hit is never both.
    if (!out.decisive && in.with_action && roll_critical(*attacker, *defender, b, in.use)) {
      critical = true;
      // A critical hit gains twice: this flat amount before defence, and config value 147 in the
      // multiplier of stage C.
      v += config_double(148);
    }
  }
  v = after_defence(v, critical, nodef, value_of_kind(a, d, 16, 0.0));

  // C. The multiplier.
  double s = 1.0;
  // Bonuses against a category use the substituted one, while the immunity test in stage H uses
  // unit_category instead.
  const std::int32_t category = defender ? substituted_category(*defender) : 0;
  if (primary && category != 0 && src.has(57)) {
    // Entries add up by count before anything is multiplied: a count of 2 with factor 0.25 takes s
    // from 1.0 to 1.5.
    for (const auto& [p, count] : src.entries(57))
      if (p && p->args[0] == category) s += count * static_cast<double>(p->factor);
  }
  if ((b.p2 & 0x20) && b.category != 0 && b.category == category) s += config_double(69);
  if (plain_use && attacker) {
    if (primary && has_any_condition(*attacker)) s += condition_keyed_sum(*attacker, attacker->passive_entries(63), side);
    double lowest = 0.0, highest = 0.0;
    attacker->for_each_passive(
        6, passive_6_visitor_t{in.record->id, static_cast<std::uint8_t>(b.p0), lowest, highest});
    s += lowest + highest;
  }
  extremes_t guard;
  for (const auto& [p, count] : unit_entries(defender, 7))
    if (p) guard.add(p->factor);
  s += guard.sum();
  if (critical) s += config_double(147);
  v = after_multiplier(v, s, b.fin, sign);

  // D. The defender's factor against this attacker.
  if (!in.use.proxy) {
    double s2 = 1.0;
    const std::int32_t attacker_row = attacker && attacker->data ? attacker->data->id : 0;
    for (const auto& [p, count] : unit_entries(defender, 31)) {
      if (!p) continue;
      // An entry can name four attacker rows: its three arguments and the field at offset 28.
      const bool listed = p->args[0] == attacker_row || p->args[1] == attacker_row || p->args[2] == attacker_row ||
                          row_field<std::int32_t>(p, 28) == attacker_row;
      if (listed) s2 += count * static_cast<double>(p->factor);
    }
    // The lower limit here is 0, not 1, so one entry with factor -1 brings the value down to
    // nothing.
    v = std::max(0.0, s2 * v);
  }

  // E. The attribute.
  if (!in.reflected && attr >= 0 && attr <= 2) {
    double pos = 0.0, neg = 0.0, q = 0.0;
    for (const auto& [p, count] : unit_entries(defender, 5)) {
      if (!p || !(p->args[0] == attr || p->args[0] == any_condition)) continue;
      const double e = count * static_cast<double>(class_float(*p, class_index));
      // A positive second argument files the entry under pos, anything else under neg. Only a
      // negative one also feeds q, which then scales pos in attribute_resistance.
      if (p->args[1] > 0) {
        pos += e;
      } else {
        neg += e;
        if (p->args[1] < 0) q += e;
      }
    }
    double bonus = 0.0;
    if (plain_use) {
      for (const auto& [p, count] : src.entries(4))
        if (p && p->args[0] == attr) bonus += count * static_cast<double>(class_float(*p, class_index));
    }
    // A bonus of 0.1 against a resistance of 0.4 leaves 0.7 of v. Resistance above 1 plus the
    // bonus turns a positive v negative, and no lower limit is applied here.
    v = after_attribute(v, bonus, attribute_resistance(pos, neg, q));
  }

  // F. The second multiplier.
  double s3 = 1.0;
  if (plain_use) {
    // Entries whose first argument is 1 count only for a special hit.
    for (const auto& [p, count] : src.entries(8))
      if (p && !(p->args[0] == 1 && !out.special)) s3 += count * static_cast<double>(p->factor);
  }
  for (const auto& [p, count] : unit_entries(defender, 9))
    if (p) s3 += count * static_cast<double>(p->factor);
  if (defender && has_any_condition(*defender)) s3 += condition_keyed_sum(*defender, defender->passive_entries(72), side);
  if (!in.use.proxy) {
    if (attacker && src.has(79) && a.unit->get_log().contact_state > 0) {
      extremes_t e;
      for (const auto& [p, count] : src.entries(79))
        if (p) e.add(count * static_cast<double>(p->value));
      // The attacker's side of passive 79 reads the value field; the defender's side below reads
      // the factor field of the same passive.
      s3 += e.sum();
    }
    if (defender && defender->has_passive(79) && d.unit->get_log().contact_state > 0) {
      extremes_t e;
      for (const auto& [p, count] : defender->passive_entries(79))
        if (p) e.add(count * static_cast<double>(p->factor));
      s3 += e.sum();
    }
  }
  v = s3 * v;

  // G. Adjustments.
  const std::int32_t by_class = (b.p0 & 0x01) ? 96 : (b.p0 & 0x02) ? 97 : 0;
  // A value of 0 or less is left alone, so an entry's flat term cannot turn a fully resisted hit
  // back into damage.
  if (v > 0.0 && by_class != 0) v = with_last_entry(v, src.entries(by_class));
  if (v > 0.0 && defender && defender->hug.engaged()) {
    v = with_last_entry(v, defender->passive_entries(75));
    const std::int32_t guard_kind = (b.p0 & 0x01) ? 88 : (b.p0 & 0x02) ? 89 : 0;
    if (guard_kind != 0) v = with_last_entry(v, defender->passive_entries(guard_kind));
  }
  if (v > 0.0) {
    double m = 1.0;
    if ((b.p2 & 0x02) && attacker && has_flagged_condition(*attacker, 51, 0x10)) m = 2.0;
    // Halving multiplies into the doubling, so both together give 1.0 and v stays as it was.
    if (b.p1 & 0x04) m *= 0.5;
    if (m != 1.0) v = m * v;
  }
  const bool hostile_defender = defender && is_hostile(*defender);
  const bool reflects = defender && defender->has_passive(101);
  // Has no test for a positive v: a floor factor above 1 lifts even 0 or a negative value to 1.
  v = after_floor_factor(v, hostile_defender ? in.floor.hostile_factor : in.floor.other_factor, reflects);
  if (v > 0.0 && attr >= 0 && attr <= 2) {
    // Starts at 0, not 1, so the sum is itself the factor: one entry of 0.5 halves the damage and
    // two restore it in full. A sum of 0 means no change.
    double s4 = 0.0;
    for (const auto& [p, count] : unit_entries(defender, 44))
      if (p && p->args[0] == attr) s4 += count * static_cast<double>(p->value);
    if (s4 != 0.0) v = s4 * v;
  }

  // H. Finishing.
  const bool friendly_defender = defender && is_party(*defender);
  damage_finish_t f;
  f.one_point = (b.p1 & 0x40) != 0;
  f.decisive = out.decisive;
  f.lethal = (b.p1 & 0x08) != 0;
  f.max_hp = d.max_hp;
  f.hp = in.hp;
  f.keep_alive = sign < 0 || (b.p2 & 0x01) || ((in.floor.flags & 0x04) && friendly_defender);
  f.at_most_one = (in.floor.flags & 0x10) && friendly_defender && !reflects;
  f.no_damage = (b.p0 & 0x20) != 0;
  const std::int32_t plain_category = defender ? unit_category(*defender) : 0;
  f.immune = primary && plain_category != 0 && src.any_entry(67, [plain_category](const info::passiveinf_t& p) {
               // Needs a primary-class use and a category other than 0, so a defender without one
               // is never immune this way.
               return p.args[0] == plain_category;
             });
  // The result can be fractional, since the decisive and lethal values are set after truncation.
  out.value = finish_damage(v, f);
  out.critical = critical;
  return out;
}

}  // namespace ostrel::battle::logic
