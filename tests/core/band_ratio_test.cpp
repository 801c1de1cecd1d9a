/*
 * Runs band_ratio over a table of chances and run lengths, checking both the chance it writes back
 * and the answer it returns.
 */
#include "core/band_ratio.h"

#include <gtest/gtest.h>

namespace {

TEST(BandRatio, ReshapesTheChanceAndBreaksStreaks) {
  struct case_t {
    double p;
    double new_p;
    unsigned first_true_run;  // 0: never true
  } cases[] = {
      {0.0, 0.0, 1},
      {0.1, 0.1 / 0.15 * 0.175, 1},
      {0.15, 0.175, 1},
      {0.2, 0.05 / 0.15 * 0.176 + 0.149, 2},
      {0.3, 0.325, 2},
      {0.4, 0.1 / 0.15 * 0.176 + 0.299, 0},
      {0.5, 0.5, 3},
      {0.6, 0.05 / 0.15 * 0.176 + 0.525, 0},
      {0.7, 0.675, 2},
      {0.85, 0.825, 1},
      {1.0, 1.001, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    for (unsigned n = 0; n <= 4; ++n) {
      // The call overwrites its argument, so each run length starts from a fresh copy.
      double p = c.p;
      bool result = ostrel::core::band_ratio(p, n);
      EXPECT_NEAR(p, c.new_p, 1e-12);
      // For 0.2 the first true run is 2, so runs 0 and 1 give false and 2 to 4 give true.
      EXPECT_EQ(result, c.first_true_run != 0 && n >= c.first_true_run) << "run " << n;
    }
  }
}

}  // namespace
