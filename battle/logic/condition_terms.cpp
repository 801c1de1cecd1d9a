/*
 * Decides whether a condition takes hold of a target and for how many turns, reading most of the
 * rules from fixed byte offsets in the condition's row. applicable rules out targets, takes weighs
 * immunity, a chance roll and resistance, and row_turns with adjusted_turns gives the length.
 * Chance and resistance draws share one random stream per target side, so adding, dropping or
 * reordering a draw shifts the later results on that side. The wear condition goes its own way:
 * wear_weapons lowers item levels.
 */
#include "battle/logic/condition_terms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/random.h"
#include "battle/logic/damage.h"
#include "battle/logic/hit_rolls.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/hug.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t most_turns = std::numeric_limits<std::int32_t>::max();

// The sum is made in 64 bits and then clamped: doubling 2000000000 gives most_turns, which the
// rest of the code treats as endless.
std::int32_t add_turns(std::int32_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, std::numeric_limits<std::int32_t>::min(), most_turns));
}

// Friendly: any party bit (the player or a companion).
bool is_friendly(const unit::unit_t& u) { return is_party(u); }

// The condition stream of the target's side (hostile or not).
Xorshift::xorshift_t<32>& condition_stream_of(const unit::unit_t& target) {
  return data::dungeon_section().get_for_update().condition_rng(is_hostile(target) ? 1 : 0);
}

bool entry_names_condition(const info::passiveinf_t& p, std::int32_t id) { return p.args[0] == any_condition || p.args[0] == id; }

// Passive 100 raises the user's chances: each entry for the condition with
// a first float A (not 0) applies `step`.
template <class F>
double with_passive_100(const unit::unit_t& user, std::int32_t id, double value, F step) {
  // Each matching entry steps once, on the result of the one before. Skipping a value of 0 also
  // keeps the division by a in takes defined.
  if (!user.has_passive(100)) return value;
  for (const auto& [p, count] : user.passive_entries(100)) {
    if (!p || !entry_names_condition(*p, id) || p->value == 0.0f) continue;
    value = step(value, static_cast<double>(p->value));
  }
  return value;
}

// 0 means the chance was met and -1 that it failed. Chances of 1 or more and of 0 or less are
// settled without a draw, so the stream does not move; NaN fails.
std::int32_t condition_roll_of(const unit::unit_t& target, double c) {
  if (c >= 1.0) return 0;
  if (c > 0.0) {
    const double draw = condition_stream_of(target).canonical();
    if (draw < c) return 0;
  }
  return -1;
}

// The level test is strict so that wear_weapons can take one level without passing the floor: with
// a cap of 99 the floor is -99, and an item at -99 no longer qualifies.
bool is_wearable_weapon(const data::item_t& item, const unit::unit_t& target, std::int32_t floor_level) {
  return item.single() && item.master && item.master->kind == 7 && item.holder == target.data_id() &&
         item.level > floor_level;
}

}  // namespace

std::array<std::int32_t, 3> removal_ids(const info::conditioninf_t& row) {
  return {row_field<std::int32_t>(&row, 4), row_field<std::int32_t>(&row, 8), row_field<std::int32_t>(&row, 12)};
}

std::array<std::int32_t, 2> reflection_ids(const info::conditioninf_t& row) {
  return {row_field<std::int32_t>(&row, 16), row_field<std::int32_t>(&row, 20)};
}

// The first id alone decides; a row with only the second one set is not reflectable.
bool is_reflectable(const info::conditioninf_t& row) { return reflection_ids(row)[0] != 0; }
std::uint8_t condition_flags_50(const info::conditioninf_t& row) { return row_field<std::uint8_t>(&row, 50); }
std::uint8_t condition_flags_51(const info::conditioninf_t& row) { return row_field<std::uint8_t>(&row, 51); }

bool is_copyable(const info::conditioninf_t& row, bool same_side) {
  return (condition_flags_51(row) & (same_side ? 0x20 : 0x40)) != 0;
}

// Class 1 turns into class 2 only in a dungeon of kind 3 and for rows with bit 0x02 in byte 51.
std::int32_t duration_class(std::uint32_t type, const info::conditioninf_t& row, bool dungeon_kind_3) {
  const std::int32_t c = side_index(type);
  return c == 1 && dungeon_kind_3 && (condition_flags_51(row) & 0x02) ? 2 : c;
}

// Six pairs of 16-bit numbers start at byte 24, three classes for level 0 and then three for level
// 1. Level 1 with class 2 reads 24 + 4 * 5 = 44 for the minimum and 46 for the maximum.
duration_pair_t duration_pair(const info::conditioninf_t& row, std::int32_t level, std::int32_t class_index) {
  // Out-of-range selectors read the nearest pair rather than another field.
  const std::size_t at = 24 + 4 * static_cast<std::size_t>(std::clamp(level, 0, 1) * 3 + std::clamp(class_index, 0, 2));
  const auto turns = [](std::int16_t v) { return v == endless_turns ? most_turns : static_cast<std::int32_t>(v); };
  return {turns(row_field<std::int16_t>(&row, at)), turns(row_field<std::int16_t>(&row, at + 2))};
}

std::int32_t row_turns(const info::conditioninf_t& row, std::int32_t level, std::int32_t class_index,
                       Xorshift::xorshift_t<32>& duration_stream) {
  const duration_pair_t pair = duration_pair(row, level, class_index);
  // Equal bounds take no draw. Otherwise they are put in order first, as a row may hold them
  // reversed.
  if (pair.min == pair.max) return pair.min;
  return Xorshift::uniform_int({std::min(pair.min, pair.max), std::max(pair.min, pair.max)}, duration_stream);
}

// The user's side selects the test for the target. A user that is neither friendly nor has party
// bit 1 sides with the hostile units.
bool on_users_side(const unit::unit_t& user, const unit::unit_t& target) {
  if (is_friendly(user)) return is_friendly(target);
  if (has_party_bit_1(user)) return has_party_bit_1(target);
  return is_hostile(target);
}

// Steps run in a fixed order. With 3 turns, extra -5 gives 1, a row byte of 2 gives 3, doubling
// gives 6 and a joined companion 5. Bit 0x20 of byte 50 turns off the first two steps only.
std::int32_t adjusted_turns(std::int32_t turns, const info::conditioninf_t& row, const turn_rule_t& rule) {
  // An endless condition stays endless whatever is added.
  if (turns == most_turns) return turns;
  std::int32_t t = turns;
  if (!(condition_flags_50(row) & 0x20) && t > 0) {
    if (rule.extra != 0) t = std::max(1, add_turns(t, rule.extra));
    if (!rule.no_user) t = add_turns(t, row_field<std::int8_t>(&row, rule.same_side ? 48 : 49));
  }
  if (rule.doubles) t = add_turns(t, t);
  // A sum that has reached most_turns is left alone, since taking 1 off would make it finite.
  if (t > 0 && t != most_turns && rule.joined_companion) t -= 1;
  return t;
}

bool applicable(const unit::unit_t& user, const unit::unit_t& target, const info::conditioninf_t& row) {
  if (target.hp() < 1.0) return false;
  // Wear returns from this branch, so the row flags and passive 38 below have no say in it.
  if (row.id == condition_wear) {
    if (!is_friendly(target)) return false;
    const std::int32_t floor_level = -data::config_t::instance().item_level_cap();
    const auto& items = data::game_sections().items.get().items;
    return std::any_of(items.begin(), items.end(),
                       [&](const data::item_t& item) { return is_wearable_weapon(item, target, floor_level); });
  }
  if (row_field<std::uint8_t>(target.data, 70) & 0x02) return false;
  const std::uint8_t f50 = condition_flags_50(row);
  if ((f50 & 0x04) && has_party_bit_1(target)) return false;
  if ((f50 & 0x08) && target.has_passive(38)) return false;
  // A hold needs both sides free: neither user nor target may already be in a hug.
  if (row.id == condition_hold && (target.hug.engaged() || user.hug.engaged())) return false;
  return true;
}

resistance_t resistance_of(const unit::unit_t& target, const info::conditioninf_t& row, std::int32_t class_index) {
  resistance_t out;
  const bool any_bad = (condition_flags_50(row) & 0x80) != 0;
  for (const auto& [p, count] : target.passive_entries(3)) {
    if (!p || !(p->args[0] == row.id || (p->args[0] == any_condition && any_bad))) continue;
    const double f = class_float(*p, class_index);
    for (std::int32_t i = 0; i < count; ++i) {
      // Immunity takes a single entry of at least 1. Two copies of 0.6 add up to a rate of 1.2 but
      // leave immune false.
      if (f >= 1.0) {
        out.immune = true;
        return out;
      }
      out.rate += f;
    }
  }
  return out;
}

std::int32_t condition_chance_roll(const unit::unit_t& user, const unit::unit_t& target,
                                   const info::conditioninf_t& row, float near_chance, float far_chance) {
  double c = 0.0;
  // Without a far chance the near one holds at any distance; with neither, the roll counts as met
  // and takes no draw.
  if (std::isnan(far_chance)) {
    if (std::isnan(near_chance)) return 0;
    c = near_chance;
  } else {
    const auto& u = user.area;
    const auto& t = target.area;
    // The comparisons include the edges, so a user spanning 3 to 4 touches a target spanning 4 to
    // 5.
    const bool touches = t.x0 <= u.x1 && t.x1 >= u.x0 && t.y0 <= u.y1 && t.y1 >= u.y0;
    c = touches ? near_chance : far_chance;
  }
  if (c >= 100.0) return 1;
  // The step multiplies by a: a chance of 0.2 with entries of 1.5 and 1.5 becomes 0.3 and then
  // 0.45.
  c = with_passive_100(user, row.id, c, [](double v, double a) { return v + (a - 1.0) * v; });
  return condition_roll_of(target, c);
}

std::int32_t inflict_chance_roll(const unit::unit_t& target, double chance) {
  if (chance >= 100.0) return 1;
  return condition_roll_of(target, chance);
}

bool takes(const unit::unit_t& user, const unit::unit_t& target, const info::conditioninf_t& row, bool roll_only,
           const std::function<std::int32_t()>& chance_roll) {
  // A roll-only use looks at neither immunity nor resistance.
  if (roll_only) return chance_roll() >= 0;
  const resistance_t resistance = resistance_of(target, row, side_index(target.type));
  if (resistance.immune) return false;
  const std::uint8_t f50 = condition_flags_50(row);
  const bool bad = (condition_flags_51(row) & 0x01) || (f50 & 0x08) || (f50 & 0x80);
  // Only a friendly target that already has the bad condition gets this extra chance to refuse it.
  if (is_friendly(target) && bad && row.id != condition_wear && target.find_condition(row.id)) {
    const double shake_off = data::config_t::instance().get_double(40, 0.0);
    if (chance_succeeds(condition_stream_of(target), shake_off)) return false;
  }
  const std::int32_t h = chance_roll();
  // A 1 takes hold without a resistance draw, though immunity has already been tested; -1 fails,
  // and 0 goes on to the resistance.
  if (h != 0) return h > 0;
  double r = resistance.rate;
  // The step divides by a: a resistance of 0.5 against an entry of 2 falls to 0.25.
  if (r > 0.0) r = with_passive_100(user, row.id, r, [](double v, double a) { return v - (a - 1.0) * v / a; });
  return !chance_succeeds(condition_stream_of(target), r);
}

bool wear_weapons(unit::unit_t& target, const std::function<void(const data::item_t&)>& worn) {
  if (!is_friendly(target)) return false;
  const std::int32_t floor_level = -data::config_t::instance().item_level_cap();
  auto& section = data::game_sections().items;
  bool any = false;
  for (data::item_t& item : section.get().items) {
    if (!is_wearable_weapon(item, target, floor_level)) continue;
    // The level is lowered and bytes_valid cleared before worn runs, so the callback sees the new
    // level. The target's caches are freed once, after the loop.
    item.level -= 1;
    any = true;
    section.bytes_valid = 0;
    if (worn) worn(item);
  }
  if (any) target.free_caches();
  return any;
}

std::int32_t condition_message_base(std::int32_t condition_id) {
  static constexpr std::pair<std::int32_t, std::int32_t> table[] = {
      {0x24000001, 38},  {0x24000002, 41}, {0x24000003, 44}, {0x24000004, 47}, {0x24000005, 50},
      {0x24000006, 53},  {0x24000007, 198}, {0x24000008, 56}, {0x24000009, 59}, {0x2400000A, 64},
      {0x2400000B, 73},  {0x2400000C, 67}, {0x2400000D, 75}, {0x2400000E, 70}, {0x2400000F, 77},
      {0x24000010, 79},  {0x24000011, 90}, {0x24000015, 61}, {0x24000017, 73}, {0x24000018, 77},
      {0x2400001A, 220}, {0x2400001B, 82}, {0x2400001F, 242}, {0x24000021, 245}, {0x24000022, 93},
      {0x24000023, 281},
  };
  // Scanned from the front, so the table needs no order. An unknown id gives 0, which no listed
  // row uses.
  for (const auto& [id, base] : table)
    if (id == condition_id) return base;
  return 0;
}

}  // namespace ostrel::battle::logic
