// The arrows of the elemental family: their spawn table, what they make on
// arrival, the mesh and glow a blue arrow goes without, the trail's streaks
// near the end of the flight and the mesh's spin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_sound.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/rotate_hit.h"
#include "effect/magic/arrows.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"
#include "tests/support/x_files.h"

namespace arrows_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, ArrowsSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/magic/golden/arrows.txt",
                              effect_test::spawn_table_t::Table({69, 70, 71, 74, 75, 76, 237, 245, 271, 274, 601},
                                                                {6, 24, 60, 190}));
}

std::vector<std::string>* g_sounds = nullptr;
void note_sound(const char* name, std::int32_t, double) {
  if (g_sounds) g_sounds->push_back(name);
}

class ArrowTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
    files_.Raw("mesh\\obj\\arrow01.x", test_support::quads_model_text({{"Arrow", "", 0}}));
    g_sounds = &sounds_;
    saved_ = SetSoundRequestObserver(note_sound);
  }
  void TearDown() override {
    SetSoundRequestObserver(saved_);
    g_sounds = nullptr;
    EffectDeviceTest::TearDown();
  }
  // Runs the table until the arrow has ended (at most 3 s) in steps of dt.
  void Fly(double dt) {
    for (double t = 0; t < 3 && effect_test::LastEffectOf<efEffect::CArrow>(); t += dt) {
      EffectFrameTime = dt;
      UpdateEffects(dt);
    }
  }
  bool Heard(const char* name) const {
    for (const std::string& s : sounds_)
      if (s == name) return true;
    return false;
  }
  d3d_test::PictureFiles files_;
  std::vector<std::string> sounds_;
  SoundRequestObserver saved_ = nullptr;
};

const D3DXVECTOR3 kStart(0, 1, 0), kTarget(6, 1, 0);

// Charged arrows never burst; a level-0 arrow of hit kind 0 without the
// fountain makes nothing when it arrives, one of kind 1 its burst.
TEST_F(ArrowTest, OnlyLevelZeroArrowsWithAHitKindBurstAtArrival) {
  SpawnChargedArrow3(kStart, kTarget, 1, false, 0.3);
  Fly(1.0 / 60);
  EXPECT_FALSE(Heard("sb023"));
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CRotateHit>());

  effect_test::ResetEffectState();
  sounds_.clear();
  new efEffect::CArrow(kStart, (kStart + kTarget) * 0.5f, kTarget, 1, 0, 0, 0, 0, false, 0.3);
  Fly(1.0 / 60);
  EXPECT_EQ(0, effect_test::CountPieces());
  EXPECT_FALSE(Heard("sb023"));

  effect_test::ResetEffectState();
  SpawnArcArrow1(kStart, kTarget, 2, 1, false, 0.3);
  Fly(1.0 / 60);
  EXPECT_TRUE(Heard("sb023"));
}

// The fountain replaces the hit of the third arc arrow.
TEST_F(ArrowTest, TheFountainArrowThrowsOnlyItsFountain) {
  SpawnArcArrow3(kStart, kTarget, 2, 1, true, 0.3);
  Fly(1.0 / 60);
  EXPECT_FALSE(Heard("sb023"));
  EXPECT_FALSE(Heard("ef803"));
}

// A blue arrow has neither mesh nor held glow, whatever its level.
TEST_F(ArrowTest, ABlueArrowHasNoMeshAndNoHeldGlow) {
  SpawnChargedArrow2(kStart, kTarget, 1, true, 0.3);
  const auto* blue = effect_test::LastEffectOf<efEffect::CArrow>();
  ASSERT_NE(nullptr, blue);
  EXPECT_FALSE(blue->m_mesh.Loaded());
  EXPECT_EQ(nullptr, blue->m_heldGlow);
  SpawnChargedArrow2(kStart, kTarget, 1, false, 0.3);
  const auto* plain = effect_test::LastEffectOf<efEffect::CArrow>();
  EXPECT_TRUE(plain->m_mesh.Loaded());
  EXPECT_NE(nullptr, plain->m_heldGlow);
}

// The streaks made in the last update of dt.
int NewStreaks(double dt) {
  int n = 0;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && b->m_texture->name.find("effect06") != std::string::npos && b->m_time <= dt + 1e-9) ++n;
  return n;
}

// No streaks for trail points within 0.03 s of the arrival (0.31 s): the
// point of the frame that crosses 0.27 s still has them, the one that
// crosses 0.30 s (laid at 0.29 s) none.
TEST_F(ArrowTest, NoStreaksComeWithinThreeHundredthsOfTheArrival) {
  SpawnChargedArrow2(kStart, kTarget, 1, false, 0.31);
  int before = 0, after = 0;
  double t = 0;
  for (int frame = 0; frame < 50; ++frame) {
    const double dt = frame == 0 ? 0 : 0.01;
    t += dt;
    EffectFrameTime = dt;
    UpdateEffects(dt);
    (t < 0.285 ? before : after) += NewStreaks(dt);
  }
  EXPECT_GT(before, 0);
  EXPECT_EQ(0, after);
}

// The path runs straight at constant speed with the apex at the midpoint;
// the mesh spins trunc(64 T) half turns, none under 1/64 s.
TEST(ArrowFlight, StraightPathsAndTheSpin) {
  const ArrowPath path{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(4, 0, 0)};
  for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) EXPECT_NEAR(4 * f, path.Point(f).x, 1e-5) << f;
  const auto same_turn = [&](double flight, float f) {
    const D3DXMATRIX a = ArrowWorld(path, 0, flight, 1, 0);
    const D3DXMATRIX b = ArrowWorld(path, f, flight, 1, 0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (std::abs(a.m[r][c] - b.m[r][c]) > 1e-5) return false;
    return true;
  };
  EXPECT_TRUE(same_turn(0.015, 0.25));
  EXPECT_FALSE(same_turn(1.0 / 64, 0.25));
  // A flight of no time has arrived from the start.
  EXPECT_FLOAT_EQ(1, ArrowFraction(0, 0));
  EXPECT_FLOAT_EQ(1, ArrowFraction(0, -1));
  EXPECT_FLOAT_EQ(0.5f, ArrowFraction(0.5, 1));
}

}  // namespace arrows_test
