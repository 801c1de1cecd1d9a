// The battle's weighted tables and its streak-corrected chance test. Every
// draw comes from a 64-bit engine the owner seeds, so a restored battle draws
// the same values again.
#pragma once

#include <cstdint>
#include <vector>

#include "data/xorshift.h"

namespace ostrel::battle {

// A chance source: the engine of plain draws and the run of equal results.
struct chance_source_t {
  Xorshift::xorshift_t<64> engine;
  bool last_result = false;
  std::int32_t streak = 0;
};

// A test of p that keeps runs of good or bad luck short: outside the middle
// band p is remapped before the draw, and a long enough run of one result
// forces the other.
bool chance(chance_source_t& source, double p);

// u = (o1 + o2 * 2^32) / 2^64 from two outputs.
double uniform_double(Xorshift::xorshift_t<64>& engine);

template <class V>
class distributer_t;

template <>
class distributer_t<void> {
 public:
  struct entry_t {
    double weight;
    std::int32_t value;
  };

  virtual ~distributer_t() = default;
  // The draw range becomes [0, total - 1) for a positive total.
  virtual void set_total(double total);
  // Shuffles with a copy of the engine, moves the heaviest entry last keeping
  // the cyclic order, and sets the total.
  void recompute();
  // A value by weight, or fallback past the last entry; two steps.
  std::int32_t pick(std::int32_t fallback);

  Xorshift::xorshift_t<64> random;
  double low = 0.0;
  double high = 1.0;
  std::vector<entry_t> entries;
};

// The hit-check variant: a second engine seeded like the first.
template <class V>
class hitcheck_distributer_t;

template <>
class hitcheck_distributer_t<void> : public distributer_t<void> {
 public:
  void set_total(double total) override;

  Xorshift::xorshift_t<64> check_random;
  double check_chance = 0.5;
};

}  // namespace ostrel::battle
