#include "battle/ai/weighted_choice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "base/installed.h"
#include "core/band_ratio.h"

namespace ostrel::battle::logic {

namespace {

std::int32_t saturating_inc(std::int32_t v) { return v < INT32_MAX ? v + 1 : INT32_MAX; }

void renew(choice_memory_t& memory) {
  if (memory.stamp == choice_epoch()) return;
  memory.stamp = choice_epoch();
  memory.history.clear();
  memory.count = 0;
}

std::uint8_t record(choice_memory_t& memory, std::uint8_t value) {
  renew(memory);
  memory.count = saturating_inc(memory.count);
  memory.history[value] = memory.count;
  if (value == memory.last) {
    memory.streak = saturating_inc(memory.streak);
  } else {
    memory.last = value;
    memory.streak = 1;
  }
  return value;
}

// Whether a run of `level` outcomes is long enough to break for the share's
// band; the band's reshaping of the share is not wanted here.
bool band_test(double share, std::int64_t level) {
  double p = share;
  const auto n = static_cast<unsigned>(std::clamp<std::int64_t>(level, 0, UINT_MAX));
  return core::band_ratio(p, n);
}

double total_of(const std::vector<weighted_option_t>& options) {
  double total = 0.0;
  for (const weighted_option_t& o : options) total += o.weight;
  return total;
}

// One draw over the options (never empty): the first whose weight exceeds
// what is left of the draw, the last when the walk runs out.
const weighted_option_t& draw(const std::vector<weighted_option_t>& options, Xorshift::xorshift_t<64>& copy,
                              double total) {
  const double u = copy.canonical();
  double x = u * std::nextafter(total, std::numeric_limits<double>::infinity());
  for (const weighted_option_t& o : options) {
    if (x < o.weight) return o;
    x -= o.weight;
  }
  return options.back();
}

}  // namespace

std::uint32_t& choice_epoch() {
  static std::uint32_t epoch = 0;
  // Tests that move it find it back at 0.
  static const bool registered = (on_restore([] { epoch = 0; }), true);
  (void)registered;
  return epoch;
}

std::uint8_t weighted_choice(choice_memory_t& memory, Xorshift::xorshift_t<64>& engine,
                             std::vector<weighted_option_t> options, std::uint8_t fallback) {
  // NaN weights go too: the order below needs comparable weights.
  std::erase_if(options, [](const weighted_option_t& o) { return !(o.weight > 0.0); });
  if (options.empty()) return fallback;
  if (options.size() == 1) return record(memory, options.front().value);

  Xorshift::xorshift_t<64> copy = Xorshift::copy_then_step(engine);
  std::stable_sort(options.begin(), options.end(), [](const weighted_option_t& a, const weighted_option_t& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.value > b.value;
  });
  const double total = total_of(options);
  const weighted_option_t pick = draw(options, copy, total);
  const double share = pick.weight / total;
  if (memory.streak == 0) return record(memory, pick.value);

  if (share < 0.5 && pick.value == memory.last && band_test(share, memory.streak)) {
    std::vector<weighted_option_t> rest = options;
    std::erase_if(rest, [&pick](const weighted_option_t& o) { return o.value == pick.value; });
    // Every option carried the repeated value: the pick stands.
    if (rest.empty()) return record(memory, pick.value);
    return record(memory, draw(rest, copy, total_of(rest)).value);
  }

  if (share > 0.5 && pick.value != memory.last) {
    renew(memory);
    std::int64_t since = INT32_MAX;
    for (const auto& [value, at] : memory.history)
      if (value != pick.value) since = std::min<std::int64_t>(since, std::int64_t{memory.count} - at);
    if (band_test(share, since)) return record(memory, memory.last);
  }
  return record(memory, pick.value);
}

}  // namespace ostrel::battle::logic
