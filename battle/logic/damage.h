// The arithmetic of an attack's damage value and its chances: the stage
// steps the attack runs in order (each takes the value so far and the terms
// the attack gathered from its units and passives), the finishing rules, and
// the percentage chances of the effect record. Kept free of units so the
// attack, the counter-attack and the floor-object estimate share one copy.
#pragma once

#include <cstdint>

#include "data/data_fwd.h"

namespace ostrel::Xorshift {
template <int Bits>
struct xorshift_t;
}

namespace ostrel::battle::logic {

// One chance against one draw of a stream: at least 1 succeeds and 0 or
// less fails, both without a draw; otherwise a draw below the chance.
bool chance_succeeds(Xorshift::xorshift_t<32>& stream, double chance);

// The critical and decisive chances of the record's percentages (critical,
// miss, decisive); when the three reach 100 together, each is taken
// relative to the sum of the critical and decisive percentages.
double critical_chance_of(std::int8_t critical, std::int8_t miss, std::int8_t decisive);
double decisive_chance_of(std::int8_t critical, std::int8_t miss, std::int8_t decisive);

// The first value: mul x base + add, or the base itself under the negative
// sign rule.
double scaled_base(double base, float mul, float add, std::int32_t sign);
// Half the defender's third parameter comes off unless the hit is critical
// or defence is ignored; the value stays at least 1.
double after_defence(double v, bool critical, bool ignore_defence, double defence);
// The final factor folds into the multiplier (a factor below 1 scales it,
// one of 1 or more adds its excess) unless the sign rule is negative; the
// value stays at least 1.
double after_multiplier(double v, double multiplier, float final_factor, std::int32_t sign);
// The attribute terms: attacker bonus a, defender resistance n.
double after_attribute(double v, double a, double n);
// The defender's resistance total: p over positive entries, n over the
// others, q over the negative ones; p folds n by (1 - q).
double attribute_resistance(double p, double n, double q);
// An entry's (a, m) pair: v x (1 + m) + a.
double after_entry(double v, double a, double m);
// The floor's factor: applied above 1 always, below 1 unless the defender
// reflects (passive 101), and then the value is at least 1, even from 0.
double after_floor_factor(double v, double factor, bool defender_reflects);

// What the finishing rules need to know of the use and the defender.
struct damage_finish_t {
  bool one_point = false;      // p[1] bit 6
  bool decisive = false;
  bool lethal = false;         // p[1] bit 3
  double max_hp = 0.0;         // the defender's maximum HP snapshot
  double hp = 0.0;             // the defender's current HP
  bool keep_alive = false;     // negative sign rule, p[2] bit 0, or the floor's rule for a friendly defender
  bool at_most_one = false;    // the floor's rule for a friendly defender without passive 101
  bool no_damage = false;      // p[0] bit 5
  bool immune = false;         // the attacker's passive 67 names the defender's category
};

// Truncates toward zero through a 32-bit integer, keeping the sign; it
// saturates (NaN gives 0), so a huge hit never wraps into a heal.
double truncate_damage(double v);
// The finishing rules in order: truncation, one point, the decisive and
// lethal values (not integers), keep alive, the floor's cap, no damage, and
// immunity.
double finish_damage(double v, const damage_finish_t& in);

}  // namespace ostrel::battle::logic
