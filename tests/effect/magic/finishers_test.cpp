// The great thunder spell, the flash-line bursts and the bubble spray and
// splashes: their spawn table, the spell's one spiral per update, the three
// flash lines, the scale 0 sizes, the bubbles per step and the splash sizes.
#include <gtest/gtest.h>

#include <string>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/thunder_beam.h"
#include "effect/magic/bubble_splash.h"
#include "effect/magic/flash_lines.h"
#include "effect/magic/planet_thunder.h"
#include "effect/numbers/effect_init.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace magic_finishers_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, ThunderFlashLinesAndSplashesSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  std::string table = effect_test::spawn_table_t::Table({26, 141, 467, 513, 540, 541, 545, 576, 577, 613, 614});
  // The spell runs on to 3.2 s.
  table += effect_test::spawn_table_t::Rows(effect_test::spawn_table_t::Request(105), {6, 24, 60, 120, 240});
  test_support::expect_golden("tests/effect/magic/golden/finishers.txt", table);
}

// An owner that pushes the spell past 0.2, 0.4 and 0.6 s in one update gets
// one new spiral; the next waits for the next 0.2 s mark.
TEST_F(EffectDeviceTest, APlanetSparkMakesOneSpiralPerUpdate) {
  efEffect::CPlanetThunderSpark spark(D3DXVECTOR3(0, 0, 0), 0);
  EXPECT_EQ(1, effect_test::CountEffectsOf("efEffect::CThunderBeam"));
  spark.m_time = 0.65;
  EXPECT_TRUE(spark.Update(0.65));
  EXPECT_EQ(2, spark.m_spirals);
  spark.m_time += 0.1;
  EXPECT_TRUE(spark.Update(0.1));
  EXPECT_EQ(2, spark.m_spirals);
  spark.m_time += 0.1;
  EXPECT_TRUE(spark.Update(0.1));
  EXPECT_EQ(3, spark.m_spirals);
  EXPECT_EQ(3, effect_test::CountEffectsOf("efEffect::CThunderBeam"));
  // The bombs and explosions come once at 1.4 s; the spell ends at 3.2 s.
  spark.m_time = 1.45;
  EXPECT_TRUE(spark.Update(0.7));
  EXPECT_EQ(2, effect_test::CountEffectsOf("efEffect::CThunderBomb"));
  spark.m_time = 3.25;
  EXPECT_FALSE(spark.Update(1.8));
}

// Three lines at 0.04, 0.08 and 0.12 s; a long update makes the rest at once
// and ends the effect with the third.
TEST_F(EffectDeviceTest, FlashLinesComeThreeAndEndWithTheThird) {
  auto* lines = new efEffect::CRazezSkill1(D3DXVECTOR3(0, 0, 0), 40, 0x78C85032, -0.1f);
  EXPECT_TRUE(lines->Update(0));
  lines->m_time = 0.05;
  EXPECT_TRUE(lines->Update(0.05));
  EXPECT_EQ(1, lines->m_lines);
  EXPECT_EQ(1, effect_test::CountPieces());
  lines->m_time = 0.5;
  EXPECT_FALSE(lines->Update(0.45));
  EXPECT_EQ(3, lines->m_lines);
  EXPECT_EQ(3, effect_test::CountPieces());
  delete lines;
}

// A scale of exactly 0 takes 6 for the small bursts and 12 for the large.
TEST_F(EffectDeviceTest, FlashLineBurstsTakeTheirSizeForScaleZero) {
  InitEffectSystem();
  struct case_t {
    int id;
    float size;
  };
  for (const case_t c : {case_t{541, 6}, case_t{613, 6}, case_t{545, 12}, case_t{614, 12}}) {
    SCOPED_TRACE(c.id);
    auto dump = [&](float scale) {
      effect_test::ResetEffectState();
      effect_test::SeedSpawnEngine();
      effect_test::RequestEffect(c.id, D3DXVECTOR3(0, 0, 0), scale);
      UpdateEffects(0);
      return effect_test::DumpPieces();
    };
    EXPECT_EQ(dump(c.size), dump(0));
    EXPECT_NE(dump(c.size), dump(c.size + 1));
  }
}

// Ten bubbles for every 0.1 s step an update passes; none at time 0.
TEST_F(EffectDeviceTest, BubblePoisonMakesTenBubblesPerStep) {
  auto* spray = new efEffect::CBubblePoison(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 0xC832C832, 2);
  EXPECT_TRUE(spray->Update(0));
  EXPECT_EQ(0, effect_test::CountPieces());
  spray->m_time = 0.15;
  EXPECT_TRUE(spray->Update(0.15));
  EXPECT_EQ(10, effect_test::CountPieces());
  spray->m_time = 0.45;
  EXPECT_TRUE(spray->Update(0.3));
  EXPECT_EQ(40, effect_test::CountPieces());
  // The update that reaches 1.0 s still sprays, then the effect ends.
  spray->m_time = 1.05;
  EXPECT_FALSE(spray->Update(0.6));
  EXPECT_EQ(100, effect_test::CountPieces());
  delete spray;
}

// 26 splashes at a ninth of the scale, as 513 at a third of it; the burst's
// splash is the scatter's large one.
TEST_F(EffectDeviceTest, SplashesTakeTheirShareOfTheScale) {
  InitEffectSystem();
  auto dump = [](int id, float scale) {
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    effect_test::RequestEffect(id, D3DXVECTOR3(0, 0, 0), scale);
    return effect_test::DumpPieces();
  };
  EXPECT_EQ(dump(513, 3), dump(26, 9));
  effect_test::ResetEffectState();
  SpawnBloodBurst(D3DXVECTOR3(0, 0, 0), 9);
  const std::vector<const CBillboard*> burst = effect_test::HeldPieces();
  ASSERT_EQ(1u, burst.size());
  const float big = burst[0]->m_base.size[0];
  EXPECT_FLOAT_EQ(2.8f * 3, big);
  effect_test::ResetEffectState();
  SpawnBloodSplashScatter(D3DXVECTOR3(0, 0, 0), 9);
  const std::vector<const CBillboard*> scatter = effect_test::HeldPieces();
  ASSERT_EQ(25u, scatter.size());
  EXPECT_FLOAT_EQ(big, scatter.back()->m_base.size[0]);
  // The small ones start 0.28 s after the large one, 0.02 s apart.
  EXPECT_NEAR(-0.28, scatter.front()->m_time, 1e-9);
  EXPECT_NEAR(-0.30, scatter[1]->m_time, 1e-9);
}

}  // namespace magic_finishers_test
