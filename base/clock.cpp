#include "base/clock.h"

#include <atomic>
#include <mutex>

#include "host/sys/sys.h"

namespace {

constexpr clock_source_t monotonic_source = &host::sys::monotonic_ns;

struct clock_state_t {
  std::atomic<clock_source_t> source{monotonic_source};
  std::atomic<std::int64_t> base_ns{0};
  std::atomic<double> last_time{0.0};
};

clock_state_t g_clock;
std::once_flag g_clock_once;

void start_count() {
  std::int64_t ns = 0;
  g_clock.source.load()(ns);  // a failed first read counts from 0
  g_clock.base_ns.store(ns);
  g_clock.last_time.store(0.0);
}

}  // namespace

double GetTime() {
  std::call_once(g_clock_once, start_count);
  double last = g_clock.last_time.load(std::memory_order_relaxed);
  std::int64_t ns = 0;
  if (!g_clock.source.load(std::memory_order_relaxed)(ns)) return last;
  double t = static_cast<double>(ns - g_clock.base_ns.load(std::memory_order_relaxed)) * 1e-9;
  // Keep the largest value returned so far; a reading that went backwards
  // (or is not a number) returns that largest value instead.
  while (t > last) {
    if (g_clock.last_time.compare_exchange_weak(last, t, std::memory_order_relaxed)) return t;
  }
  return last;
}

void SetClockSource(clock_source_t source) {
  std::call_once(g_clock_once, [] {});
  g_clock.source.store(source ? source : monotonic_source);
  start_count();
}
