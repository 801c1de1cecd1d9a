// The layer functions: names and priorities of `_layer`, `_clear` with and
// without a name, `_rename`, `_priority`, `_block_thumbnail`, `_effect`
// through `_wait`, `_skip`, `_curtain`, `_is_exist`, `_playmovie` and the
// link functions, on a null device.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "host/fs/fs.h"
#include "platform/files/data_path.h"
#include "scenario/Links.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/SceneDraw.h"
#include "scenario/layer/Timeline.h"
#include "scenario/text/WindowRecords.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/sprite_files.h"
#include "script_api/ScriptAPI.h"
#include "ui/screen_metrics.h"

namespace {

// Runs the script functions against the real layer list on a null device. Layers, timeline and
// scenario state are global, so a test that changes more of them than TearDown resets has to put
// the rest back itself.
class LayerFunctions : public script_test::ApiHost {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs, which is why it tests the
  // device before destroying it.
  void SetUp() override {
    script_test::ApiHost::SetUp();
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(app_, nullptr);
  }
  // The layers go first, because their textures belong to the device that is destroyed further
  // down. The base class is torn down last, after what was built on top of it.
  void TearDown() override {
    Script::ClearLayers(nullptr);
    Script::TimelineBuild().clear();
    ostrel::sound::clear_cache();  // a link's sounds were asked for without files
    Script::ScenarioState& s = Script::GetScenarioState();
    // Left over from the curtain test, these two would otherwise carry into the next test.
    s.scriptDelay = 0;
    s.curtainClosed = 0;
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    script_test::ApiHost::TearDown();
  }
  // Does not check for a missing layer: use it just with names that are known to exist.
  static std::int32_t Priority(const char* name) { return Script::FindLayer(name)->priority; }

  // Checked once in SetUp; the device is destroyed through g_D3DApplication, not through this
  // pointer.
  D3DApplication* app_ = nullptr;
};

TEST_F(LayerFunctions, ColourLayersTakeTheirNamesAndPriorities) {
  // An empty name becomes BG, the colour is packed as alpha, red, green, blue, and negative sizes
  // give the full 1280 by 720. Priority -1 asks for the next free place: 0 for this layer and 1
  // for the one after it.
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
  // The name matches by its beginning, so 'ch' reaches 'chara'. The negative priority is ignored
  // and the 7 stays.
  Eval("_priority('ch', 7) _priority('ch', -3)");
  EXPECT_EQ(7, Priority("chara"));
  // Renaming the current layer has to update the current name too, or later calls without a name
  // would look for 'chara'.
  Eval("_rename('chara', 'hero')");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("chara"));
  EXPECT_EQ("hero", Script::CurrentLayerName());
  // An empty name does not fall back to the current layer, so 'hero' stays unmarked. In the next
  // call the second argument is left out and counts as true.
  Eval("_block_thumbnail('', true)");
  EXPECT_FALSE(Script::FindLayer("hero")->snapshotExempt);
  Eval("_block_thumbnail('hero')");
  EXPECT_TRUE(Script::FindLayer("hero")->snapshotExempt);
  EXPECT_EQ("true", Eval("return _is_exist('hero', 3)"));
  EXPECT_EQ("false", Eval("return _is_exist('hero', 4)"));
  EXPECT_EQ("false", Eval("return _is_exist('hero', 9)"));

  // The star turns the name round: what is not BG is cleared. A plain _clear() further down
  // empties the list and also sets the stage colour back to opaque black, undoing the 40, 40, 40.
  Eval("_setbgcolor(40, 40, 40) _clear('*BG')");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("hero"));
  EXPECT_NE(nullptr, Script::FindPictureLayer("BG"));
  Eval("_clear()");
  EXPECT_TRUE(Script::Layers().empty());
  EXPECT_EQ(0xFF000000u, Script::GetScenarioState().stageColour);
}

// A script's number past every integer (or not a number) makes a place that
// saturates where it becomes one: a colour plane's size, a mosaic's
// rectangle of the screen under it.
TEST_F(LayerFunctions, PlacesPastEveryIntegerSaturate) {
  // Converting such a number straight to an integer is undefined in C++, so the size has to be
  // limited first: 1e300 becomes the largest int.
  Eval("_layer('', 'C', 255, 1, 2, 3, 1, 1e300, 1e300)");
  ASSERT_NE(nullptr, Script::FindPictureLayer("C"));
  EXPECT_EQ(std::numeric_limits<int>::max(), Script::FindPictureLayer("C")->width);
  EXPECT_EQ(std::numeric_limits<int>::max(), Script::FindPictureLayer("C")->height);
  // Not-a-number has no nearest integer and becomes 0.
  Eval("_layer('', 'N', 255, 1, 2, 3, 1, 0/0, -1e300 * 0)");
  ASSERT_NE(nullptr, Script::FindPictureLayer("N"));
  EXPECT_EQ(0, Script::FindPictureLayer("N")->width);

  d3d_test::PictureFiles files;
  files.Png("bmp\\visual\\room.png", 16, 16, 0xFF000000);
  Eval("_layer('room', 'M', 255, 0, 0, 0, 5, -1, -1)");
  Script::CLayer* mosaic = Script::FindPictureLayer("M");
  ASSERT_NE(nullptr, mosaic);
  mosaic->mosaicDivisor = 4;
  // Without a texture of its own the layer works on the screen under it, and that is where its
  // place is turned into whole numbers.
  mosaic->texture.reset();
  mosaic->x = std::numeric_limits<float>::infinity();  // a move to 1e300
  mosaic->y = -std::numeric_limits<float>::infinity();
  // There is no result to compare: the update has to come back from infinite places and, below,
  // from one that is not a number.
  Script::UpdateLive2D(1.0f);
  mosaic->x = std::numeric_limits<float>::quiet_NaN();
  Script::UpdateLive2D(1.0f);
}

// _wait answers 0 for an unknown layer, 1 for a layer with nothing running and 2 while an effect
// runs. With 2 it also notes the layer's name in layerWait, and the next answer of 1 empties it
// again.
TEST_F(LayerFunctions, EffectsRunAndWaitAnswersFromTheTimeline) {
  Script::SetSystemFlag(9, true);
  Eval("_layer('', 'pane', 255, 255, 255, 255, 2, 64, 64)");
  EXPECT_EQ("1", Eval("return _wait('pane', 0, false)"));
  EXPECT_EQ("0", Eval("return _wait('nobody', 0, false)"));
  Eval("_effect(3, 0.5, 0, 0, 0, 0, 0, '', 1, 0) _effect(0, 0, 0, 0, 0, 0, 0, '', 0, 0)");
  EXPECT_EQ("2", Eval("return _wait('pane', 0, false)"));
  EXPECT_EQ(Script::GetScenarioState().layerWait, "pane") << "the script waits on the pane";
  // Moves the timeline on by 0.5, half of the effect's length of 1, so the pane is halfway to 640.
  Eval("_skip(0.5)");
  EXPECT_FLOAT_EQ(320, Script::FindPictureLayer("pane")->x);
  // 1.1 has passed in total, beyond the end. The pane stops at 640 and does not run on to 704.
  Eval("_skip(0.6)");
  EXPECT_FLOAT_EQ(640, Script::FindPictureLayer("pane")->x);
  EXPECT_EQ("1", Eval("return _wait('pane', 0, false)"));
  EXPECT_TRUE(Script::GetScenarioState().layerWait.empty());
  EXPECT_EQ("false", Eval("return _playmovie('opening')"));
  EXPECT_TRUE(Script::Layers().empty());
}

TEST_F(LayerFunctions, TheCurtainRunsOnlyBesideAPictureWithMargins) {
  Script::ScenarioState& s = Script::GetScenarioState();
  // Set so that the check can show that _curtain ends skipping even when the curtain itself does
  // not run.
  s.skipActive = 1;
  Eval("_curtain(true, -1)");
  EXPECT_EQ(0, s.curtainClosed);
  EXPECT_EQ(0, s.scriptDelay);
  EXPECT_EQ(0, s.skipActive);
  const ui::screen_metrics_t saved = ui::ScreenMetrics();
  // Places the 720-high picture 60 down, which gives the screen a margin. Now the curtain closes,
  // and the time of -1 turns into the default of 0.5.
  ui::ScreenMetrics().screen_rect = {0, 60, 1280, 780};
  Eval("_curtain(true, -1)");
  // Put back before the checks, since the metrics are shared with the other tests.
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
    // Layer and face plane are made anew for each case, because the call under test clears them.
    // Without that the later cases would pass on an empty scene.
    Eval("_layer('', 'pane', 255, 255, 255, 255, 2, 64, 64)");
    w.facePlane = com_ptr<D3DPlane>::attach(new D3DPlane());
    Script::MovieSkipValue() = c.movieSkip;
    Script::GetReplayRecord().replayActive = c.replay ? 1 : 0;
    EXPECT_EQ("false", Eval(c.call));
    EXPECT_TRUE(Script::Layers().empty());
    EXPECT_FALSE(w.facePlane);
  }
  // TearDown does not reset these two, so a replay or a movie skip left on would reach later
  // tests.
  Script::GetReplayRecord().replayActive = 0;
  Script::MovieSkipValue() = 0;
  EXPECT_EQ("false", Eval("return _waitmovie()"));
  // Nothing is playing, so the call just has to return.
  Eval("_stopmovie()");
}

TEST_F(LayerFunctions, LinksAreMadeStartedAskedForAndCleared) {
  // The sprite layer is put into the list directly, so the test needs no sprite file.
  Script::LayerEntry& e = Script::Layers().emplace_back();
  e.kind = Script::kLayerSprite;
  e.name = "door";
  e.sprite = std::make_unique<Script::CSprite>();
  // A link needs an existing layer: for an unknown name none is made.
  Eval("_setlink('nobody', 1, 'N', '', '', '', '')");
  EXPECT_EQ("false", Eval("return _haslink()"));
  Eval("_setlink('door', 7, 'N', 'H', '', 'X', nil)");
  ASSERT_EQ(1u, Script::LinkList().size());
  // The animations stop at the first empty one.
  EXPECT_EQ((std::map<std::int32_t, std::string>{{0, "N"}, {1, "H"}}), Script::LinkList()[0].animations);
  EXPECT_EQ("true", Eval("return _haslink()"));
  // The name is compared without regard to case but as a whole: 'DOOR' finds the link and 'do'
  // does not, unlike _priority, which accepts the beginning of a name.
  EXPECT_EQ("true", Eval("return _haslink('DOOR')"));
  EXPECT_EQ("false", Eval("return _haslink('do')"));

  Script::ScenarioState& s = Script::GetScenarioState();
  // The script is now waiting for a choice that may be cancelled, and 'door' is noted as the link
  // that stands for cancelling.
  Eval("_startlink(true, '', 'door')");
  EXPECT_EQ(1, s.linkWaitActive);
  EXPECT_EQ(1, s.linkWaitPending);
  EXPECT_EQ(1, s.linkCancelable);
  EXPECT_EQ("door", s.cancelLinkName);
  // Choosing position 0 stores that link's code, 7, in the variable Code, records the pair {0, 7}
  // for a replay and removes the links.
  Script::ChooseLink(0);
  EXPECT_EQ(7, Script::GetVar("Code"));
  EXPECT_EQ(0, s.linkWaitPending);
  EXPECT_EQ((std::vector<Script::ChoiceAnswer>{{0, 7}}), Script::GetReplayRecord().choiceHistory);
  EXPECT_EQ("false", Eval("return _haslink()"));

  // A replay answers from the record and keeps the links only for a kept cancel.
  Eval("_setlink('door', 7, 'N', '', '', '', '')");
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  replay.replayActive = 1;
  // Two recorded answers, used in order from index 0. The first is a cancel, {-1, -1}: Code
  // becomes -1, the link is kept and the script does not wait. The second, {0, 7}, is a choice:
  // Code becomes 7 and the link is removed.
  replay.choiceHistory = {{-1, -1}, {0, 7}};
  replay.replayChoiceIndex = 0;
  Eval("_startlink(true, '', '')");
  EXPECT_EQ(-1, Script::GetVar("Code"));
  EXPECT_EQ("true", Eval("return _haslink()"));
  EXPECT_EQ(0, s.linkWaitActive);
  Eval("_startlink(true, '', '')");
  EXPECT_EQ(7, Script::GetVar("Code"));
  EXPECT_EQ("false", Eval("return _haslink()"));
  // The replay record is global and TearDown leaves it alone, so replaying is switched off here.
  replay.replayActive = 0;
  Eval("_setlink('door', 7, 'N', '', '', '', '') _clearlink()");
  EXPECT_EQ("false", Eval("return _haslink()"));
}

// A link whose state 0 has no name still starts it: a sprite file may name
// an animation with the empty name.
TEST_F(LayerFunctions, ALinkStartsItsStateZeroAnimationEvenWithoutAName) {
  d3d_test::PictureFiles files;
  files.Raw("sprite\\DOOR.spr",
            test_support::simple_sprite("SPA4", 2, 16, 16, {{"", "s100p1-2"}, {"H", "s100p1-2"}}).bytes());
  files.Png("sprite\\cells.png", 32, 16);
  Eval("_sprite('door', 'door', 0, 0, '', false)");
  Script::CSprite* door = Script::FindSpriteLayer("door");
  ASSERT_NE(nullptr, door);
  // Cleared first, so that the flags checked below can come from _setlink alone: 16 + 8 + 1 = 25.
  // The empty animation name by itself would prove nothing, as it looks the same as no animation.
  door->flags = 0;
  Eval("_setlink('door', 7, '', 'H', '', '', '')");
  EXPECT_EQ("", door->animation);
  EXPECT_EQ(25u, door->flags) << "looping, playing, drawn";
}

namespace {

// Reads one 32-bit texel of the top level. Rows are Pitch bytes apart, which may be more than the
// width times 4. The layer must have a texture and the place must lie inside it, as neither is
// checked. If there is no 2D texture or the lock fails, the result is 0xdeadbeef, a colour the
// test does not use, so the comparison fails visibly.
D3DCOLOR LayerTexel(const Script::CLayer& layer, UINT x, UINT y) {
  D3DLOCKED_RECT locked{};
  IDirect3DTexture9* t = layer.texture->Texture2D();
  if (!t || FAILED(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
  D3DCOLOR value;
  std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
  // Has to come before the return, because a later lock of the same level would fail while this
  // one is held.
  t->UnlockRect(0);
  return value;
}

}  // namespace

// A patch pastes its picture into its rectangle of a picture layer's
// texture; a picture that cannot be loaded leaves the texture; with
// "LimitDifferenceCG" on, a patch at 512 or beyond is not even tried; the
// marker file is gone after every patch.
TEST_F(LayerFunctions, APatchPastesItsPictureIntoTheLayersTexture) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\visual\\room.png", 64, 64, 0xFF000000);
  files.Png("bmp\\visual\\door.png", 8, 4, 0xFFFF0000);
  files.Raw("bmp\\visual\\broken.png", "not a picture");
  int limit = 0;
  script_api::SystemHooks().LimitDifferenceCG = [&limit] { return limit; };
  const std::string marker = host::fs::to_disk_path(std::wstring_view(DataPathW(g_PathTableW, 0, L"LimitDifferenceCGCheck.dat")));
  Eval("_layer('room', 'BG', 255, 0, 0, 0, -1, -1, -1)");
  const Script::CLayer* bg = Script::FindPictureLayer("BG");
  ASSERT_NE(nullptr, bg);
  ASSERT_TRUE(bg->texture);
  // Makes 'other' the current layer, so that the last check can show that patching BG does not
  // change which layer is current.
  Eval("_layer('', 'other', 255, 0, 0, 0, -1, -1, -1)");

  // The 8 by 4 picture at (10, 20) covers x 10 to 17 and y 20 to 23. The checks take its first and
  // last texel, then the first one past its right edge and the first one below it.
  Eval("_patch('door', 'BG', 10, 20)");
  EXPECT_EQ(0xFFFF0000u, LayerTexel(*bg, 10, 20));
  EXPECT_EQ(0xFFFF0000u, LayerTexel(*bg, 17, 23));
  EXPECT_EQ(0xFF000000u, LayerTexel(*bg, 18, 20));
  EXPECT_EQ(0xFF000000u, LayerTexel(*bg, 10, 24));
  EXPECT_FALSE(host::fs::exists(marker));

  // Two ways to fail: a file that is no picture and a file that does not exist.
  Eval("_patch('broken', 'BG', 0, 0) _patch('missing', 'BG', 0, 0)");
  EXPECT_EQ(0xFF000000u, LayerTexel(*bg, 0, 0)) << "a failed load leaves the texture";
  EXPECT_EQ(0xFFFF0000u, LayerTexel(*bg, 10, 20));
  EXPECT_FALSE(host::fs::exists(marker));

  // Starts here so that messages from the failed patches above are not counted.
  test_support::log_capture_t log;
  limit = 1;
  Eval("_patch('door', 'BG', 512, 0)");
  EXPECT_EQ("", log.text()) << "past the limit nothing is tried";
  // The same call with the limit off. It is tried this time and fails, since 512 lies outside the
  // 64-wide texture, and the message it logs shows that the silence before came from the limit.
  limit = 0;
  Eval("_patch('door', 'BG', 512, 0)");
  EXPECT_NE("", log.text()) << "outside the texture the load is refused";
  EXPECT_FALSE(host::fs::exists(marker));
  EXPECT_EQ("other", Script::CurrentLayerName());
}

TEST_F(LayerFunctions, StandTakesItsSlotAndNamesTheCurrentLayer) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\stand\\s_aki01.png", 40, 80);
  Eval("_stand('s_aki01', 4, 0, 0)");
  ASSERT_NE(nullptr, Script::FindPictureLayer("s_aki01"));
  EXPECT_EQ(Script::kLayerStand, Script::FindLayer("s_aki01")->kind);
  EXPECT_EQ("s_aki01", Script::CurrentLayerName());
  // An empty picture name takes the standing picture away and puts nothing in its place.
  Eval("_stand('', 1, -1, 0)");
  EXPECT_EQ(nullptr, Script::FindPictureLayer("s_aki01"));
}

}  // namespace
