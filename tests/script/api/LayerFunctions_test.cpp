// The layer functions: names and priorities of `_layer`, `_clear` with and
// without a name, `_rename`, `_priority`, `_block_thumbnail`, `_effect`
// through `_wait`, `_skip`, `_curtain`, `_is_exist` and `_playmovie`, on a
// null device.
#include <gtest/gtest.h>

#include <string>

#include "scenario/ScenarioState.h"
#include "scenario/SystemFlags.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/script/api/api_fixture.h"
#include "ui/screen_metrics.h"

namespace {

class LayerFunctions : public script_test::ApiHost {
 protected:
  void SetUp() override {
    script_test::ApiHost::SetUp();
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    Script::ClearLayers(nullptr);
    Script::TimelineBuild().clear();
    Script::ScenarioState& s = Script::GetScenarioState();
    s.scriptDelay = 0;
    s.curtainClosed = 0;
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    script_test::ApiHost::TearDown();
  }
  static std::int32_t Priority(const char* name) { return Script::FindLayer(name)->priority; }

  D3DApplication* app_ = nullptr;
};

TEST_F(LayerFunctions, ColourLayersTakeTheirNamesAndPriorities) {
  Eval("_layer('', '', 255, 10, 20, 30, -1, -1, -1)");
  Script::CLayer* bg = Script::FindPictureLayer("BG");
  ASSERT_NE(nullptr, bg);
  EXPECT_EQ(0xFF0A141Eu, bg->color);
  EXPECT_FLOAT_EQ(1280, bg->baseWidth);
  EXPECT_FLOAT_EQ(720, bg->baseHeight);
  EXPECT_EQ(0, Priority("BG"));
  Eval("_layer(nil, 'chara', 128, 0, 0, 0, -1, 100, 50)");
  EXPECT_EQ(1, Priority("chara"));
  EXPECT_EQ("chara", Script::CurrentLayerName());
  Eval("_priority('ch', 7) _priority('ch', -3)");
  EXPECT_EQ(7, Priority("chara"));
  Eval("_rename('chara', 'hero')");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("chara"));
  EXPECT_EQ("hero", Script::CurrentLayerName());
  Eval("_block_thumbnail('', true)");
  EXPECT_FALSE(Script::FindLayer("hero")->snapshotExempt);
  Eval("_block_thumbnail('hero')");
  EXPECT_TRUE(Script::FindLayer("hero")->snapshotExempt);
  EXPECT_EQ("true", Eval("return _is_exist('hero', 3)"));
  EXPECT_EQ("false", Eval("return _is_exist('hero', 4)"));
  EXPECT_EQ("false", Eval("return _is_exist('hero', 9)"));

  Eval("_setbgcolor(40, 40, 40) _clear('*BG')");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("hero"));
  EXPECT_NE(nullptr, Script::FindPictureLayer("BG"));
  Eval("_clear()");
  EXPECT_TRUE(Script::Layers().empty());
  EXPECT_EQ(0xFF000000u, Script::GetScenarioState().stageColour);
}

TEST_F(LayerFunctions, EffectsRunAndWaitAnswersFromTheTimeline) {
  Script::SetSystemFlag(9, true);
  Eval("_layer('', 'pane', 255, 255, 255, 255, 2, 64, 64)");
  EXPECT_EQ("1", Eval("return _wait('pane', 0, false)"));
  EXPECT_EQ("0", Eval("return _wait('nobody', 0, false)"));
  Eval("_effect(3, 0.5, 0, 0, 0, 0, 0, '', 1, 0) _effect(0, 0, 0, 0, 0, 0, 0, '', 0, 0)");
  EXPECT_EQ("2", Eval("return _wait('pane', 0, false)"));
  Eval("_skip(0.5)");
  EXPECT_FLOAT_EQ(320, Script::FindPictureLayer("pane")->x);
  Eval("_skip(0.6)");
  EXPECT_FLOAT_EQ(640, Script::FindPictureLayer("pane")->x);
  EXPECT_EQ("1", Eval("return _wait('pane', 0, false)"));
  EXPECT_EQ("false", Eval("return _playmovie('opening')"));
  EXPECT_TRUE(Script::Layers().empty());
}

TEST_F(LayerFunctions, TheCurtainRunsOnlyBesideAPictureWithMargins) {
  Script::ScenarioState& s = Script::GetScenarioState();
  s.skipActive = 1;
  Eval("_curtain(true, -1)");
  EXPECT_EQ(0, s.curtainClosed);
  EXPECT_EQ(0, s.scriptDelay);
  EXPECT_EQ(0, s.skipActive);
  const ui::screen_metrics_t saved = ui::ScreenMetrics();
  ui::ScreenMetrics().screen_rect = {0, 60, 1280, 780};
  Eval("_curtain(true, -1)");
  ui::ScreenMetrics() = saved;
  EXPECT_EQ(1, s.curtainClosed);
  EXPECT_DOUBLE_EQ(0.5, s.scriptDelay);
}

}  // namespace
