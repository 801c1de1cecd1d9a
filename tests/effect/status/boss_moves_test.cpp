// The boss moves and the falling stone: their spawn table, the edges of
// their timing, their models and the camera path and field fade they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "effect/effect_request.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/falling_stone.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/boss_moves.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/effect_steps.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/field_double.h"
#include "tests/support/golden.h"

namespace boss_moves_test {

using effect_test::LastEffectOf;
using BossTest = effect_test::PicturedEffectTest;

const D3DXVECTOR3 kOrigin(0, 0, 0);

// A field whose every model loads (one shared map 4 units tall, 2 across).
std::shared_ptr<ostrel::test::field_double_t> ModelField() {
  auto field = ostrel::test::field_double_t::install();
  field->map = com_ptr<CFieldMap>::attach(new CFieldMap());
  field->box_min = D3DXVECTOR3(-1, 0, -1);
  field->box_max = D3DXVECTOR3(1, 4, 1);
  return field;
}

int Count(const std::string& class_name) { return effect_test::CountEffectsOf(class_name.c_str()); }

TEST_F(BossTest, BossMovesSpawnTable) {
  const auto field = ModelField();
  test_support::expect_golden("tests/effect/status/golden/boss_moves.txt",
                              effect_test::spawn_table_t::Table({419, 420, 425, 426, 427, 671}, {6, 60, 120, 240, 420}));
  field->map = nullptr;
}

// The world's end runs at twice the frame time: its three closing rings come
// at 1.9, 2.0 and 2.1 s of frame time and it ends after 3.25 s.
TEST_F(BossTest, TheWorldEndRunsOnADoubledClock) {
  // The rings made in each step (each lives 0.5 s, so none has ended yet).
  auto live_rings = [] {
    int n = 0;
    for (const CEffect* e : EffectTable.slots)
      if (dynamic_cast<const CEffectModel*>(e) && e->m_layer == 2) ++n;
    return n;
  };
  std::vector<double> rings;
  new efEffect::CWorldEnd(kOrigin, 1.5f, 0xA0D2F0, 0xFFFFFF);
  UpdateEffects(0);
  constexpr double kStep = 1.0 / 64;  // exact, so the clock has no rounding
  for (double now = kStep; now < 2.2; now += kStep) {
    const int before = live_rings();
    UpdateEffects(kStep);
    for (int n = live_rings() - before; n > 0; --n) rings.push_back(now);
  }
  ASSERT_EQ(3u, rings.size());
  EXPECT_NEAR(1.9, rings[0], kStep);
  EXPECT_NEAR(2.0, rings[1], kStep);
  EXPECT_NEAR(2.1, rings[2], kStep);
  effect_test::ResetEffectState();
  new efEffect::CWorldEnd(kOrigin, 1.5f, 0x141450, 0);
  UpdateEffects(0);
  for (int i = 0; i < 12; ++i) UpdateEffects(0.25);
  EXPECT_NE(nullptr, LastEffectOf<efEffect::CWorldEnd>()) << "alive at 3.0 s";
  UpdateEffects(0.25);
  EXPECT_EQ(nullptr, LastEffectOf<efEffect::CWorldEnd>()) << "gone at 3.25 s";
}

// Without its model a move ends at its first update, after its opening
// sound, and gives the camera path back with a fade to full brightness.
TEST_F(BossTest, AMissingModelEndsTheMoveAtOnce) {
  InitEffectSystem();
  for (const int id : {425, 427}) {
    SCOPED_TRACE(id);
    effect_test::ResetEffectState();
    const auto field = ModelField();
    field->loads = false;
    effect_test::sound_log_t log;
    effect_test::RequestEffect(id, kOrigin, 2);
    EXPECT_EQ(1, log.Count("ef077b"));
    EXPECT_EQ(1, GetCameraAnimation().users);
    UpdateEffects(0);
    EXPECT_EQ(0, Count("efEffect::CIceberg") + Count("efEffect::CTempest"));
    EXPECT_EQ(0, GetCameraAnimation().users);
    EXPECT_EQ(1, Count("efEffect::CFieldFade"));
    field->map = nullptr;
  }
}

// The shards of the shattering: "ice_05" shows any quarter but the lower
// left, "ice_04" always the lower right.
TEST_F(BossTest, IceShardsNeverShowTheLowerLeftQuarter) {
  const auto field = ModelField();
  new efEffect::CIceberg(kOrigin, D3DXVECTOR3(1.4f, 0.5f, 1.4f), 0.7f);
  UpdateEffects(0);
  for (int i = 0; i < 4.95 * 64; ++i) UpdateEffects(1.0 / 64);
  int fours = 0, fives = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    const std::string name = b->m_texture ? b->m_texture->LogName() : "";
    const float* rect = b->m_base.rect;
    if (name.find("ice_05") != std::string::npos) {
      ++fives;
      EXPECT_FALSE(rect[0] == 0 && rect[1] == 0.5f) << "lower left";
      EXPECT_FLOAT_EQ(0.5f, rect[2] - rect[0]);
    } else if (name.find("ice_04") != std::string::npos) {
      ++fours;
      EXPECT_EQ(0.5f, rect[0]);
      EXPECT_EQ(0.5f, rect[1]);
    }
  }
  EXPECT_EQ(64, fours + fives);
  EXPECT_GT(fours, 0);
  EXPECT_GT(fives, 0);
  field->map = nullptr;
}

// The tempest ends at 7.0 with its fade-out unfinished: the top of the ramp
// still near 1.2, the model gone with the effect.
TEST_F(BossTest, TheTempestEndsBeforeItsFadeIsDone) {
  const auto field = ModelField();
  auto* tempest = new efEffect::CTempest(kOrigin, 1.2f);
  EXPECT_FLOAT_EQ(0, tempest->m_model.highValue);
  EXPECT_FLOAT_EQ(2.4f, tempest->m_height / 2);
  UpdateEffects(0);
  for (int i = 0; i < 447; ++i) UpdateEffects(1.0 / 64);
  ASSERT_EQ(tempest, LastEffectOf<efEffect::CTempest>());
  EXPECT_NEAR(1.2f, tempest->m_model.highValue, 0.05f);
  EXPECT_NEAR(-0.8f, tempest->m_model.lowValue, 0.05f);
  UpdateEffects(1.0 / 64);
  EXPECT_EQ(nullptr, LastEffectOf<efEffect::CTempest>());
  field->map = nullptr;
}

// Halfway through its time the stone has fallen a quarter and turned half;
// on its first update it stands at its start with its full scale.
TEST_F(BossTest, TheStoneAtHalfTimeHasFallenAQuarterAndTurnedHalf) {
  const auto field = ModelField();
  auto* stone = new efEffect::CCatasStone("effect\\space_stone01", D3DXVECTOR3(1, 2, 1), D3DXVECTOR3(3, 10, 0), -8,
                                          2, 2.0);
  ASSERT_EQ(1u, field->matrices.size());
  EXPECT_FLOAT_EQ(0, field->matrices[0]._22);  // hidden until the first update
  const float start_angle = stone->m_startAngle;
  UpdateEffects(0);
  EXPECT_FLOAT_EQ(2, field->matrices.back()._22);
  EXPECT_FLOAT_EQ(10, field->matrices.back()._42);
  UpdateEffects(1.0);
  EXPECT_FLOAT_EQ(8, stone->m_point.y);
  EXPECT_FLOAT_EQ(start_angle + 1, stone->m_angle);
  EXPECT_FLOAT_EQ(8, field->matrices.back()._42);
  EXPECT_FLOAT_EQ(3, field->matrices.back()._41);
  UpdateEffects(1.0);
  EXPECT_EQ(nullptr, LastEffectOf<efEffect::CCatasStone>()) << "ends when u reaches 1";
  // Without a model it ends at once.
  field->loads = false;
  new efEffect::CCatasStone("effect\\space_stone02", D3DXVECTOR3(1, 1, 1), kOrigin, -1, 1, 1.0);
  UpdateEffects(0);
  EXPECT_EQ(nullptr, LastEffectOf<efEffect::CCatasStone>());
  field->map = nullptr;
}

// The lava pool lives until its holder lets it go and follows it.
TEST_F(BossTest, TheMagmaPoolLivesOnAndFollowsItsHolder) {
  InitEffectSystem();
  CEffect* pool = effect_test::RequestEffect(671, kOrigin, 2);
  ASSERT_NE(nullptr, pool);
  EXPECT_FALSE(pool->m_flags & CEffect::kRegistered);
  RegisterEffect(pool, 1);
  const D3DXVECTOR3 moved(5, 0, 1);
  pool->SetPosition(&moved);
  UpdateEffects(0);
  for (int i = 0; i < 60 * 30; ++i) UpdateEffects(1.0 / 60);
  EXPECT_TRUE(IsEffectRegistered(pool));
  EXPECT_EQ(5, static_cast<efEffect::CMagma*>(pool)->m_position.x);
  const int before = EffectLayerCounts[5];
  delete pool;
  EXPECT_EQ(before - 1, EffectLayerCounts[5]);
}

}  // namespace boss_moves_test
