// The long-lived emitters: their spawn table (as a keeping holder runs
// them), the circle trap's warm start and emission ages, the pause at alpha
// 0, the smoke column that ignores it, the twinkle's colour and the holder's
// whole protocol over 695 to 698.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/long_emitters.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace long_emitters_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, LongEmittersSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/skills/golden/long_emitters.txt",
                              effect_test::spawn_table_t::Table({695, 696, 697, 698}));
}

class EmitterTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
  }
  static void Step(double dt) {
    EffectFrameTime = dt;
    UpdateEffects(dt);
  }
  static int Named(const char* name, double* youngest = nullptr) {
    int n = 0;
    for (const CBillboard* b : effect_test::HeldPieces())
      if (b->m_texture && b->m_texture->name.find(name) != std::string::npos) {
        ++n;
        if (youngest) *youngest = std::min(*youngest, b->m_time);
      }
    return n;
  }
  d3d_test::PictureFiles files_;
};

// The trap lays a second of its circle at construction; its first update
// through the table (dt 0) adds nothing.
TEST_F(EmitterTest, TheCircleTrapStartsFullyFormed) {
  auto* trap = new efEffect::CCircleTrap(D3DXVECTOR3(0, 0, 0), 2);
  const int warm = effect_test::CountPieces();
  EXPECT_EQ(5 + 10 + 10 + 1, warm);
  RegisterEffect(trap, 1);
  Step(0);
  // Those still within their lives show; none is new.
  double youngest = 1e9;
  EXPECT_GT(Named("s_ring0", &youngest) + Named("circle_04"), 0);
  for (const CBillboard* b : effect_test::HeldPieces()) youngest = std::min(youngest, b->m_time);
  EXPECT_NEAR(0.1, youngest, 1e-9);
  UnregisterEffect(trap);
  delete trap;
}

// A span crossing three tenths makes three rings and three balls, aged
// 0.25, 0.15 and 0.05 s.
TEST_F(EmitterTest, ALongFrameStartsItsRingsAtTheirOwnAges) {
  SpawnCircleTrapParticles(D3DXVECTOR3(0, 0, 0), 0x64FFFFFF, 1, 255, 0.31, 0.25);
  std::multiset<long> ages;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && b->m_texture->name.find("s_ring0") != std::string::npos)
      ages.insert(std::lround(b->m_time * 100));
  EXPECT_EQ((std::multiset<long>{5, 15, 25}), ages);
  EXPECT_EQ(3, Named("ball_02"));
}

// Alpha 0 pauses the emission; 255 resumes it at the next boundary without
// catching up the paused span.
TEST_F(EmitterTest, AlphaZeroPausesWithoutCatchingUp) {
  auto* barrier = new efEffect::CMagicBarrier(D3DXVECTOR3(0, 0, 0), 1, 0xC8C85032);
  RegisterEffect(barrier, 1);
  Step(0);
  barrier->SetAlpha(0);
  for (int i = 0; i < 20; ++i) Step(0.1);
  EXPECT_EQ(0, Named("mag_deff"));
  barrier->SetAlpha(255);
  Step(0.05);
  EXPECT_EQ(0, Named("mag_deff"));
  Step(0.1);
  EXPECT_EQ(1, Named("mag_deff"));
  UnregisterEffect(barrier);
  delete barrier;
}

// The smoke column goes on at alpha 0.
TEST_F(EmitterTest, TheEncounterSmokesAtAlphaZero) {
  auto* smoke = new efEffect::CEncount(D3DXVECTOR3(0, 0, 0), 1);
  RegisterEffect(smoke, 1);
  smoke->SetAlpha(0);
  Step(0);
  Step(0.2);
  EXPECT_GT(effect_test::CountPieces(), 0);
  UnregisterEffect(smoke);
  delete smoke;
}

// A twinkle's colour sets only how bright its grey crosses flash.
TEST_F(EmitterTest, TheTwinklesColourSetsOnlyItsBrightness) {
  auto* twinkle = CreateTwinkle(D3DXVECTOR3(0, 0, 0), 1);
  RegisterEffect(twinkle, 1);
  twinkle->SetColor(0x00FF0000);
  Step(0);
  Step(0.2);
  ASSERT_EQ(1, effect_test::CountPieces());
  const CBillboard* cross = effect_test::HeldPieces().front();
  EXPECT_EQ(0x00505050u, cross->m_base.color);
  EXPECT_FLOAT_EQ(0, cross->m_tracks[kTrackAlpha].a[0]);
  UnregisterEffect(twinkle);
  delete twinkle;
}

// The test smoke, driven only through its setters: three puffs a wisp every
// 0.06 s in its colour at the share of its alpha; none at alpha 0.
TEST_F(EmitterTest, TheTestSmokeFollowsItsSetters) {
  efEffect::CSmokeTest* smoke = CreateSmokeTest(D3DXVECTOR3(0, 0, 0), 1);
  RegisterEffect(smoke, 1);
  smoke->SetAlpha(0);
  Step(0);
  Step(0.06);
  EXPECT_EQ(0, effect_test::CountPieces());
  smoke->SetAlpha(255);
  smoke->SetColor(0x40FF0000);
  const D3DXVECTOR3 at(5, 0, 0);
  smoke->SetPosition(&at);
  Step(0.06);
  ASSERT_EQ(3, Named("smoke_00"));
  for (const CBillboard* b : effect_test::HeldPieces()) EXPECT_EQ(0x40FF0000u, b->m_base.color);
  UnregisterEffect(smoke);
  delete smoke;
}

// The holders' protocol: register the returned emitter kept, feed alpha,
// position and scale every frame, then unregister and delete it; what it
// emitted plays out and nothing is left.
TEST_F(EmitterTest, HoldersFeedAndDeleteTheReturnedEmitters) {
  InitEffectSystem();
  for (int id : {695, 696, 697, 698}) {
    SCOPED_TRACE(id);
    effect_test::ResetEffectState();
    CEffect* held = effect_test::RequestEffect(id, D3DXVECTOR3(0, 0, 0), 2);
    ASSERT_NE(nullptr, held);
    EXPECT_FALSE(held->m_flags & CEffect::kRegistered);
    RegisterEffect(held, 1);
    held->m_flags |= CEffect::kKeep;
    for (int frame = 0; frame < 90; ++frame) {
      held->SetAlpha(frame < 30 || frame >= 60 ? 200 : 0);
      const D3DXVECTOR3 at(0.05f * frame, 0, 0);
      held->SetPosition(&at);
      held->SetScale(2 + 0.01f * frame);
      Step(1.0 / 60);
    }
    EXPECT_TRUE(IsEffectRegistered(held));
    UnregisterEffect(held);
    delete held;
    for (int frame = 0; frame < 600 && (AnyEffectAlive() || effect_test::CountPieces() > 0); ++frame) Step(1.0 / 60);
    EXPECT_FALSE(AnyEffectAlive());
    EXPECT_EQ(0, effect_test::CountPieces());
  }
}

}  // namespace long_emitters_test
