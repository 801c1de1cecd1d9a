// The special moves: kyper bursts, fire spears and thrown weapons, paper
// charms, byako beam strikes and the galaxy and energy balls: their spawn
// table and the edges of their timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/lightning.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/byako.h"
#include "effect/status/fire_spear.h"
#include "effect/status/galaxy_ball.h"
#include "effect/status/kyper.h"
#include "effect/status/paper_charms.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/effect_steps.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace special_moves_test {

using effect_test::EffectDeviceTest;
using SpecialTest = effect_test::PicturedEffectTest;

const D3DXVECTOR3 kOrigin(0, 0, 0);

using effect_test::PiecesWith;
using effect_test::sound_log_t;
using effect_test::Step;

template <class T>
std::vector<T*> EffectsOf() {
  std::vector<T*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
  return out;
}

TEST_F(EffectDeviceTest, SpecialMovesSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden(
      "tests/effect/status/golden/special_moves.txt",
      effect_test::spawn_table_t::Table(
          {404, 405, 424, 429, 436, 438, 439, 445, 446, 447, 448, 449, 450, 466, 651, 669}, {6, 24, 60, 120}));
}

// Size and radius 0 still make the thirty sprites, all at the centre raised
// by 1.4 to 1.6 times the height, appearing over 0.6 s.
TEST_F(SpecialTest, AKyperBurstOfSizeZeroStillMakesItsThirtySprites) {
  SpawnKyperBurst(1.0, 0, kOrigin, 0, 0, 2);
  const std::vector<const CBillboard*> pieces = effect_test::HeldPieces();
  ASSERT_EQ(30u, pieces.size());
  for (const CBillboard* b : pieces) {
    EXPECT_FLOAT_EQ(0, b->m_base.size[0]);
    EXPECT_FLOAT_EQ(0, b->m_base.position[0]);
    EXPECT_GE(b->m_base.position[1], 2.8f);
    EXPECT_LE(b->m_base.position[1], 3.2f);
    EXPECT_LE(-b->m_time, 0.6);
    EXPECT_GE(-b->m_time, 0.0);
    EXPECT_EQ(TrackBezier, b->m_tracks[kTrackPosition].interpolator);
  }
  effect_test::ResetEffectState();
  SpawnRisingStreaks(0, kOrigin, 0, 0);
  EXPECT_EQ(30, effect_test::CountPieces());
}

// Effect 436 fires three ring bursts 0.1 s apart at the throw and strikes
// no impact; 448 throws without rings but still sounds the throw.
TEST_F(SpecialTest, TheSpearThrowFiresThreeRingBurstsAndNoImpact) {
  InitEffectSystem();
  const D3DXVECTOR3 target(10, 0, 0);
  for (const int id : {436, 448}) {
    SCOPED_TRACE(id);
    effect_test::ResetEffectState();
    sound_log_t log;
    EffectRequest request;
    request.id = id;
    request.target = target;
    CreateEffectById(request);
    auto* spear = effect_test::LastEffectOf<efEffect::CFireSpear>();
    ASSERT_NE(nullptr, spear);
    const double throw_at = spear->launchFraction * spear->duration;
    Step(0);
    for (double t = 0; t + 1.0 / 60 < throw_at; t += 1.0 / 60) Step(1.0 / 60);
    EXPECT_EQ(0, log.Count("ef037"));
    Step(1.0 / 60);
    EXPECT_EQ(1, log.Count("ef037"));
    std::vector<double> bursts;
    for (const CBillboard* b : effect_test::HeldPieces())
      if (b->m_texture && std::string(b->m_texture->LogName()).find("circle_04") != std::string::npos)
        bursts.push_back(-b->m_time);
    std::sort(bursts.begin(), bursts.end());
    if (id == 436) {
      ASSERT_EQ(3u, bursts.size());
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(0.1 * j, bursts[j], 1e-9);
    } else {
      EXPECT_TRUE(bursts.empty());
    }
    for (int i = 0; i < 60 && effect_test::LastEffectOf<efEffect::CFireSpear>(); ++i) Step(1.0 / 60);
    EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CFireSpear>());
    EXPECT_EQ(0, log.Count("sb020"));
  }
}

// A throw with no flight is at its target at the throw, and ends there.
TEST_F(SpecialTest, AThrowWithoutFlightIsAtTheTargetAtTheThrow) {
  const D3DXVECTOR3 target(10, 0, 4);
  auto* spear = new efEffect::CFireSpear("spear_n", kOrigin, D3DXVECTOR3(-3, 6, 0), target, 3, 0, 0, 0.5, 0.5, -1, -1);
  EXPECT_DOUBLE_EQ(1.0, spear->duration);
  Step(0);
  for (int i = 0; i < 59; ++i) Step(1.0 / 60);
  ASSERT_EQ(spear, effect_test::LastEffectOf<efEffect::CFireSpear>());
  EXPECT_FLOAT_EQ(-3, spear->sprite->m_cur.position[0]);
  const D3DXVECTOR3 at = spear->PathPoint(1.0);
  EXPECT_FLOAT_EQ(target.x, at.x);
  EXPECT_FLOAT_EQ(target.z, at.z);
  Step(1.0 / 60);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CFireSpear>());
}

// In the weapon rain only the spears strike and fire rings; the swords
// carry neither.
TEST_F(SpecialTest, InTheWeaponRainOnlyTheSpearsFlash) {
  SpawnWeaponRain(kOrigin, 2);
  const std::vector<efEffect::CFireSpear*> weapons = EffectsOf<efEffect::CFireSpear>();
  ASSERT_EQ(30u, weapons.size());
  int spears = 0;
  for (const efEffect::CFireSpear* w : weapons) {
    const std::string picture = w->sprite->m_texture ? w->sprite->m_texture->LogName() : "";
    const bool spear = picture.find("spear_n") != std::string::npos;
    spears += spear ? 1 : 0;
    EXPECT_EQ(spear ? 2.0f : 0.0f, w->impactSize) << picture;
    EXPECT_EQ(spear ? 1 : 0, w->ringCount) << picture;
  }
  EXPECT_EQ(15, spears);
}

// A frame longer than the interval makes several puff groups at once, at
// successive points of the path.
TEST_F(SpecialTest, ALongFrameMakesSeveralPuffGroupsAlongThePath) {
  auto* spear = new efEffect::CFireSpear("spear_f", kOrigin, D3DXVECTOR3(0, 10, 0), D3DXVECTOR3(10, 0, 0), 5, 0, 0,
                                         0.5, 1.5, 0.25, 0);
  Step(0);
  Step(0.5);  // the first frame's puffs come one frame late
  EXPECT_EQ(0, PiecesWith("smoke_00"));
  Step(0.5);
  EXPECT_EQ(8 * 3, PiecesWith("smoke_00"));  // the groups at 0.5, 0.65 and 0.8 s
  (void)spear;
}

// The thunder charms of 447 all climb to height 12 in 0.3 s and call their
// lightning 0.9 of the hover (1.53 s) after arriving, on the ground below.
TEST_F(SpecialTest, TheThunderCharmsClimbToTwelveAndStrikeAfterTheirHover) {
  InitEffectSystem();
  sound_log_t log;
  EffectRequest request;
  request.id = 447;
  request.target = D3DXVECTOR3(6, 0, 0);
  request.scale = 2;
  CreateEffectById(request);
  const std::vector<efEffect::CHakutoGourai*> charms = EffectsOf<efEffect::CHakutoGourai>();
  ASSERT_EQ(7u, charms.size());
  Step(0);
  for (int i = 0; i < 17; ++i) Step(1.0 / 60);
  for (const efEffect::CHakutoGourai* c : charms) EXPECT_LT(c->charm->m_cur.position[1], 12);
  EXPECT_EQ(0, log.Count("ef146b"));
  Step(1.0 / 60);  // 0.3 s
  int strikes = 0;
  for (const efEffect::CHakutoGourai* c : charms) EXPECT_FLOAT_EQ(12, c->charm->m_cur.position[1]);
  for (const auto& [name, delay] : log.sounds)
    if (name == "ef146b") {
      ++strikes;
      EXPECT_NEAR(1.53, delay, 1e-6);
    }
  EXPECT_EQ(7, strikes);
  int balls = 0;
  for (CThunderBall* ball : EffectsOf<CThunderBall>()) {
    ++balls;
    EXPECT_NEAR(-1.53, ball->m_time, 1e-6);
    EXPECT_FLOAT_EQ(0.1f, ball->m_centre.y);
  }
  EXPECT_EQ(7, balls);
}

// The crackle starts one interval after the charm does, not at once.
TEST_F(SpecialTest, TheCharmCrackleStartsOneIntervalLate) {
  new efEffect::CHakutoGourai(kOrigin, D3DXVECTOR3(0, 12, 0), 0, 0.3, 1.7, 1);
  Step(0);
  Step(0.02);
  EXPECT_EQ(0u, EffectsOf<CLightningVolt>().size());
  Step(0.02);
  EXPECT_EQ(3u, EffectsOf<CLightningVolt>().size());
}

// 446 draws 480 hearts and 80 flashes, sized alike whatever the scale.
TEST_F(SpecialTest, TheHeartsAreFourHundredEightyWithEightyFlashes) {
  SpawnHakutoHearts(kOrigin, 5);
  EXPECT_EQ(480, PiecesWith("heart_01"));
  EXPECT_EQ(80, PiecesWith("ball_03"));
  EXPECT_EQ(3u, EffectsOf<efEffect::CHakutoSexy>().size());
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && std::string(b->m_texture->LogName()).find("heart_01") != std::string::npos) {
      EXPECT_LE(b->m_base.size[0], 0.6f);
    }
}

// With no flight time the first update arrives: the head at the target,
// the beam's first two points and its head made, and the strike ends.
TEST_F(SpecialTest, AByakoBeamWithoutFlightEndsInItsFirstUpdate) {
  const D3DXVECTOR3 target(4, 0, 0);
  auto* strike = new efEffect::CByako(D3DXVECTOR3(0, 20, 0), target, 0.3, 0, 1.2f, 9);
  Step(0);
  EXPECT_TRUE(EffectsOf<efEffect::CByako>().empty());
  const std::vector<CEffectBeam*> beams = EffectsOf<CEffectBeam>();
  ASSERT_EQ(1u, beams.size());
  EXPECT_EQ(2, beams[0]->PointCount());
  EXPECT_FLOAT_EQ(4, beams[0]->m_points[1].x);
  ASSERT_EQ(1u, beams[0]->m_billboards.size());
  EXPECT_NEAR(0.3, beams[0]->m_billboards[0]->m_duration, 1e-9);
  // A variant outside 1, 4, 5 and 7 takes the green set.
  EXPECT_EQ(0xC828A028u, beams[0]->m_color);
  (void)strike;
}

// A frame of 0.1 s sheds four or five sparks, all at the head.
TEST_F(SpecialTest, ATenthOfASecondShedsFourOrFiveSparks) {
  new efEffect::CByako(D3DXVECTOR3(0, 20, 0), kOrigin, 0.3, 1.0, 1, 1);
  Step(0);
  Step(0.1);
  const int sparks = PiecesWith("ball_02");
  EXPECT_GE(sparks, 4);
  EXPECT_LE(sparks, 5);
}

// The discs come only in the frame that crosses 0.01 s of the ball's time.
TEST_F(SpecialTest, TheGalaxyDiscsComeOnlyInTheFrameCrossingAHundredth) {
  new efEffect::CGalaxyBall(2.0, kOrigin, 5, false);
  Step(0);
  Step(0.005);
  EXPECT_EQ(0, PiecesWith("galaxy01"));
  Step(0.006);
  EXPECT_EQ(3, PiecesWith("galaxy01"));
  EXPECT_EQ(1, PiecesWith("circle_02"));
  Step(0.1);
  EXPECT_EQ(3, PiecesWith("galaxy01"));
  effect_test::ResetEffectState();
  auto* late = new efEffect::CGalaxyBall(2.0, kOrigin, 5, true);
  late->m_time = 0.5;
  Step(0);
  Step(0.1);
  EXPECT_EQ(0, PiecesWith("galaxy01"));
}

// The crackle stops at 0.98 of the life less 0.2 s: 1.76 s for 651's two
// seconds, 2.74 s for 424's three.
TEST_F(SpecialTest, TheGalaxyCrackleStopsBeforeTheBallFades) {
  for (const auto& [life, stop] : {std::pair{2.0, 1.76}, std::pair{3.0, 2.74}}) {
    SCOPED_TRACE(life);
    effect_test::ResetEffectState();
    auto* ball = new efEffect::CGalaxyBall(life, kOrigin, 5, false);
    Step(0);
    double last = -1;
    std::size_t bolts = 0;
    while (effect_test::LastEffectOf<efEffect::CGalaxyBall>()) {
      Step(0.01);
      const std::size_t now = EffectsOf<CLightningVolt>().size();
      if (now > bolts && effect_test::LastEffectOf<efEffect::CGalaxyBall>()) last = ball->m_time;
      bolts = now;
    }
    EXPECT_LT(last, stop);
    EXPECT_GT(last, stop - 0.16);
  }
}

// The energy ball makes nothing in its first update and its first discs
// once its time passes 0.25 s; a variant outside the table is green.
TEST_F(SpecialTest, TheEnergyBallPulsesFromAQuarterSecond) {
  InitEffectSystem();
  EffectRequest request;
  request.id = 669;
  request.variant = 3;
  request.scale = 2;
  CEffect* ball = CreateEffectById(request);
  ASSERT_NE(nullptr, ball);
  EXPECT_FALSE(ball->m_flags & CEffect::kRegistered);
  RegisterEffect(ball, 1);
  ball->m_flags |= CEffect::kKeep;
  Step(0);
  EXPECT_EQ(0, effect_test::CountPieces());
  for (int i = 0; i < 12; ++i) Step(0.02);  // 0.24 s
  EXPECT_EQ(0, PiecesWith("galaxy01"));
  Step(0.02);
  EXPECT_EQ(3, PiecesWith("galaxy01"));
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && std::string(b->m_texture->LogName()).find("galaxy01") != std::string::npos) {
      EXPECT_EQ(1, b->m_depthTest);
      const std::uint32_t rgb = b->m_base.color & 0xFFFFFF;
      EXPECT_TRUE(rgb == 0x64FA14 || rgb == 0x145014 || rgb == 0x32C832) << std::hex << rgb;
    }
  const D3DXVECTOR3 moved(5, 1, 0);
  ball->SetPosition(&moved);
  EXPECT_FLOAT_EQ(5, static_cast<efEffect::CEnergyBall*>(ball)->position.x);
  UnregisterEffect(ball);
  delete ball;
}

}  // namespace special_moves_test
