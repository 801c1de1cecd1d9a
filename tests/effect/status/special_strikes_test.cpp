// The special moves' strikes: dark magic, the sakura strikes, the byako
// bolt, the fireball, the frying pan and the impact bursts: their spawn
// table and the edges of their timing and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/effect_sound_list.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/explosion.h"
#include "effect/kit/falling_leaves.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/rotate_hit.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/byako_bolt.h"
#include "effect/status/dark_magic.h"
#include "effect/status/fireball.h"
#include "effect/status/frying_pan.h"
#include "effect/status/sakura_strikes.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace special_strikes_test {

using MovesTest = effect_test::PicturedEffectTest;
using effect_test::CountEffectsOf;

const D3DXVECTOR3 kOrigin(0, 0, 0);

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

template <class T>
std::vector<T*> EffectsOf() {
  std::vector<T*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
  return out;
}

// Effects whose class name holds the text.
int EffectsNamed(const char* part) {
  int n = 0;
  for (CEffect* e : EffectTable.slots)
    if (e && effect_test::ClassName(typeid(*e)).find(part) != std::string::npos) ++n;
  return n;
}

// The drifting smoke puffs (0.4 s each), not the ball's head or its
// afterimages.
std::size_t SmokePuffs() {
  std::size_t n = 0;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_duration == 0.4 && b->m_texture && std::string(b->m_texture->LogName()).find("smoke.") != std::string::npos)
      ++n;
  return n;
}

std::vector<const CBillboard*> PiecesWith(const char* texture) {
  std::vector<const CBillboard*> out;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && std::string(b->m_texture->LogName()).find(texture) != std::string::npos) out.push_back(b);
  return out;
}

TEST_F(MovesTest, SpecialStrikesSpawnTable) {
  test_support::expect_golden("tests/effect/status/golden/special_strikes.txt",
                              effect_test::spawn_table_t::Table({78, 79, 80, 95, 345, 346, 347, 400, 401, 430, 431, 432,
                                                                 444, 459, 566, 586, 587, 658},
                                                                {6, 24, 60, 120}));
}

// 345 collapses into the large hole alone, 346 and 347 ring it with 16 and
// 20 small ones; each number's collapse comes once, at 1 s.
TEST_F(MovesTest, DarkMagicCollapsesIntoItsHolesOnce) {
  InitEffectSystem();
  const struct {
    int id;
    int holes;
  } rows[] = {{345, 1}, {346, 17}, {347, 21}, {459, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    effect_test::ResetEffectState();
    effect_test::RequestEffect(row.id, kOrigin, 1.0f);
    for (int frame = 0; frame < 59; ++frame) Step(1.0 / 60);
    EXPECT_EQ(0, CountEffectsOf("efEffect::CBlackHole"));
    EXPECT_EQ(1, CountEffectsOf("efEffect::CDarkMagic"));
    for (int frame = 0; frame < 3; ++frame) Step(1.0 / 60);
    EXPECT_EQ(row.holes, CountEffectsOf("efEffect::CBlackHole"));
    EXPECT_EQ(0, CountEffectsOf("efEffect::CDarkMagic"));
  }
}

// A frame far past the duration collapses once; a duration of 0 or less
// collapses at the first update instead of never.
TEST_F(MovesTest, DarkMagicOvershootsOnceAndNeverOutlivesNoDuration) {
  const struct {
    double duration;
    double step;
  } rows[] = {{1.0, 1.5}, {0.0, 0.0}, {-1.0, 0.0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.duration);
    effect_test::ResetEffectState();
    new efEffect::CDarkMagic(kOrigin, true, 4, row.duration, 2.5f);
    Step(0);
    if (row.step > 0) Step(row.step);
    EXPECT_EQ(0, CountEffectsOf("efEffect::CDarkMagic"));
    EXPECT_EQ(5, CountEffectsOf("efEffect::CBlackHole"));
    Step(1.0 / 60);
    EXPECT_EQ(5, CountEffectsOf("efEffect::CBlackHole"));
  }
}

// Slash i starts 0.03 i s late in colour i mod 4 (pink, violet, red, white),
// the last at 0.69 s, its stars ending at 0.94 s.
TEST_F(MovesTest, SakuraSlashesCycleFourColoursAndEndTheirStarsAtPoint94) {
  EXPECT_EQ(0xF0C86496u, SakuraSlashColor(0));
  EXPECT_EQ(0xF0643296u, SakuraSlashColor(1));
  EXPECT_EQ(0xF0C83232u, SakuraSlashColor(2));
  EXPECT_EQ(0xF0FFFFFFu, SakuraSlashColor(3));
  SpawnSakuraSlashes(kOrigin);
  const std::vector<efEffect::CKnifeSkill*> slashes = EffectsOf<efEffect::CKnifeSkill>();
  ASSERT_EQ(24u, slashes.size());
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(WithAlpha(SakuraSlashColor(i % 4), 0x96), slashes[i]->m_color);
    EXPECT_NEAR(-0.03 * i, slashes[i]->m_time, 1e-12);
  }
  const std::vector<efEffect::CSakura*> blossoms = EffectsOf<efEffect::CSakura>();
  ASSERT_EQ(24u, blossoms.size());
  EXPECT_EQ(SakuraSlashColor(23), blossoms[23]->m_color);
  double star_end = 0;
  for (const CBillboard* star : PiecesWith("hit1.")) star_end = std::max(star_end, star->m_duration - star->m_time);
  EXPECT_NEAR(0.94, star_end, 1e-9);
}

// The storm: rings, one rotating blow and eight blossom columns 0.9 apart.
TEST_F(MovesTest, SakuraStormRaisesEightColumns) {
  SpawnSakuraStorm(D3DXVECTOR3(0, 1, 0));
  const std::vector<efEffect::CSakura*> columns = EffectsOf<efEffect::CSakura>();
  ASSERT_EQ(8u, columns.size());
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(1 + 0.9f * i, columns[i]->m_origin.y);
    EXPECT_FLOAT_EQ(1 + 0.9f * i - 6, columns[i]->m_groundHeight);
  }
  EXPECT_EQ(1, CountEffectsOf("efEffect::CRotateBlow"));
}

// A travel time of 0 (or less) starts the impact with the call and ends the
// beams in their first update; scale 0 shrinks only the impact.
TEST_F(MovesTest, AByakoBoltOfNoTravelImpactsAtOnce) {
  const D3DXVECTOR3 target(6, 0, 0);
  for (double travel : {0.0, -2.0}) {
    SCOPED_TRACE(travel);
    effect_test::ResetEffectState();
    SpawnByakoBolt(kOrigin, target, 0, 3, travel);
    const std::vector<efEffect::CExplosion*> explosions = EffectsOf<efEffect::CExplosion>();
    ASSERT_EQ(1u, explosions.size());
    EXPECT_EQ(0, explosions[0]->m_time);
    EXPECT_EQ(0, explosions[0]->m_size);
    int rings_now = 0;
    for (const CBillboard* ring : PiecesWith("circle_11."))
      if (ring->m_cur.position[0] == 6 && ring->m_time == 0) ++rings_now;
    EXPECT_EQ(1, rings_now);
    EXPECT_EQ(2, EffectsNamed("CByako"));
    Step(0);
    EXPECT_EQ(0, EffectsNamed("CByako"));
    EXPECT_EQ(2, CountEffectsOf("CEffectBeam"));
  }
  effect_test::ResetEffectState();
  SpawnByakoBolt(kOrigin, target, 2, 1, 0.5);
  EXPECT_DOUBLE_EQ(-0.5, EffectsOf<efEffect::CExplosion>()[0]->m_time);
  Step(0);
  EXPECT_EQ(2, EffectsNamed("CByako"));
  for (int frame = 0; frame < 31; ++frame) Step(1.0 / 60);
  EXPECT_EQ(0, EffectsNamed("CByako"));
}

// Every variant outside 1, 4, 5 and 7 takes the last row: green bolts and
// white fireballs.
TEST(SpecialMoveColours, VariantsOutsideTheTableTakeTheLastRow) {
  for (int variant : {0, 2, 3, 6, 8, -1, 1000}) {
    SCOPED_TRACE(variant);
    EXPECT_EQ(0xC864FA14u, ByakoBoltColorSet(variant).streak);
    EXPECT_EQ(0x6464FA14u, ByakoBoltColorSet(variant).impact_ring);
    EXPECT_EQ(0x96FFFFFFu, FireballColorSet(variant).smoke);
    EXPECT_EQ(0xC8FFFFFFu, FireballColorSet(variant).spark);
  }
  EXPECT_EQ(0xC8969632u, ByakoBoltColorSet(4).streak);
  EXPECT_EQ(0xC81F32F0u, FireballColorSet(7).spark);
}

// A flight of 0 (or less): the pillars and delayed sounds start with the
// call and the ball ends in its first update without a puff.
TEST_F(MovesTest, AFireballOfNoFlightArrivesAtOnce) {
  for (double flight : {0.0, -1.0}) {
    SCOPED_TRACE(flight);
    effect_test::ResetEffectState();
    SpawnFireballStrike(kOrigin, D3DXVECTOR3(5, 0, 0), 3, 2, flight);
    const std::vector<efEffect::CFire*> pillars = EffectsOf<efEffect::CFire>();
    ASSERT_EQ(5u, pillars.size());
    EXPECT_EQ(0, pillars[0]->m_time);
    EXPECT_DOUBLE_EQ(-0.15, pillars[1]->m_time);
    EXPECT_DOUBLE_EQ(-0.3, pillars[4]->m_time);
    for (const char* name : {"ef063", "ef064", "ef704", "ef703"}) EXPECT_TRUE(IsRecentSound(name)) << name;
    effect_test::ResetEffectState();
    new efEffect::CFireball(kOrigin, D3DXVECTOR3(5, 0, 0), 0x96FFFFFF, 3, flight);
    Step(0);
    EXPECT_EQ(0, CountEffectsOf("efEffect::CFireball"));
    EXPECT_EQ(0u, SmokePuffs());
  }
}

// A frame of 0.1 s lays four puffs along the path from the frame's start.
TEST_F(MovesTest, ALongFireballFrameLaysSeveralPuffs) {
  new efEffect::CFireball(kOrigin, D3DXVECTOR3(10, 0, 0), 0x96FFFFFF, 3, 1.0);
  Step(0);
  EXPECT_EQ(0u, SmokePuffs());
  Step(0.1);
  EXPECT_EQ(4u, SmokePuffs());
  EXPECT_EQ(1, CountEffectsOf("efEffect::CFireball"));
}

// 658 at scale 0 is 658 at scale 3.
TEST_F(MovesTest, FireballOfScaleZeroIsScaleThree) {
  InitEffectSystem();
  EffectRequest zero = effect_test::spawn_table_t::Request(658);
  zero.scale = 0;
  EffectRequest three = zero;
  three.scale = 3;
  EXPECT_EQ(effect_test::spawn_table_t::Rows(three), effect_test::spawn_table_t::Rows(zero));
}

// The pan is of size 3 at any scale; a frame across both bursts ends it.
TEST_F(MovesTest, TheFryingPanIgnoresTheScaleAndBurstsTwice) {
  InitEffectSystem();
  for (float scale : {0.5f, 2.0f, 10.0f}) {
    SCOPED_TRACE(scale);
    effect_test::ResetEffectState();
    effect_test::RequestEffect(95, D3DXVECTOR3(1, 0, 2), scale);
    const std::vector<efEffect::CMorningShot*> pans = EffectsOf<efEffect::CMorningShot>();
    ASSERT_EQ(1u, pans.size());
    EXPECT_EQ(3, pans[0]->m_size);
    const std::vector<const CBillboard*> pan = PiecesWith("frypan.");
    ASSERT_EQ(1u, pan.size());
    EXPECT_EQ(3, pan[0]->m_base.size[0]);
    EXPECT_EQ(40, pan[0]->m_base.position[1]);
  }
  Step(0);
  const int before = effect_test::CountPieces();
  Step(0.7);
  EXPECT_EQ(0, CountEffectsOf("efEffect::CMorningShot"));
  EXPECT_GT(effect_test::CountPieces(), before);
}

// 430: five flare hits a quarter of the scale up on a line along z, one
// purple spin hit of full scale at the point.
TEST_F(MovesTest, FlareHitsLineUpAlongZBesideOneSpinHit) {
  InitEffectSystem();
  const D3DXVECTOR3 p(1, 0, -2);
  effect_test::RequestEffect(430, p, 2.0f);
  const std::vector<efEffect::CRotateHit*> spins = EffectsOf<efEffect::CRotateHit>();
  ASSERT_EQ(1u, spins.size());
  EXPECT_EQ(p, spins[0]->m_position);
  EXPECT_EQ(2, spins[0]->m_size);
  EXPECT_EQ(0xC86464C8u, spins[0]->m_color);
  std::set<float> lines;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_base.position[1] == 0.5f) {
      EXPECT_EQ(1, b->m_base.position[0]);
      lines.insert(b->m_base.position[2]);
    }
  EXPECT_EQ((std::set<float>{-12, -7, -2, 3, 8}), lines);
}

// 444: param1 raises the rings and gathering glows; the cylinders stay on
// the ground.
TEST_F(MovesTest, TheCycloneBurstRisesByParam1) {
  for (float height : {0.0f, 4.0f}) {
    SCOPED_TRACE(height);
    effect_test::ResetEffectState();
    SpawnCycloneBurst(kOrigin, height, 2);
    const std::vector<efEffect::CConcentrate*> glows = EffectsOf<efEffect::CConcentrate>();
    ASSERT_EQ(2u, glows.size());
    for (const efEffect::CConcentrate* g : glows) EXPECT_EQ(height, g->m_centre.y);
    int cylinders = 0;
    for (const CEffectModel* m : EffectsOf<CEffectModel>())
      if (m->m_base.color1 == 0xFFC83232u) {
        ++cylinders;
        EXPECT_EQ(0, m->m_base.position[1]);
      }
    EXPECT_EQ(2, cylinders);
  }
}

}  // namespace special_strikes_test
