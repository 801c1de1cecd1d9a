#include "battle/logic/effects/hit/damage_formula.h"

#include <algorithm>
#include <cmath>

#include "battle/btSystem.h"
#include "battle/logic/condition_terms.h"
#include "battle/logic/damage.h"
#include "battle/logic/passive_visitors.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/hug.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/conditions.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/unit_params.h"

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
    const bool applies = p->args[0] == any_condition ? has_flagged_condition(u, 50, 0x08) : u.find_condition(p->args[0]);
    if (applies) sum += class_float(*p, side);
  }
  return sum;
}

// The most negative and the largest positive of the values, both from 0.
struct extremes_t {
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
  const info::passiveinf_t* last = nullptr;
  for (const auto& [p, count] : entries)
    if (p) last = p;
  return last ? after_entry(v, last->value, last->factor) : v;
}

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

namespace {

// What the stages of one damage value read, and what the earlier stages hand
// to the later ones (the attribute, the sign, the critical hit).
struct damage_run_t {
  explicit damage_run_t(const damage_input_t& input)
      : in(input),
        a(*input.attacker),
        d(*input.defender),
        attacker(a.unit.get()),
        defender(d.unit.get()),
        b(attack_block_of(*input.record)),
        src(input.source),
        primary(input.use.primary_class),
        plain_use(!input.use.carrier && !input.use.proxy),
        side(d.state),
        class_index(defender ? side_index(defender->type) : 0),
        attr(b.attribute == -2 ? input.own_attribute : b.attribute),
        nodef((b.p0 & 0x80) || input.use.carrier),
        sign(!(b.p0 & 0x40) ? 0 : (src.has(37) ? 1 : -1)) {}

  const damage_input_t& in;
  const unit_status_t& a;
  const unit_status_t& d;
  const unit::unit_t* attacker;
  const unit::unit_t* defender;
  const attack_block_t b;
  // The item-based damage replaces it with the item's passives.
  passive_source_t src;
  data::passive_map_t item_passives;
  const bool primary;
  const bool plain_use;
  const std::int32_t side;
  const std::int32_t class_index;
  std::int32_t attr;
  const bool nodef;
  const std::int32_t sign;
  bool critical = false;
};

// The parameter entry an item's kind deals with: kind 6 and plain weapons
// the second, weapons of type 0x10 the fourth, kind 8 the third; -1 none.
int item_value_entry(const info::unitinf_t& master) {
  switch (master.kind) {
    case 6: return 1;
    case 7: return (master.weapon_bits() & 0x10) ? 3 : 1;
    case 8: return 2;
    default: return -1;
  }
}

// A2. An item carried by the use (p[1] bit 5): its value for its kind, read
// with the attacker's parameters and the item's passives as the attacker
// holds it, scaled by the record. From here on the item stands for the
// attacker's passives and its record for the attribute.
double item_base(damage_run_t& r, damage_output_t& out) {
  const data::item_t& item = *r.in.item;
  const std::int32_t holder = r.attacker ? r.attacker->data_id() : 0;
  r.item_passives = item.collect_passives(holder, false);
  double x = 0.0;
  if (const int entry = item_value_entry(*item.master); entry >= 0) {
    double block[4] = {0.0, 0.0, 0.0, 0.0};
    const double factors[4] = {r.a.params[0], r.a.params[1], r.a.params[2], r.a.params[3]};
    item.add_params_by_kind(block, factors, &r.item_passives);
    x = block[entry];
  }
  out.special = true;
  const std::int32_t attribute = row_field<std::int32_t>(r.in.carrier, 68);
  r.attr = attribute == -2 ? -1 : attribute;
  r.src = passive_source_t{&r.item_passives, r.attacker};
  return (x + r.b.add) * r.b.mul;
}

// The base a proxy source brings for a damage kind: kinds 1 to 4 read the
// parameter of that number from the source's growth row at the level (at
// least 1), every other kind 0.
double proxy_base(const info::unitinf_t* row, std::int32_t kind, std::int32_t level) {
  if (!row || kind < 1 || kind > 4) return 0.0;
  const data::param_block_t params = data::unit_params(std::max(level, 1), false, false, false, *row);
  return params[static_cast<std::size_t>(kind - 1)];
}

// A. The base value: the item's, a fixed or lethal value, or the attacker's
// value of the record's kind (a proxy's own base) scaled by the record.
double base_value(damage_run_t& r, damage_output_t& out) {
  const attack_block_t& b = r.b;
  if ((b.p1 & 0x20) && r.in.use.carrier && r.in.carrier && r.in.item && r.in.item->master) return item_base(r, out);
  if (b.p1 & 0x08) return 3.4028234663852886e38;
  if (b.p0 & 0x10) return b.add;
  const std::int32_t kind = (b.p1 & 0x10) ? 28 : (b.p0 & 0x04) ? 19 : (b.p0 & 0x08) ? 23 : (b.p0 & 0x02) ? 4 : 2;
  double base = 0.0;
  if (r.in.use.proxy) {
    r.attr = b.attribute == -2 ? -1 : b.attribute;
    base = proxy_base(r.in.proxy_row, kind, r.in.proxy_level);
  } else {
    base = value_of_kind(r.a, r.d, kind, 0.0);
    if (r.attacker && is_party(*r.attacker) && kind == 2) {
      double add = 0.0;
      double mul = 0.0;
      for (const auto& [p, count] : r.src.entries(61)) {
        if (!p) continue;
        add += count * static_cast<double>(p->value);
        mul += count * static_cast<double>(p->factor);
      }
      if (mul != 0.0) base *= 1.0 + (base < 0.0 ? -mul : mul);
      if (add != 0.0) base += add;
    }
    if ((b.p2 & 0x04) && r.attacker && is_player(*r.attacker))
      base *= std::max(1.0, value_of_kind(r.a, r.a, 11, 0.0));
  }
  out.special = b.special;
  return scaled_base(base, b.mul, b.add, r.sign);
}

// B. The decisive and critical rolls, then the defence.
double rolls_and_defence(damage_run_t& r, damage_output_t& out, double v) {
  if (r.in.with_subject && r.attacker && r.defender) {
    out.decisive = roll_decisive(*r.attacker, r.src, *r.defender, r.b, r.in.use, r.in.flag);
    if (!out.decisive && r.in.with_action && roll_critical(*r.attacker, *r.defender, r.b, r.in.use, out.special)) {
      r.critical = true;
      v += config_double(148);
    }
  }
  return after_defence(v, r.critical, r.nodef, value_of_kind(r.a, r.d, 16, 0.0));
}

// C. The multiplier of the category, the attacker's conditions and passives,
// the defender's guard and the critical hit.
double first_multiplier(const damage_run_t& r, double v) {
  const attack_block_t& b = r.b;
  double s = 1.0;
  const std::int32_t category = r.defender ? substituted_category(*r.defender) : 0;
  if (r.primary && category != 0 && r.src.has(57)) {
    for (const auto& [p, count] : r.src.entries(57))
      if (p && p->args[0] == category) s += count * static_cast<double>(p->factor);
  }
  if ((b.p2 & 0x20) && b.category != 0 && b.category == category) s += config_double(69);
  if (r.plain_use && r.attacker) {
    if (r.primary && has_any_condition(*r.attacker))
      s += condition_keyed_sum(*r.attacker, r.attacker->passive_entries(63), r.side);
    double lowest = 0.0, highest = 0.0;
    r.attacker->for_each_passive(
        6, skill_factor_extremes_t{r.in.record->id, static_cast<std::uint8_t>(b.p0), lowest, highest});
    s += lowest + highest;
  }
  extremes_t guard;
  for (const auto& [p, count] : unit_entries(r.defender, 7))
    if (p) guard.add(p->factor);
  s += guard.sum();
  if (r.critical) s += config_double(147);
  return after_multiplier(v, s, b.fin, r.sign);
}

// D. The defender's factor against this attacker.
double against_attacker(const damage_run_t& r, double v) {
  if (r.in.use.proxy) return v;
  double s2 = 1.0;
  const std::int32_t attacker_row = r.attacker && r.attacker->data ? r.attacker->data->id : 0;
  for (const auto& [p, count] : unit_entries(r.defender, 31)) {
    if (!p) continue;
    const bool listed = p->args[0] == attacker_row || p->args[1] == attacker_row || p->args[2] == attacker_row ||
                        row_field<std::int32_t>(p, 28) == attacker_row;
    if (listed) s2 += count * static_cast<double>(p->factor);
  }
  return std::max(0.0, s2 * v);
}

// E. The attribute: the defender's resistances and the attacker's bonus.
double attribute_stage(const damage_run_t& r, double v) {
  if (r.in.reflected || r.attr < 0 || r.attr > 2) return v;
  double pos = 0.0, neg = 0.0, q = 0.0;
  for (const auto& [p, count] : unit_entries(r.defender, 5)) {
    if (!p || !(p->args[0] == r.attr || p->args[0] == any_condition)) continue;
    const double e = count * static_cast<double>(class_float(*p, r.class_index));
    if (p->args[1] > 0) {
      pos += e;
    } else {
      neg += e;
      if (p->args[1] < 0) q += e;
    }
  }
  double bonus = 0.0;
  if (r.plain_use) {
    for (const auto& [p, count] : r.src.entries(4))
      if (p && p->args[0] == r.attr) bonus += count * static_cast<double>(class_float(*p, r.class_index));
  }
  return after_attribute(v, bonus, attribute_resistance(pos, neg, q));
}

// F. The second multiplier: the attacker's and defender's passives, the
// defender's conditions and the contact passives of both.
double second_multiplier(const damage_run_t& r, const damage_output_t& out, double v) {
  double s3 = 1.0;
  if (r.plain_use) {
    for (const auto& [p, count] : r.src.entries(8))
      if (p && !(p->args[0] == 1 && !out.special)) s3 += count * static_cast<double>(p->factor);
  }
  for (const auto& [p, count] : unit_entries(r.defender, 9))
    if (p) s3 += count * static_cast<double>(p->factor);
  if (r.defender && has_any_condition(*r.defender))
    s3 += condition_keyed_sum(*r.defender, r.defender->passive_entries(72), r.side);
  if (!r.in.use.proxy) {
    if (r.attacker && r.src.has(79) && r.a.unit->get_log().contact_state > 0) {
      extremes_t e;
      for (const auto& [p, count] : r.src.entries(79))
        if (p) e.add(count * static_cast<double>(p->value));
      s3 += e.sum();
    }
    if (r.defender && r.defender->has_passive(79) && r.d.unit->get_log().contact_state > 0) {
      extremes_t e;
      for (const auto& [p, count] : r.defender->passive_entries(79))
        if (p) e.add(count * static_cast<double>(p->factor));
      s3 += e.sum();
    }
  }
  return s3 * v;
}

// G. The adjustments: the class and hold entries, the halving and doubling
// flags, the floor's factor and the defender's attribute factor.
double adjustments(const damage_run_t& r, double v) {
  const attack_block_t& b = r.b;
  const std::int32_t by_class = (b.p0 & 0x01) ? 96 : (b.p0 & 0x02) ? 97 : 0;
  if (v > 0.0 && by_class != 0) v = with_last_entry(v, r.src.entries(by_class));
  if (v > 0.0 && r.defender && r.defender->hug.engaged()) {
    v = with_last_entry(v, r.defender->passive_entries(75));
    const std::int32_t guard_kind = (b.p0 & 0x01) ? 88 : (b.p0 & 0x02) ? 89 : 0;
    if (guard_kind != 0) v = with_last_entry(v, r.defender->passive_entries(guard_kind));
  }
  if (v > 0.0) {
    double m = 1.0;
    if ((b.p2 & 0x02) && r.attacker && has_flagged_condition(*r.attacker, 51, 0x10)) m = 2.0;
    if (b.p1 & 0x04) m *= 0.5;
    if (m != 1.0) v = m * v;
  }
  const bool hostile_defender = r.defender && is_hostile(*r.defender);
  const bool reflects = r.defender && r.defender->has_passive(101);
  v = after_floor_factor(v, hostile_defender ? r.in.floor.hostile_factor : r.in.floor.other_factor, reflects);
  if (v > 0.0 && r.attr >= 0 && r.attr <= 2) {
    double s4 = 0.0;
    for (const auto& [p, count] : unit_entries(r.defender, 44))
      if (p && p->args[0] == r.attr) s4 += count * static_cast<double>(p->value);
    if (s4 != 0.0) v = s4 * v;
  }
  return v;
}

// H. The finishing rules: one point, lethal, kept alive, at most one, no
// damage and the immune category.
double finished(const damage_run_t& r, const damage_output_t& out, double v) {
  const attack_block_t& b = r.b;
  const bool friendly_defender = r.defender && is_party(*r.defender);
  const bool reflects = r.defender && r.defender->has_passive(101);
  damage_finish_t f;
  f.one_point = (b.p1 & 0x40) != 0;
  f.decisive = out.decisive;
  f.lethal = (b.p1 & 0x08) != 0;
  f.max_hp = r.d.max_hp;
  f.hp = r.in.hp;
  f.keep_alive = r.sign < 0 || (b.p2 & 0x01) || ((r.in.floor.flags & 0x04) && friendly_defender);
  f.at_most_one = (r.in.floor.flags & 0x10) && friendly_defender && !reflects;
  f.no_damage = (b.p0 & 0x20) != 0;
  const std::int32_t plain_category = r.defender ? unit_category(*r.defender) : 0;
  f.immune = r.primary && plain_category != 0 && r.src.any_entry(67, [plain_category](const info::passiveinf_t& p) {
               return p.args[0] == plain_category;
             });
  return finish_damage(v, f);
}

}  // namespace

damage_output_t damage_value(const damage_input_t& in) {
  damage_output_t out;
  damage_run_t run(in);
  double v = base_value(run, out);
  v = rolls_and_defence(run, out, v);
  v = first_multiplier(run, v);
  v = against_attacker(run, v);
  v = attribute_stage(run, v);
  v = second_multiplier(run, out, v);
  v = adjustments(run, v);
  out.value = finished(run, out, v);
  out.critical = run.critical;
  return out;
}

}  // namespace ostrel::battle::logic
