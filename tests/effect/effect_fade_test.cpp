#include "effect/effect_fade.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/has_3d_services.h"
#include "effect/effect_services.h"
#include "platform/d3d/d3d_application.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

// Runs frames of the step until the effect is gone; the time it lived.
double LifeOf(CEffect* effect, double step) {
  UpdateEffects(0);  // the first update of a new effect takes no time
  double lived = 0;
  while (IsEffectRegistered(effect) && lived < 100) {
    UpdateEffects(step);
    lived += step;
  }
  return lived;
}

TEST_F(EffectTest, FieldFadesLiveForTheirHoldAndFade) {
  EXPECT_EQ(nullptr, SpawnFieldFade(0, 0.5f, 0));
  efEffect::CFieldFade* hold_only = SpawnFieldFade(0, 0.5f, 0.5);
  ASSERT_NE(nullptr, hold_only);
  EXPECT_EQ(kEffectLogicLayer, hold_only->m_layer);
  EXPECT_DOUBLE_EQ(0.5, LifeOf(hold_only, 0.125));
  efEffect::CFieldFade* both = SpawnFieldFade(0.25, 0.0f, 0.5);
  EXPECT_EQ(1.0f, both->m_startLevel);
  EXPECT_EQ(0.0f, both->m_targetLevel);
  EXPECT_DOUBLE_EQ(0.75, LifeOf(both, 0.125));
}

TEST_F(EffectTest, AScreenFadeRisesHoldsAndFalls) {
  efEffect::CScreenFade* fade = SpawnScreenFade(0xC0102030, 1.5, 0.333, 0.666);
  EXPECT_EQ(8, fade->m_layer);
  struct Case {
    double time;
    int alpha;
  };
  const Case cases[] = {{0.0, 0}, {0.25, 96}, {0.5, 192}, {0.75, 192}, {0.99, 192}, {1.25, 96}, {1.5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    fade->m_time = c.time;
    EXPECT_NEAR(c.alpha, fade->CurrentAlpha(), 1);
  }
  fade->m_time = 0;
  EXPECT_DOUBLE_EQ(1.5, LifeOf(fade, 0.25));
}

TEST_F(EffectDeviceTest, AScreenFadeDrawsUnderItsOwnStatesAndPutsThemBack) {
  efEffect::CScreenFade* fade = SpawnScreenFade(0xFF000000, 1, 0.5, 0.5);
  IDirect3DDevice9* d = device();
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  fade->m_time = 0.5;
  EXPECT_TRUE(fade->Draw());
  DWORD source = 0, depth_write = 0;
  d->GetRenderState(D3DRS_SRCBLEND, &source);
  d->GetRenderState(D3DRS_ZWRITEENABLE, &depth_write);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), source);
  EXPECT_EQ(static_cast<DWORD>(TRUE), depth_write);
}

BOOL LightOn(IDirect3DDevice9* d, DWORD index) {
  BOOL on = FALSE;
  d->GetLightEnable(index, &on);
  return on;
}

TEST_F(EffectDeviceTest, AnAutoLightFadesInHoldsThenFadesOutAndFreesItsIndex) {
  const D3DXVECTOR3 at(1, 2, 3);
  efEffect::CAutoLight* owner = SpawnAutoLight(at, 1, 0.5f, 0.25f, 1, 2.0f, 0.05, 0.3, 0.2);
  efEffect::CLight* light = owner->m_light;
  ASSERT_EQ(1u, EffectLightList().size());
  EXPECT_EQ(D3DLIGHT_POINT, light->m_light.Type);
  EXPECT_EQ(0.5f, light->m_light.Diffuse.g);
  EXPECT_EQ(std::numeric_limits<float>::max(), light->m_light.Attenuation0);
  UpdateEffects(0);
  ApplyEffectLights();
  ASSERT_EQ(1, light->m_index);
  EXPECT_TRUE(LightOn(device(), 1));
  const float full_range = 2.0f * 9.869605f;

  std::vector<float> ranges;
  for (int frame = 1; frame <= 11; ++frame) {
    UpdateEffects(0.05);
    ApplyEffectLights();
    ranges.push_back(IsEffectRegistered(light) ? light->m_light.Range : -1.0f);
  }
  // 0.05 s: full brightness, through the hold.
  for (int frame = 1; frame <= 6; ++frame) EXPECT_FLOAT_EQ(full_range, ranges[frame - 1]) << frame;
  // 0.35 s: the owner hands the light over and it starts to fade.
  EXPECT_FALSE(IsEffectRegistered(owner));
  EXPECT_FLOAT_EQ(0.75f * full_range, ranges[6]);
  EXPECT_FLOAT_EQ(0.0f, ranges[9]);
  // 0.55 s: gone, and its index with it.
  EXPECT_EQ(-1.0f, ranges[10]);
  EXPECT_TRUE(EffectLightList().empty());
  EXPECT_FALSE(LightOn(device(), 1));
}

// The scenes reach the lights through the effect camera's entry of the 3D
// services: once installed, bringing the camera up to date lights the device.
TEST_F(EffectDeviceTest, TheInstalledEffectCameraPutsTheLightsOnTheDevice) {
  SpawnAutoLight(D3DXVECTOR3(0, 0, 0), 1, 1, 1, 1, 1, 0.05, 5, 1);
  UpdateEffects(0);
  InstallEffectServices();
  ostrel::core::has_3d_services().UpdateEffectCamera();
  ASSERT_EQ(1u, EffectLightList().size());
  EXPECT_EQ(1, EffectLightList()[0]->m_index);
  EXPECT_TRUE(LightOn(device(), 1));
}

TEST_F(EffectDeviceTest, LightsBeyondTheFreeIndicesWaitForOne) {
  const DWORD limit = app_->caps.MaxActiveLights;
  ASSERT_GE(limit, 4u);
  // Index 0 is the scene's; index 2 is taken by someone else.
  D3DLIGHT9 other{};
  other.Type = D3DLIGHT_DIRECTIONAL;
  other.Direction = {0, 0, 1};
  device()->SetLight(2, &other);
  device()->LightEnable(2, TRUE);
  std::vector<efEffect::CAutoLight*> owners;
  for (DWORD i = 0; i < limit; ++i) owners.push_back(SpawnAutoLight(D3DXVECTOR3(0, 0, 0), 1, 1, 1, 1, 1, 1, 5, 1));
  ApplyEffectLights();
  std::vector<std::int32_t> indices;
  for (efEffect::CLight* l : EffectLightList()) indices.push_back(l->m_index);
  std::vector<std::int32_t> expected;
  for (DWORD i = 1; i < limit; ++i)
    if (i != 2) expected.push_back(static_cast<std::int32_t>(i));
  while (expected.size() < limit) expected.push_back(-1);
  EXPECT_EQ(expected, indices);

  // The light on index 3 goes: the next light without one takes it.
  efEffect::CLight* third = EffectLightList()[1];
  ASSERT_EQ(3, third->m_index);
  owners[1]->m_light = nullptr;
  delete third;
  EXPECT_FALSE(LightOn(device(), 3));
  ApplyEffectLights();
  EXPECT_EQ(3, EffectLightList()[limit - 3]->m_index);
  EXPECT_EQ(-1, EffectLightList()[limit - 2]->m_index);
}

TEST_F(EffectTest, ALightWithoutFadeInStaysDarkAndEndsWithItsOwner) {
  efEffect::CAutoLight* owner = SpawnAutoLight(D3DXVECTOR3(0, 0, 0), 1, 1, 1, 1, 1, 0, 0.2, 0.4);
  efEffect::CLight* light = owner->m_light;
  UpdateEffects(0);
  UpdateEffects(0.1);
  EXPECT_EQ(0.0f, light->m_light.Range);
  // The owner hands over: a fade-out from dark is already over.
  UpdateEffects(0.1);
  EXPECT_TRUE(EffectLightList().empty());
  EXPECT_FALSE(AnyEffectAlive());
}

}  // namespace
