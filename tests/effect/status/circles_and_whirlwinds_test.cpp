// The magic circles, charms and element lines, and the whirlwinds, fire
// spirals and thunder hits: their spawn tables over seven seconds and the
// edges of the lines, charms, spirals and vortices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/fire_bottles.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/magic_circles.h"
#include "effect/status/whirlwinds.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/effect_steps.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace circles_test {

using effect_test::sound_log_t;
using CirclesTest = effect_test::PicturedEffectTest;

const D3DXVECTOR3 kOrigin(0, 0, 0);
constexpr effect_test::spawn_table_t::frames_t kSevenSeconds = {6, 60, 120, 240, 420};

std::vector<efEffect::CFire*> Fires() {
  std::vector<efEffect::CFire*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* f = dynamic_cast<efEffect::CFire*>(e)) out.push_back(f);
  return out;
}

TEST_F(CirclesTest, CirclesChargesAndLinesSpawnTable) {
  test_support::expect_golden(
      "tests/effect/status/golden/circles_and_lines.txt",
      effect_test::spawn_table_t::Table({415, 423, 440, 579, 596, 597, 598, 622, 623, 624, 625, 626, 627, 628, 629,
                                         630, 631, 632, 633, 634, 635, 636, 644, 645, 646},
                                        kSevenSeconds));
}

TEST_F(CirclesTest, WhirlwindsAndSpiralsSpawnTable) {
  test_support::expect_golden(
      "tests/effect/status/golden/whirlwinds_and_spirals.txt",
      effect_test::spawn_table_t::Table({421, 428, 441, 442, 443, 584, 665, 666}, kSevenSeconds));
}

// The empty kind makes nothing and plays nothing, not even the extra sounds
// of three rows.
TEST_F(CirclesTest, AnElementLineOfKindFiveIsSilentAndEmpty) {
  sound_log_t log;
  SpawnElementLine(kOrigin, ElementKind::kNone, 3, 2);
  EXPECT_EQ(0, effect_test::CountPieces());
  EXPECT_FALSE(AnyEffectAlive());
  EXPECT_TRUE(log.sounds.empty());
}

// The hits stand max(4, s) apart along x: 4 for small scales, s above.
TEST_F(CirclesTest, ElementHitsStayFourApartUnderScaleFour) {
  struct spacing_case_t {
    float scale, spacing;
  } const cases[] = {{0.5f, 4}, {2, 4}, {4, 4}, {6, 6}};
  for (const spacing_case_t& c : cases) {
    SCOPED_TRACE(c.scale);
    effect_test::ResetEffectState();
    SpawnElementLine(kOrigin, ElementKind::kFire, 3, c.scale);
    std::vector<float> xs;
    for (const efEffect::CFire* f : Fires()) xs.push_back(f->m_position.x);
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(7u, xs.size());
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(c.spacing * static_cast<float>(i - 3), xs[i]);
  }
}

// One row is one hit; two rows five with the first extra sound; three rows
// seven, the outer ones 0.54 s late, with both extra lists.
TEST_F(CirclesTest, ThreeRowsMakeSevenHitsAndPlayBothExtraLists) {
  struct rows_case_t {
    int rows;
    std::size_t hits;
    int first_list, second_list;
  } const cases[] = {{1, 1, 0, 0}, {2, 5, 1, 0}, {3, 7, 1, 1}};
  for (const rows_case_t& c : cases) {
    SCOPED_TRACE(c.rows);
    effect_test::ResetEffectState();
    sound_log_t log;
    SpawnElementLine(kOrigin, ElementKind::kFire, c.rows, 2);
    const std::vector<efEffect::CFire*> fires = Fires();
    EXPECT_EQ(c.hits, fires.size());
    double latest = 0;
    for (const efEffect::CFire* f : fires) latest = std::max(latest, -f->m_time);
    EXPECT_NEAR(0.18 * (c.rows >= 3 ? 3 : c.rows >= 2 ? 2 : 0), latest, 1e-9);
    EXPECT_EQ(c.first_list, log.Count("ef704"));
    EXPECT_EQ(c.second_list, log.Count("ef703"));
    EXPECT_EQ(c.second_list, log.Count("ef077"));
  }
}

// A charm request whose first parameter is 0 drops its charm and plays
// "se023" as it lands; any other value sticks it with its flash sounds.
TEST_F(CirclesTest, ACharmWithParameterZeroDropsAndPlaysTheDropSound) {
  InitEffectSystem();
  struct charm_case_t {
    int id;
    float param1;
    double landed;
    bool stuck;
  } const cases[] = {{644, 0, 0.7, false}, {646, 0, 0.86, false}, {644, 1.5f, 0.7, true}, {645, -1, 0.78, true}};
  for (const charm_case_t& c : cases) {
    SCOPED_TRACE(c.id);
    SCOPED_TRACE(c.param1);
    effect_test::ResetEffectState();
    sound_log_t log;
    EffectRequest request;
    request.id = c.id;
    request.scale = 2;
    request.variant = 2;
    request.param1.f = c.param1;
    CreateEffectById(request);
    EXPECT_EQ(c.stuck ? 0 : 1, log.Count("se023"));
    EXPECT_EQ(c.stuck ? 1 : 0, log.Count("ef906"));
    EXPECT_EQ(c.stuck ? 1 : 0, log.Count("ef014"));
    for (const auto& [name, delay] : log.sounds) EXPECT_NEAR(c.landed, delay, 1e-9) << name;
    // Each charm, then its landing piece; a stuck one adds a glow and two
    // flashes, all in the variant's colour.
    const int charms = c.id - 643;
    EXPECT_EQ(charms * (c.stuck ? 3 : 2), effect_test::PiecesWith("fuda"));
    EXPECT_EQ(charms * (c.stuck ? 2 : 0), effect_test::PiecesWith("cross_01"));
    for (const CBillboard* b : effect_test::HeldPieces()) EXPECT_EQ(0x5A5AFFu, b->m_base.color & 0xFFFFFF);
  }
}

// 665 plays 428's spiral twice as fast: its centre fires start after 1.0 s
// instead of 2.0 s, and the outer fires are farther apart than the inner.
TEST_F(CirclesTest, TheFastSpiralPlaysTwiceAsFast) {
  InitEffectSystem();
  for (const auto& [id, centre] : {std::pair{428, 2.0}, std::pair{665, 1.0}}) {
    SCOPED_TRACE(id);
    effect_test::ResetEffectState();
    sound_log_t log;
    effect_test::RequestEffect(id, kOrigin, 1);
    int centres = 0;
    for (const efEffect::CFire* f : Fires())
      if (f->m_ballCount == 36) {
        ++centres;
        EXPECT_NEAR(-centre, f->m_time, 1e-9);
        EXPECT_FLOAT_EQ(0, f->m_position.x);
      }
    EXPECT_EQ(2, centres);
    for (const auto& [name, delay] : log.sounds)
      if (name == "ef929b") {
        EXPECT_NEAR(centre, delay, 1e-9);
      }
  }
  effect_test::ResetEffectState();
  SpawnFireSpiral(kOrigin, 1, 1);
  const std::vector<efEffect::CFire*> fires = Fires();
  ASSERT_EQ(102u, fires.size());
  // Fires 2k and 2k + 2 are steps k and k + 1 on one side of the spiral.
  const auto gap = [&](int k) {
    const D3DXVECTOR3 d = fires[2 * k]->m_position - fires[2 * k + 2]->m_position;
    return std::hypot(d.x, d.z);
  };
  EXPECT_GT(gap(0), gap(10));
  EXPECT_GT(gap(10), gap(48));
  EXPECT_FLOAT_EQ(23, std::hypot(fires[0]->m_position.x, fires[0]->m_position.z));
}

// A vortex without its extra streak makes two streaks per step, three with
// it; the flat one lies on the floor.
TEST_F(CirclesTest, AWindVortexWithoutItsExtraMakesTwoStreaksPerStep) {
  struct vortex_case_t {
    float extra;
    int per_step;
  } const cases[] = {{0, 2}, {-1, 2}, {3.2f, 3}};
  for (const vortex_case_t& c : cases) {
    SCOPED_TRACE(c.extra);
    effect_test::ResetEffectState();
    SpawnWindVortex(kOrigin, 0xC8C85032, 4, c.extra, 1);
    EXPECT_EQ(4 * c.per_step, effect_test::PiecesWith("wind_00"));
    effect_test::ResetEffectState();
    SpawnFlatWindVortex(kOrigin, c.extra, 1);
    EXPECT_EQ(3 * c.per_step, effect_test::PiecesWith("wind_00"));
    for (const CBillboard* b : effect_test::HeldPieces()) EXPECT_NE(nullptr, dynamic_cast<const CPrimitive*>(b));
  }
  // The first streak turns to -1.3 pi within a fifth of its life and holds
  // its doubled size after; the second is the colour at 0.4 of its alpha.
  effect_test::ResetEffectState();
  SpawnWindVortex(kOrigin, 0xC8C85032, 1, 0, 1);
  const std::vector<const CBillboard*> pieces = effect_test::HeldPieces();
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(0x50C85032u, pieces[1]->m_base.color);
  effect_test::Step(0);
  for (int i = 0; i < 24; ++i) effect_test::Step(0.0125);  // 0.3 s
  EXPECT_NEAR(-1.3 * kEffectPi, pieces[0]->m_cur.rotation, 1e-5);
  EXPECT_FLOAT_EQ(2, pieces[0]->m_cur.size[0]);
}

// The thunder hit waits 0.1 s past its delay; 584's second hit 0.15 s more.
TEST_F(CirclesTest, TheThunderHitsWaitATenthPastTheirDelay) {
  InitEffectSystem();
  effect_test::RequestEffect(584, kOrigin, 1);
  std::vector<double> flashes;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && std::string(b->m_texture->LogName()).find("hit1") != std::string::npos)
      flashes.push_back(-b->m_time);
  std::sort(flashes.begin(), flashes.end());
  ASSERT_EQ(4u, flashes.size());
  const double expected[4] = {0.1, 0.15, 0.25, 0.3};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(expected[i], flashes[i], 1e-9);
}

}  // namespace circles_test
