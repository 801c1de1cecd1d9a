// The directed skill strike and the thrust skills: their spawn table and
// the cases traced by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/thrust_hit.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/thrust_skills.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace {

using effect_test::EffectDeviceTest;

template <class T>
std::vector<T*> All() {
  std::vector<T*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
  return out;
}

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

TEST_F(EffectDeviceTest, SkillSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table =
      effect_test::spawn_table_t::Table({90, 181, 184, 189, 191, 223, 224, 249, 433, 592, 593, 649});
  test_support::expect_golden("tests/effect/skills/golden/spawn_table.txt", table);
}

// Ten thrusts from points on a sphere of half the scale round the request's
// position, all along its heading, 0.1 s apart, each with its two sounds as
// late.
TEST_F(EffectDeviceTest, TheThrustVolleyIsTenThrustsATenthOfASecondApart) {
  InitEffectSystem();
  EffectRequest request;
  request.id = 249;
  request.position = D3DXVECTOR3(1, 2, 3);
  request.direction.x = 0.5f;
  request.scale = 4;
  CreateEffectById(request);
  const std::vector<efEffect::CHitThrust3*> thrusts = All<efEffect::CHitThrust3>();
  ASSERT_EQ(10u, thrusts.size());
  for (std::size_t i = 0; i < thrusts.size(); ++i) {
    SCOPED_TRACE(i);
    const HitThrustState& h = thrusts[i]->m_thrust;
    EXPECT_DOUBLE_EQ(-0.1 * static_cast<double>(i), thrusts[i]->m_time);
    const D3DXVECTOR3 from = h.position - request.position;
    EXPECT_NEAR(2.0, std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z), 1e-5);
    EXPECT_FLOAT_EQ(std::sin(0.5f), h.direction.x);
    EXPECT_FLOAT_EQ(std::cos(0.5f), h.direction.z);
    EXPECT_FALSE(h.cold);
    EXPECT_FLOAT_EQ(2.0f, h.size);
  }
  int delayed = 0;
  for (CEffect* e : EffectTable.slots)
    if (auto* s = dynamic_cast<CSoundEffect*>(e)) {
      EXPECT_TRUE(s->m_name == "ef704" || s->m_name == "ef044");
      ++delayed;
    }
  EXPECT_EQ(18, delayed) << "the first thrust's sounds play at once";
}

// The opening cones come only in the frame that passes 0.01 s; the strike
// ends at 0.35 s, the light column stops at 0.3 s.
TEST_F(EffectDeviceTest, TheSkillStrikeOpensOnceAndEndsAtAThirdOfASecond) {
  auto* strike = new efEffect::CSkillHit10(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), false, 1.0f);
  const auto cones = [] {
    int n = 0;
    for (CEffectModel* m : All<CEffectModel>()) n += m->m_duration == 0.42 ? 1 : 0;
    return n;
  };
  Step(0);
  EXPECT_EQ(0, cones());
  int frames = 0;
  double last_column = 0;
  while (IsEffectRegistered(strike) && frames < 60) {
    Step(1.0 / 60);
    ++frames;
    EXPECT_EQ(2, cones()) << frames;
    for (CEffectModel* m : All<CEffectModel>())
      if (m->m_duration == 0.29 && m->m_time == 0) last_column = strike->m_time;
  }
  EXPECT_GE(frames, 21);
  EXPECT_LE(frames, 22);
  EXPECT_LT(last_column, 0.3);
}

// A spark starts invisible at the colour with alpha 0 and its alpha byte
// from 128 to 254; its picture is a coin of the engine.
TEST_F(EffectDeviceTest, ASkillSparkStartsClearInItsColour) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  int round = 0, soft = 0;
  for (int i = 0; i < 40; ++i) {
    CBillboard* spark = SpawnSkillSpark(D3DXVECTOR3(0, 0, 0), 0xFFC86432, 0.3, 2, 0.3f, false);
    ASSERT_NE(nullptr, spark);
    EXPECT_EQ(0x00C86432u, spark->m_cur.color);
    EXPECT_GE(spark->m_base.color >> 24, 128u);
    EXPECT_LE(spark->m_base.color >> 24, 254u);
    EXPECT_EQ(0, spark->m_depthTest);
    const std::string name = spark->m_texture ? spark->m_texture->LogName() : "";
    round += name.find("ball_03") != std::string::npos ? 1 : 0;
    soft += name.find("ball_05") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(round, 0);
  EXPECT_GT(soft, 0);
}

}  // namespace
