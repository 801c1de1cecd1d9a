/*
 * Checks the knife hits: the slash effect that lays its streaks over time, and the spawn functions
 * that combine it with rings, flashes and glows. The slash is found in the effect table and its
 * pieces among the held ones, so a test can check the two apart. One test compares a whole hit
 * with a golden dump; the others check timing, alpha shares, angles, scale and delay. Effects and
 * pieces are global, so loops over several cases reset them at the start of each round.
 */
#include "effect/kit/knife_hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/numbers/effect_init.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;
using effect_test::HeldPieces;
using efEffect::CKnifeSkill;

const D3DXVECTOR3 kKnifeAt(1, 0, -2);

// The pointers belong to the effect table, so the tests fetch the list again after each reset
// instead of keeping it.
std::vector<const CKnifeSkill*> Slashes() {
  std::vector<const CKnifeSkill*> out;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* k = dynamic_cast<const CKnifeSkill*>(e)) out.push_back(k);
  return out;
}

TEST_F(EffectDeviceTest, KnifeSlashHitSpawnsItsPieces) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  // Sizes and directions draw on the random engine, so the seed has to be set right before the
  // spawn for the dump to repeat.
  effect_test::SeedSpawnEngine();
  SpawnKnifeSlashHit(kKnifeAt, 0xC8643296, 1.0f);
  // Taken before the reset, which would clear the pieces that the dump describes.
  const std::string out = effect_test::DumpPieces() + effect_test::DumpEngine();
  effect_test::ResetEffectState();
  test_support::expect_golden("tests/effect/kit/golden/knife_slash_pieces.txt", out);
}

// One streak per 0.04 s crossed, the effect ending with its third; a long
// frame lays what it crossed at once and never more than three.
TEST_F(EffectTest, TheSlashLaysThreeStreaksAndEndsWithTheThird) {
  // Each entry of alive is what Update must return for the step at the same index; false means the
  // slash has ended.
  struct schedule_case_t {
    std::vector<double> steps;
    std::vector<bool> alive;
  } const cases[] = {
      {{0, 0.04, 0.04, 0.04}, {true, true, true, false}},
      {{0, 0.02, 0.02, 0.02}, {true, true, true, true}},
      {{0, 0.12}, {true, false}},
      {{0, 0.5}, {true, false}},
  };
  for (const schedule_case_t& c : cases) {
    effect_test::ResetEffectState();
    auto* slash = new CKnifeSkill(kKnifeAt, 6, 0x78643296, 0.5f, 2.0f);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Update is called directly here, not through UpdateEffects, so the test moves the clock
      // itself, and it must do so first because Update expects the time at the end of the step.
      slash->m_time += c.steps[i];
      EXPECT_EQ(c.alive[i], slash->Update(c.steps[i])) << i;
    }
    // Steps that add up to 0.06 s cross 0.04 once and give one streak. The 0.5 s step crosses
    // twelve intervals and still lays three.
    EXPECT_EQ(std::min(3, slash->m_count), CountPieces());
    for (const CBillboard* b : HeldPieces()) {
      EXPECT_FLOAT_EQ(6.0f / 20 * 2, b->m_base.size[1]);
      EXPECT_EQ(0.5f, b->m_base.rotation);
      EXPECT_EQ(0, b->m_depthTest);
    }
    // The test drives this slash by hand and so also frees it, whether or not it has ended.
    delete slash;
  }
}

// Alpha k/5 is k times the truncated fifth; the slash hit's rings take the
// halved alpha, its flashes 4/5 and its slash 3/5.
TEST_F(EffectTest, KnifeColoursTakeTheirAlphaShares) {
  // 0xC8 is 200, a fifth is 40 and three of them make 120, or 0x78. In the same way 0xDC is 220
  // and gives 132, or 0x84.
  EXPECT_EQ(0x78643296u, AlphaFifths(0xC8643296, 3));
  EXPECT_EQ(0x84C85032u, AlphaFifths(0xDCC85032, 3));
  SpawnKnifeSlashHit(kKnifeAt, 0xC8643296, 1.0f);
  // A colour that no piece has leaves its entry missing, and reading it below gives 0, so the
  // checks fail instead of passing by chance.
  std::map<std::string, std::uint32_t> alpha;
  for (const CBillboard* b : HeldPieces()) {
    const std::uint32_t a = b->m_base.color >> 24;
    if (b->m_base.color == 0x64643296) alpha["ring"] = a;
    if (b->m_base.color == 0xA0643296) alpha["flash"] = a;
  }
  EXPECT_EQ(100u, alpha["ring"]);
  EXPECT_EQ(160u, alpha["flash"]);
  ASSERT_EQ(1u, Slashes().size());
  EXPECT_EQ(0x78643296u, Slashes()[0]->m_color);
  EXPECT_FLOAT_EQ(7.5f * 0.8f, Slashes()[0]->m_length);
}

TEST_F(EffectTest, AngledRingHitsTurnByTheirMirroredAngle) {
  struct angle_case_t {
    // The angle is wrapped first, -30 to 330, and a negative mirror then takes it from 360, giving
    // 30. The sign alone matters: -0.5 turns 45 into 315 just as -1 would, and 0 leaves the angle
    // as it is.
    float angle, mirror, degrees;
  } const cases[] = {{-30, -1, 30}, {-30, 0, 330}, {45, 1, 45}, {45, -0.5f, 315}};
  for (const angle_case_t& c : cases) {
    effect_test::ResetEffectState();
    SpawnKnifeRingHitAngled(kKnifeAt, 1, c.angle, c.mirror);
    ASSERT_EQ(1u, Slashes().size());
    EXPECT_NEAR(c.degrees * 0.017453292f, Slashes()[0]->m_rotation, 1e-5f) << c.angle << " " << c.mirror;
    EXPECT_EQ(0x786464C8u, Slashes()[0]->m_color);
  }
}

// Number 65 keeps its own scale of 7; the delayed burst makes no slash and
// every piece waits at least the delay.
TEST_F(EffectTest, NumberSixtyFiveKeepsItsScaleAndTheDelayedBurstWaits) {
  InitEffectSystem();
  // Two request scales must give the same slash length, 7.5 * 7 = 52.5, which shows that the
  // request's scale has no part in it.
  for (float scale : {1.0f, 3.0f}) {
    effect_test::ResetEffectState();
    EffectRequest request;
    request.id = 65;
    request.position = kKnifeAt;
    request.scale = scale;
    CreateEffectById(request);
    ASSERT_EQ(1u, Slashes().size());
    EXPECT_FLOAT_EQ(7.5f * 7, Slashes()[0]->m_length);
  }
  effect_test::ResetEffectState();
  SpawnKnifeBurstDelayed(kKnifeAt, 1, 0.3);
  EXPECT_TRUE(Slashes().empty());
  EXPECT_LT(3 + 24 + 32, CountPieces());
  // Some pieces may have a further delay of their own, so the clock is checked as an upper limit
  // and not for equality; 1e-9 allows for rounding.
  for (const CBillboard* b : HeldPieces()) EXPECT_LE(b->m_time, -0.3 + 1e-9);
}

}  // namespace
