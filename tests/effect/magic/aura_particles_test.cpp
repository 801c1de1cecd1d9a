/*
 * Exercises the aura ring presets and the single drifting pieces they sit beside: what they spawn,
 * where, on which layer, and how a piece moves until its life ends. The first test compares a text
 * dump of six spawn functions with a golden file; the others read the held billboards directly.
 * Pieces and the random generator are global, so a test that spawns several times resets the
 * effect state between spawns, and seeds the generator where random draws would affect the result.
 * Motion is checked either by setting a piece's time by hand and updating it, or by running the
 * whole effect table for one frame.
 */
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/aura_particles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;
using effect_test::HeldPieces;

// Off the origin in x and z, so a ring laid around the origin would fail the radius check; y is 0,
// so a preset's height can be compared with the piece's y directly.
const D3DXVECTOR3 kAuraAt(1, 0, -2);

TEST_F(EffectDeviceTest, AuraParticlesPresetsPuffsAndStreaksSpawnTheirPieces) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const D3DXVECTOR3 drift(0.5f, 1.0f, 0);
  // The drift is captured by reference, which holds because each case is spawned inside this test.
  struct spawn_case_t {
    const char* name;
    std::function<void()> spawn;
  } const cases[] = {
      {"SpawnAuraParticle", [] { SpawnAuraParticle(kAuraAt, 2.0f, 0x3CC85032, 0x32000000, 5, 1.0); }},
      {"SpawnAuraSmoke", [] { SpawnAuraSmoke(kAuraAt, 1.5f, 0.5f); }},
      {"SpawnSmokeDrift", [&] { SpawnSmokeDrift(kAuraAt, 2.0f, 0x80FFFFFF, &drift, 0.4); }},
      {"SpawnBreathPuff", [] { SpawnBreathPuff(kAuraAt, 2.0f, 0x80FFFFFF, 3, 0.5); }},
      {"SpawnFlameSmoke", [] { SpawnFlameSmoke(kAuraAt, 2.0f, 3.0f, 0x80FFA040, 0.5); }},
      {"SpawnWindStreak", [] { SpawnWindStreak(kAuraAt, 0x64FFFFFF, 0.6, 0.4f, 1.0f, 2); }},
  };
  std::string out;
  for (const spawn_case_t& c : cases) {
    effect_test::ResetEffectState();
    // Seeding again for each case keeps its random draws independent of the cases before it, so
    // adding or moving a case leaves the other sections of the golden text alone.
    effect_test::SeedSpawnEngine();
    c.spawn();
    out += "== " + std::string(c.name) + "\n" + effect_test::DumpPieces() + effect_test::DumpEngine();
  }
  effect_test::ResetEffectState();
  test_support::expect_golden("tests/effect/magic/golden/aura_pieces.txt", out);
}

// The presets: ten ring points at the radius and height, one or two
// particles each, on their layers.
TEST_F(EffectTest, AuraPresetsRingTenPointsWithTheirLayers) {
  // Pulse indices 8 and -1 spawn nothing, while index 5 puts its ten on layer 2 instead of 5. The
  // smoke presets give two pieces per point, 20 in all.
  struct preset_case_t {
    const char* name;
    std::function<void()> spawn;
    int on_layer5, on_layer2;
    float height;
  } const cases[] = {
      {"red", [] { SpawnAuraRed(kAuraAt, 2, 1); }, 10, 0, 0},
      {"smoke", [] { SpawnAuraSmoke(kAuraAt, 2, 1); }, 10, 10, 0.6f},
      {"smoke blue", [] { SpawnAuraSmokeBlue(kAuraAt, 2, 1); }, 10, 10, 0.6f},
      {"watery", [] { SpawnAuraWatery(kAuraAt, 2, 1); }, 10, 0, 0},
      {"pulse 0", [] { SpawnAuraPulse(kAuraAt, 2, 1, 0); }, 10, 0, 0},
      {"pulse 5", [] { SpawnAuraPulse(kAuraAt, 2, 1, 5); }, 0, 10, 0},
      {"pulse 7", [] { SpawnAuraPulse(kAuraAt, 2, 1, 7); }, 10, 0, 0},
      {"pulse 8", [] { SpawnAuraPulse(kAuraAt, 2, 1, 8); }, 0, 0, 0},
      {"pulse -1", [] { SpawnAuraPulse(kAuraAt, 2, 1, -1); }, 0, 0, 0},
  };
  for (const preset_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    effect_test::ResetEffectState();
    c.spawn();
    int layer5 = 0, layer2 = 0;
    // Whatever is not on layer 2 is counted under layer 5.
    for (const CBillboard* b : HeldPieces()) {
      (b->m_layer == 2 ? layer2 : layer5) += 1;
      const float dx = b->m_base.position[0] - kAuraAt.x, dz = b->m_base.position[2] - kAuraAt.z;
      EXPECT_NEAR(2.0f, std::sqrt(dx * dx + dz * dz), 1e-4f);
      EXPECT_FLOAT_EQ(c.height, b->m_base.position[1]);
      EXPECT_EQ(1.0, b->m_duration);
    }
    EXPECT_EQ(c.on_layer5, layer5);
    EXPECT_EQ(c.on_layer2, layer2);
  }
  // Index 0 is transparent from start to end.
  effect_test::ResetEffectState();
  SpawnAuraPulse(kAuraAt, 2, 1, 0);
  for (const CBillboard* b : HeldPieces()) EXPECT_EQ(0u, b->m_base.color >> 24);
}

// The particle rises 4.75 to 7 times its size, grows by 1.6 and reaches the
// end colour's channels under the fade of the start alpha.
TEST_F(EffectTest, AnAuraParticleRisesGrowsAndFadesOverItsLife) {
  for (int seed = 0; seed < 20; ++seed) {
    effect_test::ResetEffectState();
    // Twenty different seeds sample the random rise; the nonzero words keep the xorshift state
    // from being all zero, where it would stay.
    ostrel::game_random = ostrel::xorshift128_t{1u + seed, 2, 3, 4};
    CBillboard* b = SpawnAuraParticle(kAuraAt, 2.0f, 0x3CC85032, 0x00FF0000, 5, 1.0);
    ASSERT_NE(nullptr, b);
    // Just short of the 1 s life, so the update evaluates the end values while the piece is still
    // alive. At size 2 the rise must lie between 9.5 and 14.
    b->m_time = 1.0 - 1e-9;
    b->Update(0);
    const float rise = b->m_cur.position[1] - kAuraAt.y;
    EXPECT_GE(rise, 4.75f * 2 - 1e-3f);
    EXPECT_LE(rise, 7.0f * 2 + 1e-3f);
    EXPECT_NEAR(1.6f * b->m_base.size[0], b->m_cur.size[0], 1e-4f);
    EXPECT_EQ(0x00FF0000u, b->m_cur.color & 0xFFFFFF);
  }
}

// Size 0 still registers an invisible piece; a life of 0 or less gives a
// piece without motion that the first update ends, never a NaN position.
TEST_F(EffectTest, ZeroSizeAndLifelessParticlesStayFinite) {
  CBillboard* tiny = SpawnAuraParticle(kAuraAt, 0, 0x3CC85032, 0, 5, 1.0);
  ASSERT_NE(nullptr, tiny);
  EXPECT_EQ(0.0f, tiny->m_base.size[0]);
  const D3DXVECTOR3 drift(1, 1, 1);
  const std::function<CBillboard*(double)> spawns[] = {
      [](double d) { return SpawnAuraParticle(kAuraAt, 1, 0x3CC85032, 0, 5, d); },
      [&](double d) { return SpawnSmokeDrift(kAuraAt, 1, 0x80FFFFFF, &drift, d); },
      [](double d) { return SpawnBreathPuff(kAuraAt, 1, 0x80FFFFFF, 3, d); },
      [](double d) { return SpawnFlameSmoke(kAuraAt, 1, 2, 0x80FFFFFF, d); },
  };
  for (double life : {0.0, -0.5}) {
    for (const auto& spawn : spawns) {
      effect_test::ResetEffectState();
      CBillboard* b = spawn(life);
      ASSERT_NE(nullptr, b);
      // No position interpolator means no speed was derived by dividing by the life.
      EXPECT_EQ(nullptr, b->m_tracks[kTrackPosition].interpolator);
      EXPECT_EQ(1, CountPieces());
      UpdateEffects(1.0 / 60);
      EXPECT_EQ(0, CountPieces());
    }
  }
}

// Without a drift the puff starts with no vertical speed; a drift adds its
// whole vector over the life.
TEST_F(EffectTest, SmokeDriftRisesOnlyByItsPullWithoutADrift) {
  CBillboard* still = SpawnSmokeDrift(kAuraAt, 1, 0x80FFFFFF, nullptr, 0.4);
  ASSERT_NE(nullptr, still);
  EXPECT_EQ(0.0f, still->m_tracks[kTrackPosition].a[1]);
  effect_test::ResetEffectState();
  const float ys[2] = {0, 2};
  float vx[2] = {};
  for (int i = 0; i < 2; ++i) {
    // Both passes start from the same generator state, so the random part of the sideways speed is
    // equal and cancels in the difference below, leaving the drift's 2 / 0.4 = 5.
    ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};
    const D3DXVECTOR3 drift(2, ys[i], 0);
    CBillboard* b = SpawnSmokeDrift(kAuraAt, 1, 0x80FFFFFF, i ? &drift : nullptr, 0.4);
    ASSERT_NE(nullptr, b);
    vx[i] = b->m_tracks[kTrackPosition].a[0];
    if (i) {
      EXPECT_FLOAT_EQ(2 / 0.4f, b->m_tracks[kTrackPosition].a[1]);
    }
  }
  EXPECT_NEAR(2 / 0.4f, vx[1] - vx[0], 1e-4f);
}

}  // namespace
