#include "data/xorshift.h"

#include <cmath>

#include "base/clock.h"
#include "base/uid.h"

namespace ostrel::Xorshift {

namespace {

// The standard 53-bit canonical double from two draws of a generator whose
// draws span `range` values: (d0 + d1 * range) / range^2, held below 1.
template <class G>
double canonical_of(G& g, double range) {
  double sum = static_cast<double>(g());
  double scale = range;
  const double d1 = static_cast<double>(g());
  sum += d1 * scale;
  scale *= range;
  const double result = sum / scale;
  return result >= 1.0 ? std::nextafter(1.0, 0.0) : result;
}

// Rejection over draws of `bits` bits: a value and its ceiling are built from
// as many draws as the ceiling needs to reach n - 1; a value in the last,
// incomplete bucket is drawn again.
template <class G>
std::uint32_t uniform_index_of(G& g, std::uint32_t n, int bits) {
  if (n <= 1) return 0;  // n = 0 would never end: it answers 0 like n = 1
  const std::uint64_t want = n - 1;
  for (;;) {
    std::uint64_t value = 0;
    std::uint64_t ceiling = 0;
    while (ceiling < want) {
      const std::uint64_t d = g();
      value = (value << bits) + d;
      ceiling = (ceiling << bits) + G::draw_max;
    }
    if (value / n < ceiling / n || ceiling % n == want) return static_cast<std::uint32_t>(value % n);
  }
}

std::uint32_t stir_counter = 0;

}  // namespace

xorshift_t<32>& xorshift_t<32>::discard(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) step();
  return *this;
}

double xorshift_t<32>::canonical() { return canonical_of(*this, 2147483648.0); }

xorshift_t<64>& xorshift_t<64>::discard(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) step();
  return *this;
}

void xorshift_t<64>::seed_random() {
  const uid128_t id;
  hi = id.words[0];
  lo = id.words[1];
}

double xorshift_t<64>::canonical() { return canonical_of(*this, 4294967296.0); }

std::uint64_t xorshift_t<64>::draw64() {
  const std::uint64_t first = (*this)();
  const std::uint64_t second = (*this)();
  return first << 32 | second;
}

void xorshift_t<64>::stir() {
  const auto t = static_cast<std::uint32_t>(static_cast<std::uint64_t>(GetTime() * 1000.0));
  const std::uint32_t c = stir_counter++;
  discard((t / 55 + c) % 13);
}

bool chance(xorshift_t<64>& g, double p) {
  if (p >= 1.0) return true;
  if (p <= 0.0) return false;
  const double u = g.canonical();
  return p > u;
}

std::int32_t uniform_int(random_range_t range, xorshift_t<64>& g) {
  const std::uint32_t low = static_cast<std::uint32_t>(range.min) ^ 0x80000000u;
  const std::uint32_t high = static_cast<std::uint32_t>(range.max) ^ 0x80000000u;
  const std::uint32_t span = high - low;
  const std::uint32_t offset = span == 0xFFFFFFFFu ? g() : uniform_index64(g, span + 1);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(range.min) + offset);
}

std::int32_t uniform_int(random_range_t range, xorshift_t<32>& g) {
  const std::uint32_t low = static_cast<std::uint32_t>(range.min) ^ 0x80000000u;
  const std::uint32_t high = static_cast<std::uint32_t>(range.max) ^ 0x80000000u;
  const std::uint32_t span = high - low;
  const std::uint32_t offset = span == 0xFFFFFFFFu ? all_bits32(g) : uniform_index32(g, span + 1);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(range.min) + offset);
}

xorshift_t<32>& program_engine() {
  static xorshift_t<32> engine = [] {
    xorshift_t<32> g;
    // A state of 0 would draw 0 for ever.
    while (g.x == 0) g.x = uid128_t().words[0];
    return g;
  }();
  return engine;
}

std::uint32_t uniform_index32(xorshift_t<32>& g, std::uint32_t n) { return uniform_index_of(g, n, 31); }

std::uint32_t uniform_index64(xorshift_t<64>& g, std::uint32_t n) { return uniform_index_of(g, n, 32); }

std::uint32_t all_bits32(xorshift_t<32>& g) {
  const std::uint64_t d0 = g();
  const std::uint64_t d1 = g();
  return static_cast<std::uint32_t>((d0 << 31) + d1);
}

}  // namespace ostrel::Xorshift
