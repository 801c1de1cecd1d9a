#include "core/band_ratio.h"

#include <string>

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
      double p = c.p;
      bool result = ostrel::core::band_ratio(p, n);
      EXPECT_NEAR(p, c.new_p, 1e-12);
      EXPECT_EQ(result, c.first_true_run != 0 && n >= c.first_true_run) << "run " << n;
    }
  }
}

TEST(SoundVolume, AttenuationAndScaleFollowOneRule) {
  using ostrel::sound::attenuation_to_scale;
  using ostrel::sound::scale_to_attenuation;
  EXPECT_EQ(attenuation_to_scale(-3320, 1.0), -3320);
  EXPECT_EQ(attenuation_to_scale(-3320, 0.5), -4319);
  EXPECT_EQ(attenuation_to_scale(-10000, 1.0), -10000);
  EXPECT_EQ(attenuation_to_scale(-20000, 0.5), -10000);
  EXPECT_EQ(attenuation_to_scale(0, 0.1), -3320);
  EXPECT_EQ(scale_to_attenuation(0.0), -10000);
  EXPECT_EQ(scale_to_attenuation(-1.0), -10000);
  EXPECT_EQ(scale_to_attenuation(2.0), 0);
  EXPECT_EQ(scale_to_attenuation(1e-9), -10000);
}

TEST(Format1024, CutsLongTexts) {
  char buffer[1024];
  ostrel::format_1024(buffer, "%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(std::string(buffer), std::string(1023, 'x'));
}

}  // namespace
