// The numbers popped over units: which effect shows a change and the whole
// number it shows.
#include "interface/popups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace I = ostrel::Interface;

TEST(PopNumber, LossesGainsAndNoChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row_t {
    double value;
    bool zero_as_loss;
    I::pop_number_t expected;
  };
  // The sign picks the effect and the fraction is cut toward zero, so -0.5 is a loss that shows 0.
  // NaN is neither below nor above zero and goes the way of 0.0, which zero_as_loss decides. A
  // size beyond 32 bits stops at 2147483647.
  const row_t rows[] = {
      {-12.7, false, {I::pop_loss_effect, 12}},
      {12.7, false, {I::pop_gain_effect, 12}},
      {12.7, true, {I::pop_gain_effect, 12}},
      {-0.5, false, {I::pop_loss_effect, 0}},
      {0.0, false, {I::pop_gain_effect, 0}},
      {0.0, true, {I::pop_loss_effect, 0}},
      {nan, false, {I::pop_gain_effect, 0}},
      {nan, true, {I::pop_loss_effect, 0}},
      {-1e12, false, {I::pop_loss_effect, 2147483647}},
  };
  for (const row_t& r : rows) {
    EXPECT_EQ(I::pop_number(r.value, r.zero_as_loss), r.expected) << r.value << " " << r.zero_as_loss;
  }
}

}  // namespace
