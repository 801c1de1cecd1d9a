/*
 * Runs the effects that emit pieces over time. An emitter is created with new, takes its place in
 * the global effect table and is then moved on by UpdateEffects, whose first call counts as step
 * 0. The tests read the pieces it has made, its own counters, or the number of effects left on the
 * logic layer, which shows whether it has ended. Tests that look at an emitter after its end set
 * kKeep first and delete it themselves.
 */
#include "effect/kit/emitters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/kit/status_particles.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

const D3DXVECTOR3 kCentre(1, 0, -2);

struct emitter_case_t {
  const char* name;
  std::function<void()> make;
};

// Free table slots are null and are passed over. With kEffectLogicLayer this counts the living
// emitters, as their pieces are counted separately by CountPieces.
int EffectsOnLayer(int layer) {
  int count = 0;
  for (const CEffect* e : EffectTable.slots) count += e && e->m_layer == layer ? 1 : 0;
  return count;
}

// The updates of the table: the first (step 0), then the given steps.
void RunSteps(std::initializer_list<double> steps) {
  // The first update does not advance the clock, so it is spent here and the steps that follow add
  // up to the emitter's real age.
  UpdateEffects(0);
  for (double dt : steps) UpdateEffects(dt);
}

TEST_F(EffectDeviceTest, EmittersSpawnTheirPiecesInOrder) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  // Captured by reference and handed on by address, so it must outlive every update of the smoke
  // and not just its construction.
  const D3DXVECTOR3 drift(0, 0.5f, 0);
  const std::vector<emitter_case_t> cases = {
      {"CConcentrate", [] { new efEffect::CConcentrate(kCentre, 0xC86464C8, 5, 0.5, 0.04, 2.0f, 1.0f); }},
      {"CSmoke", [&] { new efEffect::CSmoke(kCentre, 2.0f, 0x78F0F0F0, &drift, 0.03, 1.0f, 0.5f); }},
      {"CSmokeBall", [] { new efEffect::CSmokeBall(kCentre, 0x00F0F0F0, 0x00B4B4B4, 1.0); }},
      {"CExplode ring", [] { new efEffect::CExplode(kCentre, 4.0f, false, 0xC8C86432, 0xFFFFFFFF, false, 0.4, 3.8f, 0); }},
      {"CExplode sphere scatter",
       [] { new efEffect::CExplode(kCentre, efEffect::CExplode::kScatter, true, 0xC8C86432, 3, true, 0.4, 3.8f, 1.5f); }},
      {"CBatStatus", [] { new efEffect::CBatStatus(kCentre, 0xA0969632, 0x78969632, 5); }},
      {"CMagicSquare", [] { new efEffect::CMagicSquare(kCentre, 0xC86464C8, 2.0f, 3.0f, 1.0); }},
      {"CSkill", [] { new efEffect::CSkill(kCentre, 0xC8C86432, 2.0f, 1.5f, 1.0); }},
      {"SpawnBubbleCloud", [] { SpawnBubbleCloud(kCentre, 0xA032C832, 3.0f, 3); }},
  };
  std::string out;
  for (const emitter_case_t& c : cases) {
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    c.make();
    // The uneven steps add up to 2/15 s, about 0.133 s. The dump therefore covers pieces from
    // several updates, some already moved by their tracks.
    RunSteps({1.0 / 30, 1.0 / 30, 1.0 / 15});
    out += "== " + std::string(c.name) + "\n" + effect_test::DumpPieces() + effect_test::DumpEngine();
  }
  effect_test::ResetEffectState();
  test_support::expect_golden("tests/effect/kit/golden/emitter_pieces.txt", out);
}

// An interval of 0 must neither divide by zero nor emit without end. The emitters stay silent but
// still live their 0.6 s: present at 0.5 s, gone at 0.625 s.
TEST_F(EffectTest, AZeroIntervalEmitsNothingButLivesItsTime) {
  new efEffect::CConcentrate(kCentre, 0xC86464C8, 5, 0.6, 0, 2.0f, 1.0f);
  new efEffect::CSmoke(kCentre, 2.0f, 0x78F0F0F0, nullptr, 0, 1.0f, 0);
  RunSteps({0.25, 0.25});
  EXPECT_EQ(0, CountPieces());
  EXPECT_EQ(2, EffectsOnLayer(kEffectLogicLayer));
  UpdateEffects(0.125);  // 0.625 s: both lives of 0.6 s are over
  EXPECT_EQ(0, EffectsOnLayer(kEffectLogicLayer));
}

TEST_F(EffectTest, AStepAcrossThreeIntervalsEmitsThreeTimes) {
  auto* explode = new efEffect::CExplode(kCentre, 4.0f, false, 0xC8C86432, 0xFFFFFFFF, false, 0.8, 3.8f, 0);
  // At 0.05 s the first interval of 0.1 s is not yet over, so there is no flame.
  RunSteps({0.05});
  EXPECT_EQ(0, explode->m_flameCount);
  UpdateEffects(0.3);  // 0.35 s crosses 0.1, 0.2 and 0.3
  // Three intervals in one step give four flames each, the same 12 that three shorter steps would
  // give, so a slow frame loses none.
  EXPECT_EQ(12, explode->m_flameCount);
  EXPECT_EQ(12, CountPieces());
}

// A duration of 0 is over on the very first update, even though that step is 0.
TEST_F(EffectTest, AnExplosionWithoutDurationEndsAtOnce) {
  new efEffect::CExplode(kCentre, 4.0f, false, 0xC8C86432, 0xFFFFFFFF, false, 0, 3.8f, 0);
  UpdateEffects(0);
  EXPECT_EQ(0, EffectsOnLayer(kEffectLogicLayer));
}

TEST_F(EffectTest, ASmokeCloudEmitsOnlyForItsLastTwoThirds) {
  efEffect::CSmoke* smoke = SpawnSmokeCloud(kCentre, 3.0f, 0x78F0F0F0);
  // The loop below reads m_time after the cloud has ended, so the object has to outlive its
  // removal from the table.
  smoke->m_flags |= CEffect::kKeep;
  EXPECT_DOUBLE_EQ(0.2, smoke->m_time);
  UpdateEffects(0);
  while (IsEffectRegistered(smoke) && smoke->m_time < 2) UpdateEffects(0.05);
  // The life is 0.6 s and the clock starts at 0.2, which leaves 0.4 s. The end is noticed up to
  // one step of 0.05 late, hence the tolerance.
  EXPECT_NEAR(0.4, smoke->m_time - 0.2, 0.05 + 1e-9);
  // floor(0.6 / 0.012) - floor(0.2 / 0.012) emissions of one puff each.
  EXPECT_NEAR(50 - 16, CountPieces(), 1);
  // kKeep leaves the object to the test, so it is freed here.
  delete smoke;
}

// Size 0 falls back to 1.8, so the glows measure 0.36 to 0.72, from 0.2 and 0.4 of it. No smoke is
// made, which leaves one emitter on the logic layer.
TEST_F(EffectTest, ABurstWithoutSizeUsesTheDefaultGlowAndNoSmoke) {
  SpawnBatStatusBurst(kCentre, 0xA0969632, 0, 0, 0x78969632, 5);
  ASSERT_EQ(90, CountPieces());
  for (const CBillboard* b : GetVertexMgr(5)->m_billboards.slots) {
    EXPECT_GE(b->m_base.size[0], 0.2f * 1.8f);
    EXPECT_LE(b->m_base.size[0], 0.4f * 1.8f);
  }
  EXPECT_EQ(1, EffectsOnLayer(kEffectLogicLayer)) << "only the status cloud";
}

TEST_F(EffectTest, ASkillAuraAtDoubleSpeedMakesFourRingsThenEnds) {
  auto* aura = new efEffect::CSkill(kCentre, 0xC8C86432, 2.0f, 1.5f, 2.0);
  aura->m_flags |= CEffect::kKeep;
  UpdateEffects(0);
  std::vector<int> rings;
  for (int i = 0; i < 10 && IsEffectRegistered(aura); ++i) {
    // The clock passes 0.05 at the second step (0.0625), 0.1 at the fourth (0.125), 0.15 at the
    // fifth (0.15625) and 0.2 at the seventh (0.21875). The list has seven entries and not ten
    // because the aura leaves the table there.
    UpdateEffects(1.0 / 32);
    rings.push_back(aura->m_ringCount);
  }
  EXPECT_EQ((std::vector<int>{0, 1, 1, 2, 3, 3, 4}), rings) << "rings at 0.05 s steps, the fourth ends it";
  delete aura;
}

TEST_F(EffectTest, ARainbowBurstMakesItsCloudsOnlyWithAHeight) {
  struct Case {
    float size;
    int smokes, clouds;
  };
  // Size 0 turns off the smoke and the status clouds, while the glow bursts are made regardless of
  // it.
  for (const Case& c : {Case{6.0f, 6, 5}, Case{0.0f, 0, 0}}) {
    SCOPED_TRACE(c.size);
    effect_test::ResetEffectState();
    SpawnBatStatusRainbow(kCentre, c.size);
    EXPECT_EQ(180, CountPieces()) << "six glow bursts of 30";
    int smokes = 0, clouds = 0;
    for (const CEffect* e : EffectTable.slots) {
      smokes += dynamic_cast<const efEffect::CSmoke*>(e) ? 1 : 0;
      clouds += dynamic_cast<const efEffect::CBatStatus*>(e) ? 1 : 0;
    }
    EXPECT_EQ(c.smokes, smokes);
    EXPECT_EQ(c.clouds, clouds);
  }
}

TEST_F(EffectTest, AMagicSquareHeldByAlphaEndsAfterItsLifeOnceReleased) {
  auto* square = new efEffect::CMagicSquare(kCentre, 0xC86464C8, 2.0f, 3.0f, 0.25);
  // A nonzero alpha holds the square: at 0.375 s it is past its life of 0.25 s and still there.
  // Setting 0 lifts the hold, and the next update ends it.
  square->SetAlpha(255);
  RunSteps({0.125, 0.125, 0.125});
  EXPECT_EQ(1, EffectsOnLayer(kEffectLogicLayer)) << "held past its life";
  square->SetAlpha(0);
  UpdateEffects(0.125);
  EXPECT_EQ(0, EffectsOnLayer(kEffectLogicLayer));
}

TEST_F(EffectTest, AnAuraWithAlphaZeroEndsAtItsNextUpdate) {
  auto* aura = new efEffect::CSkill(kCentre, 0xC8C86432, 2.0f, 1.5f, 1.0);
  UpdateEffects(0);
  aura->SetAlpha(0);
  // The aura is a mere 0.01 s old, so it is the alpha of 0 that ends it here and not its age.
  UpdateEffects(0.01);
  EXPECT_EQ(0, EffectsOnLayer(kEffectLogicLayer));
}

}  // namespace
