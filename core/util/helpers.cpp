/*
 * Small independent helpers, followed by holders that keep shared objects alive until a condition
 * ends. A holder joins the core in its constructor, tests its condition on enabled steps, and then
 * drops its objects and leaves the registry.
 */
#include "core/util/helpers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/format_1024.h"
#include "base/random.h"

void EnterLock(lock_section_t* section) { section->lock(); }
void LeaveLock(lock_section_t* section) { section->unlock(); }
void LeaveHeldLock(lock_holder_t* holder) { holder->section->unlock(); }

namespace ostrel {

float wrap_float(float period, float x) {
  if (std::isnan(x) || std::isnan(period)) return std::numeric_limits<float>::quiet_NaN();
  if (period <= 0) return 0.0f;
  if (std::isinf(period)) return std::numeric_limits<float>::quiet_NaN();
  // An infinite x has no remainder, so it is pinned to an end of the range.
  if (std::isinf(x)) return x < 0 ? 0.0f : period;
  double v = x;
  const double p = period;
  // Lifts a negative x by enough whole periods to make it positive before fmod, which would
  // otherwise keep the sign: with period 360, -400 gains 720 and gives 320.
  if (v < 0) v += (std::floor(-v / p) + 1.0) * p;
  return static_cast<float>(std::fmod(v, p));
}

float random_real(float a, float b) {
  // Rounding to float can lift the largest draws to a fraction of exactly 1, so b itself can come
  // out.
  const float fraction = static_cast<float>(game_random.next()) / 4294967296.0f;
  return a + (b - a) * fraction;
}

float next_float_up(float x) {
  if (std::isnan(x) || x == std::numeric_limits<float>::infinity()) return x;
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  if (x == 0.0f) {
    // Both zeros step to the smallest positive subnormal; decrementing the bits of +0 or
    // incrementing those of -0 would go wrong.
    bits = 1;
  } else if (x > 0) {
    ++bits;
  } else {
    // Negative floats store sign and magnitude, so a smaller bit pattern lies nearer zero.
    --bits;
  }
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

int format_path(char (&buffer)[260], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = format_bounded_v(buffer, sizeof buffer, format, args);
  va_end(args);
  return n;
}

const char* keep_string(std::string text) {
  static const char kEmpty[] = "";
  if (text.empty()) return kEmpty;
  static std::mutex ring_lock;
  static std::array<std::string, 32> ring;
  static unsigned next = 0;
  std::lock_guard<std::mutex> hold(ring_lock);
  std::string& slot = ring[next];
  // The 33rd non-empty text overwrites the first one's slot; empty texts return earlier and use
  // none.
  next = (next + 1) % ring.size();
  slot = std::move(text);
  return slot.c_str();
}

namespace general {

void detail::holder_t::release_and_leave() {
  // The objects are moved to a local first, so destructors that run here find held already empty,
  // and they finish before the holder leaves.
  std::vector<std::shared_ptr<void>> released;
  released.swap(held);
  released.clear();
  suicide();
}

unsell_t::unsell_t(const std::shared_ptr<unsell_t>& self, core::core_t& core, double seconds)
    : seconds_left(seconds) {
  join(core, self);
}

void unsell_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  seconds_left -= state.input_dt;
  if (seconds_left <= 0) release_and_leave();
}

watcher_1_t::watcher_1_t(const std::shared_ptr<watcher_1_t>& self, core::core_t& core, std::weak_ptr<void> watched)
    : watched(std::move(watched)) {
  join(core, self);
}

void watcher_1_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  if (watched.expired()) release_and_leave();
}

}  // namespace general
}  // namespace ostrel
