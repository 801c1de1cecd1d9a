/*
 * Drives GetTime from a replaceable nanosecond source and checks that its seconds start at zero
 * and never decrease. The first test steps a manual source through jumps and failed readings; the
 * second polls the default clock.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

namespace {

// A hand-driven time source: the test sets the next reading.
std::int64_t g_now_ns = 0;
bool g_readable = true;
bool manual_source(std::int64_t& ns) {
  ns = g_now_ns;
  return g_readable;
}

struct manual_clock_t {
  manual_clock_t() {
    // The first reading becomes the origin: 5.25 s later reads as 0.25.
    g_now_ns = 5'000'000'000;
    g_readable = true;
    SetClockSource(&manual_source);
  }
  // Puts the default source back, so later tests do not read the manual one.
  ~manual_clock_t() { SetClockSource(nullptr); }
};

TEST(Clock, CountsFromTheFirstReadingAndNeverGoesBackwards) {
  manual_clock_t clock;
  EXPECT_EQ(GetTime(), 0.0);
  struct step_t {
    const char* name;
    std::int64_t now_ns;
    bool readable;
    double expected;
  } steps[] = {
      {"forward", 5'250'000'000, true, 0.25},
      {"backwards holds", 5'100'000'000, true, 0.25},
      {"unreadable holds", 9'000'000'000, false, 0.25},
      {"forward again", 6'500'000'000, true, 1.5},
      {"same value", 6'500'000'000, true, 1.5},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Steps build on each other: a held value is the one from the step before.
    g_now_ns = s.now_ns;
    g_readable = s.readable;
    EXPECT_DOUBLE_EQ(GetTime(), s.expected);
  }
}

TEST(Clock, SystemClockIsMonotonic) {
  double previous = GetTime();
  EXPECT_GE(previous, 0.0);
  for (int i = 0; i < 1000; ++i) {
    double now = GetTime();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
