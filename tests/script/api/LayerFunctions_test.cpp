// The layer functions: names and priorities of `_layer`, `_clear` with and
// without a name, `_rename`, `_priority`, `_block_thumbnail`, `_effect`
// through `_wait`, `_skip`, `_curtain`, `_is_exist`, `_playmovie` and the
// link functions, on a null device.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "scenario/Links.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "scenario/text/WindowRecords.h"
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
    // Layers, timeline and scenario state are globals that outlive a test. The layers go first,
    // while the device their pictures were made on still exists.
    Script::ClearLayers(nullptr);
    Script::TimelineBuild().clear();
    ostrel::sound::clear_cache();  // a link's sounds were asked for without files
    Script::ScenarioState& s = Script::GetScenarioState();
    s.scriptDelay = 0;
    s.curtainClosed = 0;
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    script_test::ApiHost::TearDown();
  }
  // The layer must exist, since the result of FindLayer is used unchecked.
  static std::int32_t Priority(const char* name) { return Script::FindLayer(name)->priority; }

  D3DApplication* app_ = nullptr;
};

TEST_F(LayerFunctions, ColourLayersTakeTheirNamesAndPriorities) {
  // An empty name becomes "BG", and the negative sizes become the full 1280 by 720. The colour is
  // packed with alpha on top: 255, 10, 20, 30 give FF 0A 14 1E.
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
  // Part of the name is enough to find chara here. The negative value is ignored, so the 7 stays.
  Eval("_priority('ch', 7) _priority('ch', -3)");
  EXPECT_EQ(7, Priority("chara"));
  // The current layer name follows the rename, so later calls without a name do not point at a
  // layer that is gone.
  Eval("_rename('chara', 'hero')");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("chara"));
  EXPECT_EQ("hero", Script::CurrentLayerName());
  // An empty name does not fall back to the current layer, so hero stays unmarked. In the next
  // call the left-out flag counts as true.
  Eval("_block_thumbnail('', true)");
  EXPECT_FALSE(Script::FindLayer("hero")->snapshotExempt);
  Eval("_block_thumbnail('hero')");
  EXPECT_TRUE(Script::FindLayer("hero")->snapshotExempt);
  EXPECT_EQ("true", Eval("return _is_exist('hero', 3)"));
  EXPECT_EQ("false", Eval("return _is_exist('hero', 4)"));
  EXPECT_EQ("false", Eval("return _is_exist('hero', 9)"));

  // The star turns the name round: everything except BG is cleared. Without a name BG goes too,
  // and the stage colour set here returns to black.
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
  // The answers of _wait: 0 for an unknown layer, 1 for a layer at rest, 2 while an effect is
  // running on it.
  EXPECT_EQ("1", Eval("return _wait('pane', 0, false)"));
  EXPECT_EQ("0", Eval("return _wait('nobody', 0, false)"));
  Eval("_effect(3, 0.5, 0, 0, 0, 0, 0, '', 1, 0) _effect(0, 0, 0, 0, 0, 0, 0, '', 0, 0)");
  EXPECT_EQ("2", Eval("return _wait('pane', 0, false)"));
  // The steps add up. After 0.5 the pane is at x 320; 0.6 more makes 1.1, past the end of the
  // effect, so x stops at 640 and _wait answers 1 again.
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
  // Set beforehand to show that _curtain ends skipping even when no curtain is run.
  s.skipActive = 1;
  Eval("_curtain(true, -1)");
  EXPECT_EQ(0, s.curtainClosed);
  EXPECT_EQ(0, s.scriptDelay);
  EXPECT_EQ(0, s.skipActive);
  const ui::screen_metrics_t saved = ui::ScreenMetrics();
  // The 1280 by 720 picture now starts at y 60, which leaves a margin for the curtain. The -1 then
  // gives the default delay of 0.5.
  ui::ScreenMetrics().screen_rect = {0, 60, 1280, 780};
  Eval("_curtain(true, -1)");
  // Restored before the checks, because the metrics are shared with other tests.
  ui::ScreenMetrics() = saved;
  EXPECT_EQ(1, s.curtainClosed);
  EXPECT_DOUBLE_EQ(0.5, s.scriptDelay);
}

TEST_F(LayerFunctions, PlayMovieClearsTheSceneAndAnswersFalseInEveryCase) {
  const struct {
    const char* name;
    const char* call;
    std::int32_t movieSkip;
    bool replay;
  } cases[] = {
      {"a movie", "return _playmovie('opening')", 0, false},
      {"movies skipped", "return _playmovie('opening')", 1, false},
      {"under a replay", "return _playmovie('opening')", 0, true},
      {"no argument", "return _playmovie()", 0, false},
  };
  Script::MessageWindow& w = Script::CurrentWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Eval("_layer('', 'pane', 255, 255, 255, 255, 2, 64, 64)");
    // Each row gets a new layer and a new face plane, so an empty result shows that this very call
    // cleared them.
    w.facePlane = com_ptr<D3DPlane>::attach(new D3DPlane());
    Script::MovieSkipValue() = c.movieSkip;
    Script::GetReplayRecord().replayActive = c.replay ? 1 : 0;
    EXPECT_EQ("false", Eval(c.call));
    EXPECT_TRUE(Script::Layers().empty());
    EXPECT_FALSE(w.facePlane);
  }
  // TearDown does not reset these two, so they are put back here.
  Script::GetReplayRecord().replayActive = 0;
  Script::MovieSkipValue() = 0;
  EXPECT_EQ("false", Eval("return _waitmovie()"));
  Eval("_stopmovie()");
}

TEST_F(LayerFunctions, LinksAreMadeStartedAskedForAndCleared) {
  // The sprite layer is made by hand, so no picture file is needed. _setlink attaches only to an
  // existing layer, which is why "nobody" leaves no link.
  Script::LayerEntry& e = Script::Layers().emplace_back();
  e.kind = Script::kLayerSprite;
  e.name = "door";
  e.sprite = std::make_unique<Script::CSprite>();
  Eval("_setlink('nobody', 1, 'N', '', '', '', '')");
  EXPECT_EQ("false", Eval("return _haslink()"));
  Eval("_setlink('door', 7, 'N', 'H', '', 'X', nil)");
  ASSERT_EQ(1u, Script::LinkList().size());
  // The animations stop at the first empty one.
  EXPECT_EQ((std::map<std::int32_t, std::string>{{0, "N"}, {1, "H"}}), Script::LinkList()[0].animations);
  EXPECT_EQ("true", Eval("return _haslink()"));
  // Links are found ignoring case but only by the whole name.
  EXPECT_EQ("true", Eval("return _haslink('DOOR')"));
  EXPECT_EQ("false", Eval("return _haslink('do')"));

  Script::ScenarioState& s = Script::GetScenarioState();
  Eval("_startlink(true, '', 'door')");
  EXPECT_EQ(1, s.linkWaitActive);
  EXPECT_EQ(1, s.linkWaitPending);
  EXPECT_EQ(1, s.linkCancelable);
  EXPECT_EQ("door", s.cancelLinkName);
  // Choosing index 0 stores the link's number 7 in Code, ends the wait, records the pair {0, 7}
  // for a replay and clears the links.
  Script::ChooseLink(0);
  EXPECT_EQ(7, Script::GetVar("Code"));
  EXPECT_EQ(0, s.linkWaitPending);
  EXPECT_EQ((std::vector<Script::ChoiceAnswer>{{0, 7}}), Script::GetReplayRecord().choiceHistory);
  EXPECT_EQ("false", Eval("return _haslink()"));

  // A replay answers from the record and keeps the links only for a kept cancel.
  Eval("_setlink('door', 7, 'N', '', '', '', '')");
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  replay.replayActive = 1;
  // Each _startlink takes the next pair. The first, -1 and -1, is a cancel and keeps the links;
  // the second puts 7 in Code and clears them. No wait is started, since the answer is already
  // known.
  replay.choiceHistory = {{-1, -1}, {0, 7}};
  replay.replayChoiceIndex = 0;
  Eval("_startlink(true, '', '')");
  EXPECT_EQ(-1, Script::GetVar("Code"));
  EXPECT_EQ("true", Eval("return _haslink()"));
  EXPECT_EQ(0, s.linkWaitActive);
  Eval("_startlink(true, '', '')");
  EXPECT_EQ(7, Script::GetVar("Code"));
  EXPECT_EQ("false", Eval("return _haslink()"));
  replay.replayActive = 0;
  Eval("_setlink('door', 7, 'N', '', '', '', '') _clearlink()");
  EXPECT_EQ("false", Eval("return _haslink()"));
}

TEST_F(LayerFunctions, StandTakesItsSlotAndNamesTheCurrentLayer) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\stand\\s_aki01.png", 40, 80);
  // The layer takes the picture's name, and the file is looked up under bmp\stand with .png added.
  Eval("_stand('s_aki01', 4, 0, 0)");
  ASSERT_NE(nullptr, Script::FindPictureLayer("s_aki01"));
  EXPECT_EQ(Script::kLayerStand, Script::FindLayer("s_aki01")->kind);
  EXPECT_EQ("s_aki01", Script::CurrentLayerName());
  // An empty picture name shows nothing new and takes the standing picture away.
  Eval("_stand('', 1, -1, 0)");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("s_aki01"));
}

}  // namespace
