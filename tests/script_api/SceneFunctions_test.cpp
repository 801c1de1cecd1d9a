// The scene particle functions driven from Lua.
#include <gtest/gtest.h>

#include "effect/effect.h"
#include "effect/kit/scene_particles.h"
#include "tests/script_api/api_fixture.h"

namespace script_test {
namespace {

// Drives the scene particles from Lua and then reads the C++ globals the calls changed.
// _SceneSetInfo and the other setters fill the settings and the camera, _SceneExec starts the
// manager and _SceneRelease drops it. These globals outlive a single test, so both SetUp and
// TearDown destroy the effects and restore the defaults, inside the lifetime of the API host.
class SceneFunctions : public ApiHost {
 protected:
  void SetUp() override {
    ApiHost::SetUp();
    DestroyAllEffects();
    g_SceneSettings = SceneSettings{};
    g_SceneCamera = SceneCamera{};
  }
  void TearDown() override {
    DestroyAllEffects();
    g_SceneSettings = SceneSettings{};
    g_SceneCamera = SceneCamera{};
    ApiHost::TearDown();
  }
};

TEST_F(SceneFunctions, SetInfoThenPrewarmStartsTheSceneFull) {
  EXPECT_EQ("false", Eval("return tostring(_SceneIsActive())"));
  // Motes: two a step for 150 steps, none old enough to have landed.
  EXPECT_EQ("", Eval("_SceneSetInfo(0, 1, 1, 1, '') _SceneExec(true)"));
  ASSERT_NE(nullptr, g_SceneMgr);
  EXPECT_EQ(300u, g_SceneMgr->AliveCount());
  EXPECT_EQ("ball_02", g_SceneSettings.texture);
  EXPECT_EQ("true true", Eval("return tostring(_SceneIsActive()) .. ' ' .. tostring(_SceneIsVisible())"));
  Eval("_SceneSetActive(false) _SceneSetVisible(false)");
  EXPECT_EQ("false false", Eval("return tostring(_SceneIsActive()) .. ' ' .. tostring(_SceneIsVisible())"));

  // A second start keeps the manager and its particles; fireflies prewarm 50 steps.
  CSceneMgr* manager = g_SceneMgr;
  Eval("_SceneSetInfo(1, 1, 1, 1, '*') _SceneExec(true)");
  // The same pointer shows that the second start reused the manager instead of making a new one.
  EXPECT_EQ(manager, g_SceneMgr);
  // With kind 1, the name '*' ends up as this texture.
  EXPECT_EQ("firefly", g_SceneSettings.texture);
  Eval("_SceneRelease()");
  EXPECT_EQ(nullptr, g_SceneMgr);
  EXPECT_EQ("false", Eval("return tostring(_SceneIsActive())"));
}

TEST_F(SceneFunctions, AreaCameraAndFieldOfView) {
  Eval("_SceneSetArea(30, 10, -5) _SceneSetCamera(0, 30, 0, 2) _SceneSetFov(45)");
  // The first argument sets both horizontal sides, so 30 appears in areaX and areaZ, while 10 is
  // the height and -5 the floor.
  EXPECT_EQ(30.0f, g_SceneSettings.areaX);
  EXPECT_EQ(30.0f, g_SceneSettings.areaZ);
  EXPECT_EQ(10.0f, g_SceneSettings.areaY);
  EXPECT_EQ(-5.0f, g_SceneSettings.floor);
  // Scripts give angles in degrees and the camera keeps radians: 30 becomes about 0.5236, and the
  // 45 below about 0.7854.
  EXPECT_FLOAT_EQ(30 * 0.01745329238474369f, g_SceneCamera.toPitch);
  EXPECT_EQ(0.0f, g_SceneCamera.fromPitch);
  EXPECT_EQ(2.0, g_SceneCamera.duration);
  EXPECT_FLOAT_EQ(45 * 0.01745329238474369f, g_SceneCamera.fov);
}

TEST_F(SceneFunctions, WrongArgumentsAreScriptErrors) {
  EXPECT_NE(std::string::npos,
            Eval("_SceneSetInfo({}, 1, 1, 1, '')").find("ERROR: test:1: error in function '_SceneSetInfo'."));
  EXPECT_NE(std::string::npos,
            Eval("_SceneSetArea('x', 1, 1)").find("ERROR: test:1: error in function '_SceneSetArea'."));
  // The rejected call left the settings alone: kind still has the value SetUp gave it.
  EXPECT_EQ(4, g_SceneSettings.kind);
}

}  // namespace
}  // namespace script_test
