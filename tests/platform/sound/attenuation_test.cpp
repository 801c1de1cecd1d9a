/*
 * Pins the two volume conversions to worked values: halving the scale takes 999 off -3320, and
 * results stay between -10000 and 0.
 */
#include "platform/sound/attenuation.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundVolume, AttenuationAndScaleFollowOneRule) {
  using ostrel::sound::attenuation_to_scale;
  using ostrel::sound::scale_to_attenuation;
  EXPECT_EQ(attenuation_to_scale(-3320, 1.0), -3320);
  EXPECT_EQ(attenuation_to_scale(-3320, 0.5), -4319);
  EXPECT_EQ(attenuation_to_scale(-10000, 1.0), -10000);
  // -20000 lies under the floor, so the answer is -10000 at 0.5 too.
  EXPECT_EQ(attenuation_to_scale(-20000, 0.5), -10000);
  EXPECT_EQ(attenuation_to_scale(0, 0.1), -3320);
  EXPECT_EQ(scale_to_attenuation(0.0), -10000);
  EXPECT_EQ(scale_to_attenuation(-1.0), -10000);
  EXPECT_EQ(scale_to_attenuation(2.0), 0);
  EXPECT_EQ(scale_to_attenuation(1e-9), -10000);
}

}  // namespace
