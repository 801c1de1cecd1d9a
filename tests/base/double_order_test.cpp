/*
 * Checks that double_order_t is a usable map key order even with NaN, which the built-in < leaves
 * unordered against everything. One test compares pairs in both directions, the other counts the
 * entries a map keeps.
 */
#include "base/double_order.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_a = std::numeric_limits<double>::quiet_NaN();
// Negation flips the sign bit, giving a NaN with different bits.
const double nan_b = -std::numeric_limits<double>::quiet_NaN();

TEST(DoubleOrder, OrdersValuesThenOneNaNAfterInfinity) {
  const ostrel::double_order_t less;
  const struct {
    const char* name;
    double a, b;
    bool a_less, b_less;
  } cases[] = {
      {"ordinary values", 1.0, 2.0, true, false},  {"-0 and +0 are one key", -0.0, 0.0, false, false},
      {"NaN after +inf", inf, nan_a, true, false}, {"every NaN is one key", nan_a, nan_b, false, false},
      {"-inf first", -inf, -1e308, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(less(c.a, c.b), c.a_less);
    EXPECT_EQ(less(c.b, c.a), c.b_less);
  }
}

TEST(DoubleOrder, AMapKeepsOneEntryForAllNaNsAndForBothZeros) {
  std::map<double, int, ostrel::double_order_t> marks;
  marks[nan_a] = 1;
  marks[0.5] = 2;
  marks[nan_b] = 3;
  marks[-0.0] = 4;
  marks[0.0] = 5;
  // Five writes leave three keys: zero, 0.5 and NaN, each holding its last write.
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks.begin()->second, 5);
  EXPECT_EQ(marks.rbegin()->second, 3);
}

}  // namespace
