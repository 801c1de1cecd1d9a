// The traps of the skill family: the web trap its holder dismisses, the web
// snare, the whirl of sparks and the ground fire.
#include <gtest/gtest.h>

#include <string>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/traps.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace traps_test {

using effect_test::EffectDeviceTest;

using MarksTest = effect_test::PicturedEffectTest;

const D3DXVECTOR3 kOrigin(0, 0, 0);

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

TEST_F(EffectDeviceTest, TrapsSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/skills/golden/traps.txt",
                              effect_test::spawn_table_t::Table({278, 279, 280, 282, 283}));
}

// A non-zero alpha does nothing; alpha 0 fades the stain from 100 and the
// web and ring from 200 to 0 over 0.5 s, and the trap ends as it reaches 0.
TEST_F(MarksTest, ADismissedTrapFadesOverHalfASecond) {
  auto* trap = new efEffect::CSetTrap(kOrigin, 2);
  trap->m_flags |= CEffect::kKeep;
  Step(0);
  trap->SetAlpha(128);
  Step(0.1);
  EXPECT_EQ(0, trap->m_fadeDuration);
  trap->SetAlpha(0);
  Step(0.25);
  EXPECT_EQ(50u, trap->m_pieces[0]->m_cur.color >> 24);
  EXPECT_EQ(100u, trap->m_pieces[1]->m_cur.color >> 24);
  EXPECT_TRUE(IsEffectRegistered(trap));
  Step(0.25);
  EXPECT_FALSE(IsEffectRegistered(trap));
  delete trap;
}

// While the update mask freezes its group the trap neither ages nor fades.
TEST_F(MarksTest, AMaskedTrapHoldsStill) {
  auto* trap = new efEffect::CSetTrap(kOrigin, 2);
  trap->m_flags |= CEffect::kKeep;
  Step(0);
  trap->SetAlpha(0);
  const std::uint32_t saved = EffectUpdateMask;
  EffectUpdateMask = ~trap->m_updateMask;
  const double age = trap->m_pieces[0]->m_time;
  trap->Update(0.3);
  EXPECT_EQ(0, trap->m_fadeElapsed);
  EXPECT_EQ(age, trap->m_pieces[0]->m_time);
  EffectUpdateMask = saved;
  trap->Update(0.3);
  EXPECT_NEAR(0.3, trap->m_fadeElapsed, 1e-12);
  UnregisterEffect(trap);
  delete trap;
}

// Parameter 1 of 0.35 makes three wind streaks; 0 none, but still the sparks.
TEST_F(MarksTest, TheWhirlCountsItsStreaksFromItsDuration) {
  for (const auto& [duration, streaks] : {std::pair{0.35f, 3}, std::pair{0.0f, 0}}) {
    effect_test::ResetEffectState();
    SpawnWhirlSparks(kOrigin, 2, duration);
    int wind = 0, sparks = 0;
    for (const CBillboard* b : effect_test::HeldPieces()) {
      const std::string name = b->m_texture ? b->m_texture->LogName() : "";
      wind += name.find("wind_00") != std::string::npos;
      sparks += name.find("ball_03") != std::string::npos;
    }
    EXPECT_EQ(streaks, wind);
    EXPECT_EQ(20, sparks);
  }
}

// Colour alpha 0 stops the fire in its next update; alpha 1 does not.
TEST_F(MarksTest, TheGroundFireStopsOnAClearColour) {
  auto* fire = new efEffect::CGroundFire(kOrigin, 0xA0C85032, true, 1, 4);
  fire->SetColor(0x01000000);
  EXPECT_TRUE(fire->Update(0.1));
  fire->SetColor(0x00FFFFFF);
  EXPECT_FALSE(fire->Update(0.1));
  delete fire;
}

// The smoke's pre-run spans three seconds: about fifty puffs of every age.
TEST_F(MarksTest, ThePreRunSmokeShowsFullyDeveloped) {
  InitEffectSystem();
  CEffect* smoke = effect_test::RequestEffect(283, kOrigin, 1);
  ASSERT_NE(nullptr, smoke);
  EXPECT_NEAR(50, effect_test::CountPieces(), 1);
  delete smoke;
}

}  // namespace traps_test
