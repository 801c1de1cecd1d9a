/*
 * Supplies the numeric steps of a hit as functions that keep no state: damage_value passes the
 * running value from one to the next and closes with finish_damage. Only chance_succeeds advances
 * a random stream; the rest depend on their arguments alone.
 */
#include "battle/logic/damage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/float_cast.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// The share of one percentage: alone below 100 in total, else relative to
// the critical and decisive percentages together (never dividing by 0).
double percent_share(std::int32_t own, std::int32_t critical, std::int32_t miss, std::int32_t decisive) {
  if (critical + miss + decisive < 100) return own / 100.0;
  // With critical 30, miss 50 and decisive 20 the total is 100, so critical becomes 30 / 50 = 0.6.
  // With miss alone at 100 the tiny divisor turns 0 / 0 into 0.
  return own / std::max(DBL_TRUE_MIN, static_cast<double>(critical + decisive));
}

}  // namespace

bool chance_succeeds(Xorshift::xorshift_t<32>& stream, double chance) {
  if (chance >= 1.0) return true;
  // Written as a negated comparison so that NaN fails too, without a draw.
  if (!(chance > 0.0)) return false;
  return stream.canonical() < chance;
}

double critical_chance_of(std::int8_t critical, std::int8_t miss, std::int8_t decisive) {
  return percent_share(critical, critical, miss, decisive);
}

double decisive_chance_of(std::int8_t critical, std::int8_t miss, std::int8_t decisive) {
  return percent_share(decisive, critical, miss, decisive);
}

double scaled_base(double base, float mul, float add, std::int32_t sign) {
  if (sign < 0) return base;
  return static_cast<double>(mul) * base + static_cast<double>(add);
}

double after_defence(double v, bool critical, bool ignore_defence, double defence) {
  if (!critical && !ignore_defence) v -= 0.5 * defence;
  return std::max(1.0, v);
}

double after_multiplier(double v, double multiplier, float final_factor, std::int32_t sign) {
  double s = multiplier;
  if (sign >= 0) {
    const double fin = final_factor;
    // With a multiplier of 1.5, a final factor of 0.5 gives 0.75 and one of 1.5 gives 0.5 + 1.5 =
    // 2.0.
    s = fin < 1.0 ? fin * s : (fin - 1.0) + s;
  }
  return std::max(1.0, s * v);
}

double after_attribute(double v, double a, double n) { return (a - n + 1.0) * v; }

// With p = 0.5 and n = q = -0.2 the result is 1.2 * 0.5 - 0.2 = 0.4.
double attribute_resistance(double p, double n, double q) { return p != 0.0 ? (1.0 - q) * p + n : n; }

double after_entry(double v, double a, double m) { return v * (1.0 + m) + a; }

double after_floor_factor(double v, double factor, bool defender_reflects) {
  if (factor > 1.0 || (factor < 1.0 && !defender_reflects)) return std::max(1.0, factor * v);
  return v;
}

double truncate_damage(double v) { return static_cast<double>(saturate_to_int32(v)); }

double finish_damage(double v, const damage_finish_t& in) {
  v = truncate_damage(v);
  if (in.one_point) v = 1.0;
  if (in.decisive) {
    const double w = std::max({v, in.max_hp, in.hp});
    // The next power of ten above the largest of them, less one step: the
    // display shows nines.
    if (w > 0.0) v = std::nextafter(std::pow(10.0, std::floor(std::log10(w)) + 1.0), 0.0);
  } else if (in.lethal) {
    // A maximum of 250 gives a value just below 251. The outer max matters when the maximum is so
    // large that adding 1 no longer changes it.
    v = std::max(in.max_hp, std::nextafter(std::floor(in.max_hp + 1.0), 0.0));
  }
  // Placed after the decisive and lethal values so that it can still cut them down.
  if (in.keep_alive && in.hp - v < 1.0) v = in.hp - 1.0000000000000002;
  if (in.at_most_one && v > 1.0) v = 1.0;
  if (in.no_damage) return 0.0;
  // Only a positive value is cleared; a negative one passes through.
  if (in.immune && v > 0.0) v = 0.0;
  return v;
}

}  // namespace ostrel::battle::logic
