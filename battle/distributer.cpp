/*
 * Turns engine draws into the battle's random decisions: yes-or-no rolls that remember their last
 * result and its streak, and weighted picks from a list. Both go through one helper that makes a
 * fraction from two draws. Recompute settles a list's order and range, which pick then relies on.
 */
#include "battle/distributer.h"

#include <algorithm>

#include "core/band_ratio.h"

namespace ostrel::battle {

double uniform_double(Xorshift::xorshift_t<64>& engine) {
  const double o1 = static_cast<double>(engine());
  const double o2 = static_cast<double>(engine());
  return (o1 + o2 * 4294967296.0) / 18446744073709551616.0;
}

bool chance(chance_source_t& source, double p) {
  bool result;
  if (p <= 0.0) {
    result = false;
  } else if (p >= 1.0) {
    result = true;
  } else {
    double q = p;
    const bool correct = core::band_ratio(q, static_cast<std::uint32_t>(source.streak));
    if (!correct) {
      result = q > uniform_double(source.engine);
    } else if (q <= 0.45) {
      // At q = 0.3, a success makes the next roll fail without a draw, so the engine does not
      // advance.
      result = source.last_result ? false : q > uniform_double(source.engine);
    } else if (q >= 0.55) {
      result = !source.last_result ? true : q > uniform_double(source.engine);
    } else {
      result = !source.last_result;
    }
  }
  if (result == source.last_result) {
    ++source.streak;
  } else {
    source.streak = 1;
    source.last_result = result;
  }
  return result;
}

void distributer_t<void>::set_total(double total) {
  // A total of zero or less leaves the previous range in place.
  if (total > 0.0) {
    low = 0.0;
    high = total - 1.0;
  }
}

void hitcheck_distributer_t<void>::set_total(double total) {
  distributer_t<void>::set_total(total);
  check_chance = total > 0.0 ? 0.1 : 0.0;
}

void distributer_t<void>::recompute() {
  const std::size_t n = entries.size();
  if (n >= 3) {
    // Shuffling with a copy keeps the member engine's state for the picks.
    Xorshift::xorshift_t<64> copy = random;
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint32_t j = Xorshift::uniform_index64(copy, static_cast<std::uint32_t>(i + 1));
      if (j != i) std::swap(entries[i], entries[j]);
    }
  }
  if (n >= 2) {
    // Among equal weights the later entry counts as heaviest.
    std::size_t heaviest = n - 1;
    for (std::size_t i = n - 1; i-- > 0;)
      if (entries[i].weight > entries[heaviest].weight) heaviest = i;
    if (heaviest != n - 1)
      std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(heaviest + 1), entries.end());
  }
  double total = 0.0;
  for (const auto& e : entries) total += e.weight;
  set_total(total);
}

std::int32_t distributer_t<void>::pick(std::int32_t fallback) {
  // Weights 2, 3, 5 give high 9; a fraction of 0.5 gives 4.5, which passes 2 and lands in 3 with
  // 2.5 left.
  double e = uniform_double(random) * (high - low) + low;
  for (const auto& entry : entries) {
    if (entry.weight > e) return entry.value;
    e -= entry.weight;
  }
  return fallback;
}

}  // namespace ostrel::battle
