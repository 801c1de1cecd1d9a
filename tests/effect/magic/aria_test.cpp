// The casting aria: its spawn table, when its rings come, what its setters
// change and the white of an unknown variant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/kit/casting_aria.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace aria_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, AriaSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/magic/golden/aria.txt",
                              effect_test::spawn_table_t::Table({129, 332, 648}));
}

class AriaTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
  }
  // The times at which rings were made over the aria's life, in steps of dt.
  static std::vector<long> RingTimes(efEffect::CAria* aria, double dt) {
    std::vector<long> times;
    EffectFrameTime = 0;
    UpdateEffects(0);
    for (double t = 0; effect_test::LastEffectOf<efEffect::CAria>() == aria && t < 3; t += dt) {
      EffectFrameTime = dt;
      UpdateEffects(dt);
      // To the tenth; a ring young in two frames running counts once.
      const long tenth = 10 * std::lround((t + dt) * 10);
      if (Rings(dt) > 0 && (times.empty() || times.back() != tenth)) times.push_back(tenth);
    }
    return times;
  }
  // The rings, or those made in the last update of `newer_than`.
  static int Rings(double newer_than = 1e9) {
    int n = 0;
    for (const CBillboard* b : effect_test::HeldPieces())
      if (b->m_texture && b->m_texture->name.find("circle_17") != std::string::npos && b->m_time <= newer_than + 1e-9)
        ++n;
    return n;
  }
  d3d_test::PictureFiles files_;
};

// Rings from the first multiple of 0.2 s after 0.3 s while 0.1 s of life is
// left: 0.4 and 0.6 for 0.8 s, 0.4 to 1.0 for 1.2 s.
TEST_F(AriaTest, RingsComeEveryFifthFromFourTenthsUntilATenthIsLeft) {
  auto* short_aria = SpawnAriaVariant(D3DXVECTOR3(0, 0, 0), 1, 2, 0.8);
  EXPECT_EQ((std::vector<long>{40, 60}), RingTimes(short_aria, 0.01));
  effect_test::ResetEffectState();
  auto* long_aria = SpawnAriaVariant(D3DXVECTOR3(0, 0, 0), 1, 2, 1.2);
  EXPECT_EQ((std::vector<long>{40, 60, 80, 100}), RingTimes(long_aria, 0.01));
}

// The position setter drops the constructor's step towards -z; alpha 0 makes
// the streaks invisible but the aria lives on; the switch turns off the
// rings only.
TEST_F(AriaTest, TheSettersMoveFadeAndSwitch) {
  auto* aria = SpawnAriaVariant(D3DXVECTOR3(1, 2, 3), 2, 2, 1.2);
  EXPECT_FLOAT_EQ(2, aria->m_position.z);
  const D3DXVECTOR3 at(1, 2, 3);
  aria->SetPosition(&at);
  EXPECT_FLOAT_EQ(3, aria->m_position.z);
  aria->SetAlpha(0);
  aria->SetSwitch(0, 0);
  EffectFrameTime = 0;
  UpdateEffects(0);
  for (int i = 0; i < 40; ++i) {
    EffectFrameTime = 1.0 / 60;
    UpdateEffects(1.0 / 60);
  }
  EXPECT_EQ(aria, effect_test::LastEffectOf<efEffect::CAria>());
  EXPECT_EQ(0, Rings());
  ASSERT_GT(effect_test::CountPieces(), 0);
  for (const CBillboard* b : effect_test::HeldPieces()) EXPECT_EQ(0u, b->m_base.color >> 24);
}

// Variants outside 1 to 7 are white; a life of 0 ends at the first update.
TEST_F(AriaTest, UnknownVariantsAreWhiteAndNoLifeEndsAtOnce) {
  for (int variant : {0, 8}) {
    auto* aria = SpawnAriaVariant(D3DXVECTOR3(0, 0, 0), variant, 1, 1);
    EXPECT_EQ(0xFFFFFFu, aria->m_color1 & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, aria->m_color3 & 0xFFFFFF);
  }
  effect_test::ResetEffectState();
  SpawnAriaVariant(D3DXVECTOR3(0, 0, 0), 1, 1, 0);
  EffectFrameTime = 0;
  UpdateEffects(0);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CAria>());
}

}  // namespace aria_test
