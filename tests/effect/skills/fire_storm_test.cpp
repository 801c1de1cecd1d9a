// The fire storm of the skill numbers: its spawn table, the spiral's steps
// per frame, a storm too small for a spiral, the cold colour set, and the
// storm handed back by 210 against the ones 244 and 375 keep to themselves.
#include <gtest/gtest.h>

#include <string>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/fire_storm.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace fire_storm_test {

using effect_test::EffectDeviceTest;

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

int PiecesNamed(const std::string& texture) {
  int n = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    const char* name = b->m_texture ? b->m_texture->LogName() : nullptr;
    n += texture + ".png" == (name ? name : "-") ? 1 : 0;
  }
  return n;
}

int Storms() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<efEffect::CFireStorm*>(e) ? 1 : 0;
  return n;
}

class FireStormTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
    InitEffectSystem();
  }
  d3d_test::PictureFiles files_;
};

TEST_F(FireStormTest, SpawnTable) {
  test_support::expect_golden("tests/effect/skills/golden/fire_storms.txt",
                              effect_test::spawn_table_t::Table({47, 210, 244, 375, 567}));
}

// One 0.1 s frame makes 25 spiral steps of three rings, 15 smoke streaks
// and one ember burst; the cold set glows blue.
TEST_F(FireStormTest, ATenthOfASecondMakesTwentyFiveSpiralSteps) {
  for (bool cold : {false, true}) {
    SCOPED_TRACE(cold);
    effect_test::ResetEffectState();
    auto* storm = new efEffect::CFireStorm(D3DXVECTOR3(0, 0, 0), cold, 1);
    EXPECT_EQ(36, storm->m_ringTotal);
    Step(0);
    Step(0.1);
    EXPECT_EQ(25, storm->m_rings);
    EXPECT_EQ(75, PiecesNamed("wind_00"));
    EXPECT_EQ(15, PiecesNamed("smoke_00"));
    EXPECT_EQ(1, storm->m_bursts);
    for (const CBillboard* b : effect_test::HeldPieces())
      if (b->m_texture && std::string(b->m_texture->LogName()) == "ball_05.png") {
        EXPECT_EQ(cold ? 0x646464C8u : 0x64C86432u, b->m_base.color);
      }
  }
}

// Under 1/36 there is no spiral; the storm still streaks smoke and flares
// its embers until 0.4 s.
TEST_F(FireStormTest, AStormBelowOneThirtySixthHasNoSpiral) {
  auto* storm = new efEffect::CFireStorm(D3DXVECTOR3(0, 0, 0), false, 1.0f / 40);
  EXPECT_EQ(0, storm->m_ringTotal);
  double t = 0;
  Step(0);
  int bursts = 0;
  while (Storms() == 1 && t < 2) {
    bursts = storm->m_bursts;
    Step(1.0 / 64);
    t += 1.0 / 64;
  }
  EXPECT_NEAR(0.4, t, 1.0 / 64);
  EXPECT_EQ(0, PiecesNamed("wind_00"));
  EXPECT_GT(PiecesNamed("smoke_00"), 0);
  EXPECT_EQ(3, bursts);
}

// 210 hands its storm back: a keeping caller holds it after it ends and
// deletes it; 244 and 375 hand nothing back and their storm runs alone.
TEST_F(FireStormTest, OnlyTwoHundredTenHandsItsStormBack) {
  EffectRequest r = effect_test::spawn_table_t::Request(210);
  r.scale = 7;
  CEffect* kept = CreateEffectById(r);
  ASSERT_NE(nullptr, dynamic_cast<efEffect::CFireStorm*>(kept));
  ASSERT_TRUE(IsEffectRegistered(kept));
  kept->m_flags |= CEffect::kKeep;
  double t = 0;
  Step(0);
  while (IsEffectRegistered(kept) && t < 2) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_NEAR(0.544, t, 1.0 / 60);
  EXPECT_FALSE(kept->Update(0));  // still the requester's to read
  delete kept;
  for (int id : {244, 375}) {
    effect_test::ResetEffectState();
    r.id = id;
    EXPECT_EQ(nullptr, CreateEffectById(r));
    EXPECT_EQ(1, Storms());
  }
}

}  // namespace fire_storm_test
