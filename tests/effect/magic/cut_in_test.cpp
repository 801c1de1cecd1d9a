// The cut-in pictures: the picture names, the mirror, the design screen's
// scale, the flight of picture 10 and its end, and a still cut-in that stays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect/effect.h"
#include "effect/magic/cut_in.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_application.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace cut_in_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, CutInsSpawnTable) {
  test_support::expect_golden("tests/effect/magic/golden/cut_ins.txt",
                              effect_test::spawn_table_t::Table({406, 555, 556, 589, 656}, {6, 24, 60, 120}));
}

TEST(CutInNames, NumbersAndLettersMakeThePictureNames) {
  struct case_t {
    int picture, letter;
    const char* name;
  };
  for (const case_t& c : {case_t{7, 1, "effect\\cutin07b"}, case_t{123, 0, "effect\\cutin123a"},
                          case_t{5, -1, "effect\\cut005"}, case_t{1234, -1, "effect\\cut1234"},
                          case_t{1234, 2, "effect\\cutin1234c"}})
    EXPECT_EQ(c.name, CutInPictureName(c.picture, c.letter)) << c.picture;
}

efEffect::CCutIn* Request(int id, float angle) {
  EffectRequest r;
  r.id = id;
  r.param1.f = 5;
  r.direction.x = angle;
  r.scale = 1;
  InitEffectSystem();
  CreateEffectById(r);
  return effect_test::LastEffectOf<efEffect::CCutIn>();
}

// A mirror source of -0.5 truncates to 0 and does not mirror; -1 does.
TEST_F(EffectDeviceTest, OnlyAWholeNegativeAngleMirrors) {
  EXPECT_EQ(0, Request(406, -0.5f)->m_mirrored);
  EXPECT_EQ(1, Request(406, -1.0f)->m_mirrored);
  EXPECT_EQ(0, Request(656, -0.5f)->m_mirrored);
  EXPECT_EQ(1, Request(656, -1.0f)->m_mirrored);
  EXPECT_EQ(0, EffectSpawnGroup2);
}

// On a 1920 x 1080 back buffer the design screen is scaled by 1.5.
TEST_F(EffectDeviceTest, AFullHighDefinitionScreenScalesByOneAndAHalf) {
  D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  const D3DPRESENT_PARAMETERS saved = pp;
  pp.BackBufferWidth = 1920;
  pp.BackBufferHeight = 1080;
  EXPECT_FLOAT_EQ(1.5f, ScreenDesignScale());
  EXPECT_FLOAT_EQ(1.5f, SpawnCutIn(5, -1, 1, 0, false)->m_screenScale);
  pp = saved;
}

void RunTo(double t, double& now) {
  for (; now + 1e-9 < t; now += 0.01) {
    EffectFrameTime = 0.01;
    UpdateEffects(0.01);
  }
}

// Picture 10 rushes in from the lower right, drifts through the centre and
// leaves to the upper left burning white; it ends at 1.8 s.
TEST_F(EffectDeviceTest, PictureTenFliesAcrossAndEnds) {
  const float scale[2] = {1, 1};
  auto* cut_in = new efEffect::CCutIn(10, -1, 1, D3DXVECTOR3(0, 0, 0), scale, false, false);
  float width = 0, height = 0;
  ScreenViewportSize(&width, &height);
  const float diag = std::sqrt(width * width + height * height);
  D3DXVECTOR3 d(-3, -1, 0);
  D3DXVec3Normalize(&d, &d);
  EXPECT_FLOAT_EQ(150, cut_in->m_pictureOffset[1]);
  double now = 0;
  EffectFrameTime = 0;
  UpdateEffects(0);
  RunTo(0.2, now);
  const D3DXVECTOR3 k0 = d * (-2 * diag), k1 = d * -40.0f, k2 = d * 40.0f;
  const D3DXVECTOR3 at02 = k0 + (k1 - k0) * std::sqrt(0.2f / (4.0f / 15));
  EXPECT_NEAR(at02.x, cut_in->m_positions[0].x, 0.05);
  EXPECT_NEAR(at02.y, cut_in->m_positions[0].y, 0.05);
  RunTo(0.8, now);
  const D3DXVECTOR3 at08 = k1 + (k2 - k1) * ((0.8f - 4.0f / 15) / 0.6f);
  EXPECT_NEAR(at08.x, cut_in->m_positions[0].x, 0.05);
  EXPECT_FLOAT_EQ(0, cut_in->m_flash);
  RunTo(1.7, now);
  EXPECT_NEAR(2 * diag * d.x, cut_in->m_positions[0].x, 0.05);
  EXPECT_FLOAT_EQ(1, cut_in->m_flash);
  EXPECT_EQ(cut_in, effect_test::LastEffectOf<efEffect::CCutIn>());
  RunTo(1.81, now);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CCutIn>());
}

// A still cut-in keeps its ten trail entries together and never ends.
TEST_F(EffectDeviceTest, AStillCutInStaysUntilTheTableIsEmptied) {
  const float scale[2] = {2, 2};
  auto* cut_in = new efEffect::CCutIn(20, -1, 1, D3DXVECTOR3(3, 4, 0), scale, false, false);
  double now = 0;
  RunTo(60, now);
  ASSERT_EQ(cut_in, effect_test::LastEffectOf<efEffect::CCutIn>());
  for (int k = 0; k < efEffect::CCutIn::kTrail; ++k) {
    EXPECT_FLOAT_EQ(3, cut_in->m_positions[k].x);
    EXPECT_FLOAT_EQ(2, cut_in->m_scales[k][1]);
  }
  DestroyAllEffects();
  EXPECT_FALSE(AnyEffectAlive());
}

}  // namespace cut_in_test
