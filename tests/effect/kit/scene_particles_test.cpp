/*
 * Checks the scene's particle weather and its camera, which are steered through the globals
 * g_SceneSettings and g_SceneCamera. SceneSetInfo has to come before SceneExec, which makes
 * g_SceneMgr; passing true also runs the scene ahead, so particles exist at once. After
 * SceneExec(false) the tests give one update of 0 and then timed frames. Particles stay in the
 * manager's list when they die, so AliveCount and the list's size are checked separately.
 */
#include "effect/kit/scene_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effect/billboard.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

class SceneTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    // These globals outlive a test, so they are reset both before and after each one; otherwise
    // one test's kind or camera would leak into the next.
    g_SceneSettings = SceneSettings{};
    g_SceneCamera = SceneCamera{};
    // The back buffer size fixes the aspect ratio that the camera test expects, 1280 / 720.
    app_->presentParameters.BackBufferWidth = 1280;
    app_->presentParameters.BackBufferHeight = 720;
  }
  void TearDown() override {
    EffectDeviceTest::TearDown();
    g_SceneSettings = SceneSettings{};
    g_SceneCamera = SceneCamera{};
  }
  // Frames of the step after the manager's first (timeless) update.
  static void Frames(int n, double step) {
    for (int i = 0; i < n; ++i) UpdateEffects(step);
  }
};

TEST_F(SceneTest, SettingsPickTheAreaAndTheTextureOfTheKind) {
  struct Case {
    const char* name;
    std::int32_t kind;
    const char* texture;
    const char* expected;
    float y, floor;
  };
  const Case cases[] = {
      {"fireflies without a name", 1, "", "firefly", 20, -20},
      {"motes with a star", 0, "*", "ball_02", 50, -50},
      {"rain without a text", 3, nullptr, "ball_02", 50, -50},
      {"petals by name", 2, "petal", "petal", 50, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // None of these values is expected below, so the results can only come from SceneSetInfo.
    SceneSetArea(1, 2, 3);
    SceneSetInfo(c.kind, 1, 2, 3, c.texture);
    EXPECT_EQ(c.expected, g_SceneSettings.texture);
    EXPECT_EQ(50.0f, g_SceneSettings.areaX);
    EXPECT_EQ(50.0f, g_SceneSettings.areaZ);
    EXPECT_EQ(c.y, g_SceneSettings.areaY);
    EXPECT_EQ(c.floor, g_SceneSettings.floor);
  }
  // Another kind keeps the area it had.
  SceneSetArea(7, 8, 9);
  // Kind 6 has no area of its own, so the values set just before survive; the third of them is the
  // floor.
  SceneSetInfo(6, 1, 1, 1, "");
  EXPECT_EQ(7.0f, g_SceneSettings.areaX);
  EXPECT_EQ(9.0f, g_SceneSettings.floor);
}

TEST_F(SceneTest, TheCameraTurnsAtOnceOrOverItsSeconds) {
  SceneSetCamera(0, 30, 0, 0);
  ApplySceneCamera();
  // A positive pitch looks down: at 30 degrees y is -sin 30 = -0.5 and z is cos 30, the root of
  // 0.75.
  EXPECT_NEAR(-0.5, app_->lookAt.y, 1e-6);
  EXPECT_NEAR(std::sqrt(0.75), app_->lookAt.z, 1e-6);
  EXPECT_NEAR(1280.0f / 720.0f, app_->aspect, 1e-6);
  EXPECT_NEAR(kEffectPi / 3, app_->fieldOfView, 1e-6);

  SceneSetCamera(0, -30, 0, 2);
  ApplySceneCamera();
  EXPECT_NEAR(-0.5, app_->lookAt.y, 1e-6);  // still at the previous target
  // Half of the 2 s turn from 30 to -30 degrees gives pitch 0, so y is 0. The elapsed time is set
  // by hand because ApplySceneCamera only reads it.
  g_SceneCamera.elapsed = 1;
  ApplySceneCamera();
  EXPECT_NEAR(0.0, app_->lookAt.y, 1e-6);
  SceneSetFov(45);
  g_SceneCamera.elapsed = 2;
  ApplySceneCamera();
  EXPECT_NEAR(0.5, app_->lookAt.y, 1e-6);
  EXPECT_NEAR(kEffectPi / 4, app_->fieldOfView, 1e-6);
}

TEST_F(SceneTest, PrewarmWithoutAKindMakesNothing) {
  SceneExec(true);
  ASSERT_NE(nullptr, g_SceneMgr);
  EXPECT_TRUE(g_SceneMgr->m_particles.empty());
  EXPECT_TRUE(SceneIsActive());
  EXPECT_TRUE(SceneIsVisible());
  // Only the top bit is set, so a pass whose EffectUpdateMask lacks it leaves the manager alone.
  EXPECT_EQ(0x80000000u, g_SceneMgr->m_updateMask);
  EXPECT_EQ(5, g_SceneMgr->m_layer);
}

TEST_F(SceneTest, RainAtDensityOneFallsEveryFiveMilliseconds) {
  SceneSetInfo(3, 1, 1, 1, "");
  SceneExec(false);
  UpdateEffects(0);
  std::size_t before = 0;
  for (int frame = 0; frame < 30; ++frame) {
    UpdateEffects(1.0 / 60);
    const std::size_t now = g_SceneMgr->AliveCount();
    // A frame of 16.7 ms holds 3.33 intervals of 5 ms, so 3 or 4 drops appear. The difference is
    // unsigned: if drops died and the count fell, it would wrap to a huge number and fail the
    // upper bound.
    EXPECT_GE(now - before, 3u);
    EXPECT_LE(now - before, 4u);
    before = now;
  }
  EXPECT_NEAR(100.0, static_cast<double>(before), 3.0);  // (t + dt) - dt need not be t again
}

TEST_F(SceneTest, TheManagerRunsOnlyInTheScenarioPassAndWhileActive) {
  SceneSetInfo(0, 1, 1, 1, "");
  SceneExec(false);
  UpdateEffects(0);
  EffectUpdateMask = 1;
  Frames(10, 0.1);
  EXPECT_EQ(0u, g_SceneMgr->AliveCount());
  EffectUpdateMask = 0x80000000;
  SceneSetActive(false);
  EXPECT_FALSE(SceneIsActive());
  Frames(10, 0.1);
  EXPECT_EQ(0u, g_SceneMgr->AliveCount());
  SceneSetActive(true);
  Frames(1, 0.1);
  // One step of 0.1 s gives two motes. The 2 s spent in the wrong pass or inactive are not made up
  // for, or there would be far more.
  EXPECT_EQ(2u, g_SceneMgr->AliveCount());
}

TEST_F(SceneTest, DeadParticlesAreReused) {
  SceneSetInfo(3, 1000, 1, 1, "");  // drops that live about a millisecond
  SceneExec(false);
  UpdateEffects(0);
  // About 70 drops over these frames, each dead before the next frame: at
  // most one frame's worth of objects.
  Frames(20, 1.0 / 60);
  // Dead drops are taken up again before new objects are made; without that the list would grow to
  // about 67.
  EXPECT_GE(g_SceneMgr->m_particles.size(), 3u);
  EXPECT_LE(g_SceneMgr->m_particles.size(), 4u);
  EXPECT_EQ(0u, g_SceneMgr->AliveCount());
}

TEST_F(SceneTest, AHugeDensityIsCappedAndNoSpeedSpawnsNothing) {
  // The second argument is the speed and the fourth the density. The cap has to hold for the list
  // as well as for the living, as no drop dies in these two frames.
  SceneSetInfo(3, 1, 1, 1e12, "");
  SceneExec(false);
  UpdateEffects(0);
  Frames(2, 1.0 / 60);
  EXPECT_EQ(kMaxSceneParticles, g_SceneMgr->AliveCount());
  EXPECT_EQ(kMaxSceneParticles, g_SceneMgr->m_particles.size());
  SceneRelease();
  EXPECT_EQ(nullptr, g_SceneMgr);

  SceneSetInfo(0, 0, 1, 1, "");
  SceneExec(true);
  EXPECT_EQ(0u, g_SceneMgr->AliveCount());
}

TEST_F(SceneTest, UpdateAndDrawLeaveTheRenderersCameraAsItWas) {
  const D3DXVECTOR3 eye(1, 2, 3), at(4, 5, 6), up(0, 1, 0);
  app_->SetCamera(&eye, &at, &up);
  app_->SetPerspective(1.0f, 2.0f, 3.0f, 400.0f);
  const D3DXMATRIX view = app_->view;
  SceneSetInfo(1, 1, 1, 1, "");
  SceneSetCamera(40, 10, 0, 0);
  SceneExec(true);
  EXPECT_GT(g_SceneMgr->AliveCount(), 0u);
  ASSERT_TRUE(g_SceneMgr->Draw());
  EXPECT_EQ(eye, app_->eye);
  EXPECT_EQ(at, app_->lookAt);
  EXPECT_EQ(1.0f, app_->fieldOfView);
  EXPECT_EQ(400.0f, app_->farZ);
  // Comparing bytes demands the very same matrix, not merely one that is close.
  EXPECT_EQ(0, std::memcmp(&view, &app_->view, sizeof view));
}

TEST_F(SceneTest, FirefliesRiseAroundTheCameraTarget) {
  SceneSetInfo(1, 1, 1, 1, "");
  SceneExec(true);  // 50 steps of 0.1 s, one firefly each; the first ones have died
  // Without reuse, the 50 steps would have left 50 objects in the list.
  EXPECT_LT(g_SceneMgr->m_particles.size(), 50u);
  EXPECT_GE(g_SceneMgr->AliveCount(), 20u);
  for (CBillboard* p : g_SceneMgr->m_particles) {
    // The base position is where a firefly starts, so the bounds of -20 and 20 hold however far it
    // has risen since.
    EXPECT_GE(p->m_base.position[1], -20.0f);
    EXPECT_LE(p->m_base.position[1], 20.0f);
    EXPECT_GE(p->m_base.color >> 24, 160u);
    EXPECT_EQ(BallisticVec3, p->m_tracks[kTrackPosition].interpolator);
  }
  DestroyAllEffects();
  // The global must be cleared along with the manager, or later scene calls would reach a deleted
  // object.
  EXPECT_EQ(nullptr, g_SceneMgr);
}

TEST(SwayFall, FallsLinearlyWithASwing) {
  const float base[3] = {0, 10, 0};
  const float a[3] = {0, 0, 0};
  const float b[3] = {static_cast<float>(kEffectPi / 2), 2, 0};  // a quarter turn a second, amplitude 2, heading +x
  float out[3];
  TrackUserWord user;
  user.curve = EaseLinear;
  SwayFallVec3(out, base, 0, 2, user, a, b);
  EXPECT_NEAR(2.0, out[0], 1e-6);
  EXPECT_NEAR(10.0, out[1], 1e-6);
  // At 0 s the swing is 2 x cos 0 = 2 along x and adds nothing to the height.
  SwayFallVec3(out, base, 1, 2, user, a, b);
  EXPECT_NEAR(0.0, out[0], 1e-5);
  // Halfway through the 2 s the fall from 10 to 0 has reached 5. The quarter turn adds 2 x sin 90
  // = 2 to the height, giving 7, and brings x to 2 x cos 90 = 0.
  EXPECT_NEAR(7.0, out[1], 1e-5);
}

}  // namespace
