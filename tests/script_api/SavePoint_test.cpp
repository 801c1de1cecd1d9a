// Save points, save snapshots and the silent replay after a load, on the story
// stage: the snapshot waits for a still frame, the hold of flag 11, the forced
// snapshot, the small size of flag 25; the replay of twelve pages with three
// choices answered from the history, the backlog, the music and the looping
// sounds after it, its early ends; and a save made at a save point loaded back
// through the container.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/process.h"
#include "data/game_document.h"
#include "core/util/lua_call.h"
#include "host/input/input_types.h"
#include "host/fs/fs.h"
#include "host/gpu/gpu.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/Replay.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/Layers.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/message/Snapshot.h"
#include "scenario/LoadGame.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SlotFiles.h"
#include "scenario/voice/MusicCommands.h"
#include "script/LuaScript.h"
#include "script_api/ScriptAPI.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/data_tables.h"
#include "tests/support/sprite_files.h"
#include "tests/support/story_stage.h"

namespace {

// The script API and `InterruptSkip`, which the title's functions bring.
void OpenApi(lua_State* L) {
  OpenScriptAPI(L);
  lua_register(L, "InterruptSkip", [](lua_State*) {
    Script::GetReplayRecord().replayStop = 1;
    return 0;
  });
}

class SavePoint : public test_support::StoryStage {
 protected:
  SavePoint() : StoryStage(&OpenApi) {}
  void SetUp() override {
    StoryStage::SetUp();
    test_support::sprite_file_t f = test_support::simple_sprite("SPA4", 1, 64, 32, {{"FRAME", "p1"}});
    pictures_.Raw("sprite\\message.spr", f.bytes());
    pictures_.Png("sprite\\cells.png", 64, 32);
    sound_test::WriteAll(host::fs::folder(host::fs::folder_t::data) + "sound/rain.wav",
                         sound_test::WavBytes(std::vector<std::int16_t>(44100, 1000)));
  }

  // A story of pages, one a loop call: "page n" on page n. Steps 3, 7 and 11
  // ask a question, and the step after each keeps its answer in "r<step>".
  // The first step starts the music and a looping sound; `extra` runs at
  // every step (with `page` and `step` in scope).
  void Story(const std::string& extra = "") {
    script("start",
           "local step = GetVar('step') + 1 SetVar('step', step)\n"
           "if step == 1 then _playmusic(3, 1, 80) _playsound('rain', 'rain', 50, 1) end\n"
           "if step == 4 or step == 8 or step == 12 then SetVar('r' .. step, GetVar('Result')) end\n"
           "if step == 3 or step == 7 or step == 11 then _select(step, false, 0, 'yes', 'no') return nil end\n"
           "local page = GetVar('page') + 1 SetVar('page', page)\n" +
               extra + "\n_text('page ' .. page) _page(page, 0, false)\nreturn nil");
  }
  // The replay a load starts: the script at its label, the target and the
  // recorded answers.
  bool Replay(int target) {
    EXPECT_TRUE(start());
    Script::ReplayRecord& r = Script::GetReplayRecord();
    r.pageCount = target;
    r.choiceHistory = {{1, 0}, {0, 0}, {1, 0}};
    Script::GetScenarioMusicState().forceRestart = true;
    return Script::ReplayToSavedPoint();
  }
  static std::string Shown() { return Script::GetScenarioState().pageText; }
  // A frame with its end, which serves the snapshot the scenario asked for.
  void Frame() {
    frame();
    Script::ServeSnapshotRequest();
  }
  // Enter until the story shows its next page (a click may first finish the
  // page's reveal).
  void Next() {
    const int page = Script::GetVar("page");
    for (int n = 0; n < 10 && Script::GetVar("page") == page; ++n) {
      press({DIK_RETURN});
      Frame();
      Frame();
    }
  }
};

TEST_F(SavePoint, TwelvePagesReplaySilentlyWithTheirAnswersMusicAndSounds) {
  Story();
  ASSERT_TRUE(Replay(12));
  EXPECT_EQ(Script::GetVar("page"), 12);
  EXPECT_TRUE(Script::WindowShown());
  EXPECT_EQ(state().clickWait, 1) << "page 12 waits for the player";
  EXPECT_EQ(Shown(), "page 12");
  EXPECT_EQ(Script::GetVar("r4"), 1);
  EXPECT_EQ(Script::GetVar("r8"), 0);
  EXPECT_EQ(Script::GetVar("r12"), 1);
  // Only the shown page reaches the backlog.
  const auto& entries = Script::CBacklog::GetInstance().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines, std::vector<std::string>{"page 12"});
  EXPECT_FALSE(Script::Replaying());
  // The music asked for during the replay plays now; the looping sound goes
  // on at its volume with the master level back.
  EXPECT_EQ(Script::GetVar("MusicNo"), 3);
  EXPECT_FALSE(Script::GetScenarioMusicState().forceRestart) << "played after the replay";
  EXPECT_EQ(g_DirectSound->m_masterCeiling, 0);
  ASSERT_EQ(Script::SoundChannelList().size(), 1u);
  DSSound* rain = Script::SoundChannelList()[0].buffer.Get();
  ASSERT_NE(rain, nullptr);
  EXPECT_EQ(rain->m_volume, 50 * ostrel::sound::volume_levels().se / 100 - 10000);
}

TEST_F(SavePoint, AReplayEndsWhereTheScriptInterruptsItOrHasNoMorePages) {
  const struct {
    const char* what;
    std::string extra;
    int target;
    int page;
    bool logged;
  } cases[] = {
      {"InterruptSkip", "if page == 5 then InterruptSkip() end", 12, 5, false},
      {"target 0", "", 0, 0, false},
      {"the script returns early", "if page == 4 then return 'r' end", 12, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script::Shutdown();
    Script::ClearVariables();
    Script::CBacklog::GetInstance().Clear();
    files.clear();
    log.clear();
    Story(c.extra);
    ASSERT_TRUE(Replay(c.target));
    EXPECT_EQ(Script::GetVar("page"), c.page);
    EXPECT_FALSE(Script::Replaying());
    EXPECT_EQ(g_DirectSound->m_masterCeiling, 0);
    EXPECT_EQ(log.text().find("the replay stops") != std::string::npos, c.logged);
  }
  Script::Shutdown();
  Script::GetReplayRecord().pageCount = 3;
  EXPECT_FALSE(Script::ReplayToSavedPoint()) << "no script host";
}

TEST_F(SavePoint, TheSnapshotWaitsForAStillFrameAndTheHoldKeepsOne) {
  script("start",
         "local page = GetVar('page') + 1 SetVar('page', page)\n"
         "_text('page ' .. page) _page(page, 0, false)\nreturn nil");
  ASSERT_TRUE(start());
  ASSERT_EQ(Script::CreateColourLayer("bg", 0xFF000000, 0, 1280, 720), S_OK);
  Script::FindPictureLayer("bg")->timeline.emplace_back(4, 0, 255, 2.0);
  Frame();  // page 1 ends during the two-second fade
  EXPECT_EQ(Script::SnapshotTexture(), nullptr);
  const int n = frames_until([] { return Script::ServeSnapshotRequest(), Script::SnapshotTexture() != nullptr; }, 200);
  EXPECT_GE(n, 115);
  EXPECT_LE(n, 125);
  EXPECT_EQ(state().snapshotText, "page 1");
  EXPECT_EQ(Script::SnapshotTexture()->surfaceWidth, 256u);
  EXPECT_EQ(Script::SnapshotTexture()->surfaceHeight, 144u);

  // Held by flag 11: the page end after setting it still takes one, later
  // page ends none.
  Script::SetSystemFlag(11, true);
  Next();
  ASSERT_EQ(Script::GetVar("page"), 2);
  EXPECT_EQ(state().snapshotText, "page 2");
  Next();
  ASSERT_EQ(Script::GetVar("page"), 3);
  EXPECT_EQ(state().snapshotText, "page 2");
  // `_snapshot_for_save(true)` takes one now, the hold and a suppression
  // notwithstanding, and leaves both as they were.
  state().snapshotSuppressed = 1;
  Script::SetSystemFlag(25, true);
  ASSERT_EQ(luaL_dostring(g_ScriptManager->state, "_snapshot_for_save(true)"), 0);
  EXPECT_EQ(state().snapshotText, "page 3");
  EXPECT_TRUE(Script::GetSystemFlag(11));
  EXPECT_EQ(state().snapshotSuppressed, 1);
  // Flag 25 made it small.
  EXPECT_EQ(Script::SnapshotTexture()->surfaceWidth, 32u);
  EXPECT_EQ(Script::SnapshotTexture()->surfaceHeight, 18u);
  EXPECT_TRUE(Script::SnapshotSmall());
}

// Under the hold one snapshot is still owed when the hold is set after a
// page end, or asked for with `_request_snapshot_for_save(true)`: the first
// still frame takes it, and the still frames after it keep it (a menu that
// opens over the scene does not come into the thumbnail).
TEST_F(SavePoint, TheHoldKeepsTheOwedSnapshotThroughTheStillFramesAfterIt) {
  script("start", "_text('page 1') _page(1, 0, false)\nreturn nil");
  ASSERT_TRUE(start());
  Frame();
  ASSERT_EQ(state().snapshotText, "page 1");
  Script::SetSystemFlag(11, true);
  state().pageText = "the scene";
  Frame();
  EXPECT_EQ(state().snapshotText, "the scene") << "the owed snapshot";
  state().pageText = "a menu over it";
  for (int n = 0; n < 3; ++n) Frame();
  EXPECT_EQ(state().snapshotText, "the scene");
  EXPECT_FALSE(Script::SnapshotDue());
  ASSERT_EQ(luaL_dostring(g_ScriptManager->state, "_request_snapshot_for_save(true)"), 0);
  Frame();
  EXPECT_EQ(state().snapshotText, "a menu over it") << "asked for again";
  state().pageText = "another menu";
  for (int n = 0; n < 3; ++n) Frame();
  EXPECT_EQ(state().snapshotText, "a menu over it");
}

// A run that draws no pixels has no picture in the middle of a step: the
// forced snapshot is taken at the frame's end, which draws the frame for
// real, the hold and a suppression passed by as the force passes them.
TEST_F(SavePoint, AForcedSnapshotWithoutPixelsIsTakenAtTheFramesEnd) {
  script("start", "_text('page 1') _page(1, 0, false)\nreturn nil");
  ASSERT_TRUE(start());
  Frame();
  ASSERT_EQ(state().snapshotText, "page 1");
  Script::SetSystemFlag(11, true);
  Frame();
  state().snapshotSuppressed = 1;
  state().pageText = "the frame";
  struct unseen_t {
    unseen_t() { host::gpu::set_pixels_unseen(true); }
    ~unseen_t() { host::gpu::set_pixels_unseen(false); }
  } unseen;
  ASSERT_EQ(luaL_dostring(g_ScriptManager->state, "_snapshot_for_save(true)"), 0);
  EXPECT_EQ(state().snapshotText, "page 1") << "nothing copied mid-step";
  EXPECT_TRUE(Script::GetSystemFlag(11));
  EXPECT_EQ(state().snapshotSuppressed, 1);
  frame();
  ASSERT_TRUE(Script::SnapshotDue()) << "the frame ends with it";
  Script::ServeSnapshotRequest();
  EXPECT_EQ(state().snapshotText, "the frame");
  ASSERT_NE(Script::SnapshotTexture(), nullptr);
  state().pageText = "later";
  for (int n = 0; n < 3; ++n) Frame();
  EXPECT_EQ(state().snapshotText, "the frame") << "held and suppressed again";
}

TEST_F(SavePoint, ASaveAtASavePointLoadsBackOnItsPageWithItsThumbnail) {
  // A save holds the game data part too.
  test_support::fill_data_tables();
  ostrel::data::clear_game_data();
  // What the game data asks of the scripts when it is cleared.
  files["\\g\\script\\_global.scb"] =
      "function DAT_GetStorageSettings() return 50, 200, 50 end\n"
      "function reload() end function initialized() end function load_init() end\n";
  script("start",
         "if GetVar('saved') == 0 then SetVar('saved', 1) _save('*chapter', '', false) end\n"
         "local page = GetVar('page') + 1 SetVar('page', page)\n"
         "_text('page ' .. page) _page(page, 0, false)\nreturn nil");
  ASSERT_TRUE(start());
  Frame();
  for (int page = 2; page <= 5; ++page) Next();
  ASSERT_EQ(Script::GetVar("page"), 5) << log.text();
  EXPECT_EQ(Script::GetReplayRecord().pageCount, 5) << "pages since the save point";
  ASSERT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 3, false, true), Script::kSaveDone);
  const std::string thumbnail = host::fs::folder(host::fs::folder_t::write) + "save/save004.bmp";
  EXPECT_TRUE(host::fs::exists(thumbnail));
  EXPECT_EQ(Script::HeaderText(Script::GetSaveSlotInfo(3).header.saveName), "chapter");

  // A title over the game, the flags changed, skip and auto on: the load
  // resets all of it and stands on page 5.
  new CProcess("Title");
  Script::SetSystemFlag(0, false);
  Script::SetSystemFlag(1, false);
  Script::SetSystemFlag(2, false);
  state().autoMode = 1;
  state().skipLatched = state().skipActive = 1;
  state().textColumns = 40;
  log.clear();
  ASSERT_EQ(ScriptErrorCount, 0u) << log.text();
  ASSERT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 3, false), Script::kSaveDone) << log.text();
  EXPECT_EQ(FindProcessByName("Title"), nullptr);
  EXPECT_TRUE(IsTopProcess("Script"));
  for (const int flag : {0, 1, 2}) EXPECT_TRUE(Script::GetSystemFlag(flag)) << flag;
  EXPECT_EQ(state().autoMode, 0);
  EXPECT_EQ(state().skipLatched, 0);
  EXPECT_EQ(state().skipActive, 0);
  EXPECT_EQ(state().textColumns, 28);
  EXPECT_EQ(Script::GetVar("page"), 5) << log.text();
  EXPECT_EQ(Shown(), "page 5");
  EXPECT_TRUE(Script::WindowShown());
  EXPECT_EQ(Script::SavedLabel().value_or(""), "top");
  EXPECT_TRUE(host::fs::exists(thumbnail));
}

}  // namespace
