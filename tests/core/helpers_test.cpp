/*
 * Feeds the small core helpers edge cases worked out by hand, then checks on a live core when
 * holder objects let go of what they hold. Results are compared exactly, by value or by bit
 * pattern, unless rounding or NaN rules that out. Two tests touch shared state: the random one
 * puts the engine back at its end, and the text one counts its own calls, so an extra keep_string
 * between its steps would shift the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "base/random.h"
#include "core/util/helpers.h"
#include "core_fixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(SmallHelpers, WrapFloatEdges) {
  const float two_pi = 2 * kPi;
  struct row {
    const char* name;
    float period, x, expected;
  };
  const row rows[] = {
      {"-pi/2", two_pi, -kPi / 2, static_cast<float>(std::fmod(-kPi / 2.0 + two_pi, double(two_pi)))},
      {"2pi", two_pi, two_pi, 0.0f},
      {"-2pi", two_pi, -two_pi, 0.0f},
      {"+inf", two_pi, kInf, two_pi},
      {"-inf", two_pi, -kInf, 0.0f},
      {"period 0", 0.0f, 1.0f, 0.0f},
      {"inside", 10.0f, 3.5f, 3.5f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ostrel::wrap_float(r.period, r.x), r.expected);
  }
  EXPECT_NEAR(ostrel::wrap_float(two_pi, -kPi / 2), 3 * kPi / 2, 1e-6);
  // NaN compares unequal even to itself, so these two cannot be rows of the table.
  EXPECT_TRUE(std::isnan(ostrel::wrap_float(kInf, 1.0f)));
  EXPECT_TRUE(std::isnan(ostrel::wrap_float(1.0f, std::nanf(""))));
}

TEST(SmallHelpers, NextFloatUpEdges) {
  EXPECT_EQ(ostrel::next_float_up(1.0f), 1.0f + std::ldexp(1.0f, -23));
  // Both zeros step to the smallest positive subnormal, whose bit pattern is 1.
  EXPECT_EQ(bits_of(ostrel::next_float_up(-0.0f)), 1u);
  EXPECT_EQ(bits_of(ostrel::next_float_up(0.0f)), 1u);
  EXPECT_EQ(ostrel::next_float_up(-1.0f), std::nextafter(-1.0f, 0.0f));
  EXPECT_EQ(ostrel::next_float_up(-kInf), -std::numeric_limits<float>::max());
  EXPECT_EQ(ostrel::next_float_up(kInf), kInf);
}

TEST(SmallHelpers, RandomRealUsesTheSharedEngine) {
  const ostrel::xorshift128_t saved = ostrel::game_random;
  ostrel::game_random = {1, 2, 3, 4};
  // The range is 2^32 wide, so the result is the raw draw: 1 ^ (1 << 11) = 2049, then 4 ^ 2049 ^
  // (2049 >> 8) = 2061.
  EXPECT_EQ(ostrel::random_real(0.0f, 4294967296.0f), 2061.0f);
  EXPECT_EQ(ostrel::random_real(3.0f, 3.0f), 3.0f);
  ostrel::game_random = saved;
}

TEST(SmallHelpers, KeptTextLivesForThirtyOneMoreCalls) {
  const char* first = ostrel::keep_string("first");
  std::string copy = first;
  for (int i = 0; i < 31; ++i) ostrel::keep_string(std::string("x").append(std::to_string(i)));
  EXPECT_STREQ(first, "first");  // still valid after 31 calls
  // Call 33 in all: with 32 slots it lands on the one `first` points into.
  ostrel::keep_string("thirty-third");
  EXPECT_STREQ(first, "thirty-third");  // the first slot was taken again
  EXPECT_STREQ(ostrel::keep_string(""), "");
}

TEST(SmallHelpers, FormatPathBoundsItsOutput) {
  char path[260];
  EXPECT_EQ(ostrel::format_path(path, "%s\\%03d.png", "ss", 7), 10);
  EXPECT_STREQ(path, "ss\\007.png");
  // 260 bytes leave room for 259 characters and the terminator; the return value is the stored
  // length, not the 300 asked for.
  EXPECT_EQ(ostrel::format_path(path, "%300s", "x"), 259);
}

using core_test::CoreTest;

TEST_F(CoreTest, HoldersReleaseAfterTheirTimeOrWhenTheWatchedObjectGoes) {
  auto core = core_test::make_core();
  CProcess* body = new CProcess("Camp");
  core->update(body, false, 0.1);  // the zero first step

  auto timed = std::make_shared<int>(1);
  std::weak_ptr<int> timed_weak = timed;
  ostrel::pre_shared::make_pre_shared<ostrel::general::unsell_t>(*core, 0.5)->held.push_back(std::move(timed));
  auto watched = std::make_shared<int>(2);
  auto kept = std::make_shared<int>(3);
  std::weak_ptr<int> kept_weak = kept;
  ostrel::pre_shared::make_pre_shared<ostrel::general::watcher_1_t>(*core, watched)->held.push_back(std::move(kept));

  const std::size_t registered = core->registry().size();
  // 0.125 is exact in binary, so four steps add up to exactly the timed holder's 0.5. Both
  // pointers were moved in, which leaves the holders as sole owners and lets expiry prove the
  // release.
  for (int i = 0; i < 4; ++i) core->update(body, false, 0.125);
  EXPECT_TRUE(timed_weak.expired());
  EXPECT_FALSE(kept_weak.expired());
  watched.reset();
  core->update(body, false, 0.125);
  EXPECT_TRUE(kept_weak.expired());
  EXPECT_EQ(core->registry().size(), registered - 2);
}

}  // namespace
