// The whole life of the program in this process: start-up in order, the
// loop, and shut-down in order, with recording doubles for the services of
// later parts and the devices each finds in place; the crash marker and the
// safety notice around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/cursor.h"
#include "app/script_errors.h"
#include "app/startup.h"
#include "app/teardown.h"
#include "base/registry_store.h"
#include "core/sound/sound.h"
#include "battle/options.h"
#include "host/fs/fs.h"
#include "interface/sound_fader.h"
#include "core/sound/sound_services.h"
#include "platform/d3d/d3d_font.h"
#include "platform/input/di_application.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/voice/Voice.h"
#include "script_api/NetworkHooks.h"
#include "script_api/ScriptAPI.h"
#include "tests/app/shell_fixture.h"

namespace shell_test {
namespace {

// The runs have a start script that waits, as a game's would.
class StartupSequence : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string script = roots.root(host::fs::folder_t::data) + "script";
    ASSERT_TRUE(host::fs::create_folders(script));
    ASSERT_TRUE(host::fs::replace_file(script + "/start.scb", std::string(kWaitingStart)));
  }
  static constexpr const char* kWaitingStart =
      "function _start_exist_(l) return true end\n"
      "function _start_jump_(l) end\n"
      "function _start_loop_(l) return nil end\n";
};

std::string read_log() {
  std::string text;
  host::fs::read_file(host::fs::folder(host::fs::folder_t::write) + "solmarch_21.log", text);
  return text;
}

startup_options_t two_frames() {
  startup_options_t o;
  o.headless = true;
  o.frames = 2;
  return o;
}

// What exists when a service is called, as one trace line: the battle
// options, the cursor table, the sound device, the music window, the input
// object and Live2D.
std::string devices() {
  return "devices(sort mode " + std::to_string(ostrel::battle::options::sort_mode) + ", cursors " +
         std::to_string(g_CursorTable.size()) + (g_DirectSound ? ", sound" : "") + (g_musicWindow ? ", music" : "") +
         (g_DIApplication ? ", input" : "") + (g_Live2DClock ? ", live2d" : "") + ")";
}

// The crash marker as the devices stand, during the run.
DWORD marker_during_run = 99;

// The scenario is reset at the end: the reset closes the system screens first.
struct observing_screens_t : ostrel::test::scenario_screens_double_t {
  using scenario_screens_double_t::scenario_screens_double_t;
  void CloseAllTopLevelMenus() override {
    scenario_screens_double_t::CloseAllTopLevelMenus();
    journal().push_back(devices());
  }
};

// The playback levels as the loading dialog opens, before any sound device.
ostrel::sound::volume_levels_t levels_before_sound;

struct observing_preferences_t : ostrel::test::preferences_double_t {
  using preferences_double_t::preferences_double_t;
  void DisplayPageProc(HWND page) override {
    preferences_double_t::DisplayPageProc(page);
    levels_before_sound = ostrel::sound::volume_levels();
  }
  void LoadDisplaySettings() override {
    preferences_double_t::LoadDisplaySettings();
    journal().push_back(devices());
    marker_during_run = RegReadDwordOr("main", "SafetyQuit");
  }
};

TEST_F(StartupSequence, StartsAndShutsDownInOrder) {
  record_sequence_services();
  Script::ScenarioScreensSlot().install(std::make_shared<observing_screens_t>(shared_trace));
  ostrel::settings::preferences_slot().install(std::make_shared<observing_preferences_t>(shared_trace));
  RegWriteDword("main", "BtlSortMode", 3);
  const std::string data = roots.root(host::fs::folder_t::data) + "data";
  ASSERT_TRUE(host::fs::create_folders(data));
  ASSERT_TRUE(host::fs::replace_file(data + "/mainCursor.dat", std::string(2 * sizeof(CursorRecord), '\0')));
  EXPECT_EQ(RunProgram(two_frames()), 0);

  const std::vector<std::string> expected = {
      // The cursor table, then the loading dialog.
      "DisplayPageProc()",
      // The window, then the sound, the input and the menus.
      "LoadDisplaySettings()", "devices(sort mode 3, cursors 2)",
      // shut-down: the scenario first (Live2D still up), then Live2D and the devices
      "CloseAllTopLevelMenus()", "devices(sort mode 3, cursors 2, sound, music, input, live2d)"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(devices(), "devices(sort mode 3, cursors 2)");
  // The volume levels came from the default volume settings.
  EXPECT_EQ(levels_before_sound.se, 9927);
  EXPECT_EQ(levels_before_sound.music, 3500);
  EXPECT_EQ(levels_before_sound.voice, 10000);
  EXPECT_EQ(levels_before_sound.back, 10000);
  ostrel::sound::volume_levels() = {};
  ostrel::battle::options::reset_defaults();
  g_CursorTable.clear();
  // Start-up left no entry of the script functions' tables empty.
  EXPECT_EQ(script_api::report_empty(script_api::SystemHooks()), 0);
  EXPECT_EQ(report_empty(NetworkHooks()), 0);
  // The crash marker is set while the run is in progress and cleared at its end.
  EXPECT_EQ(marker_during_run, 1u);
  EXPECT_EQ(RegReadDwordOr("main", "SafetyQuit"), 0u);

  // The log: the device blocks in order and the start-up time.
  const std::string log = read_log();
  const auto sound = log.find("[DirectSound]"), device = log.find("[Direct3D]"), input = log.find("[DirectInput]");
  ASSERT_NE(sound, std::string::npos);
  ASSERT_NE(device, std::string::npos);
  ASSERT_NE(input, std::string::npos);
  EXPECT_LT(sound, device);
  EXPECT_LT(device, input);
  EXPECT_NE(log.find("Startup: "), std::string::npos);
}

// After a real start-up the log names, in name order, each service class
// that still answers with its neutral object: today's list. A service that
// lands leaves it; a new service not installed joins it.
TEST_F(StartupSequence, StartUpNamesTheServicesStillNeutral) {
  EXPECT_EQ(RunProgram(two_frames()), 0);
  std::vector<std::string> named;
  std::istringstream lines(read_log());
  const std::string prefix = "start-up: service ", suffix = " is neutral";
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    named.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
  }
  // Nothing gives the valet bookkeeping's steps a body (docs/seams.md). A
  // class whose own bodies are the real service (the save disk, the camp's
  // message boxes, the rules maker) is never named.
  const std::vector<std::string> expected = {
      "ostrel::data::valet_bookkeeping_t",
  };
  EXPECT_EQ(named, expected);
}

// An interrupt save loaded in the last run and not replaced since is offered again.
TEST_F(StartupSequence, TheLoadedInterruptSaveComesBack) {
  const std::string folder = roots.root(host::fs::folder_t::write) + "save/";
  ASSERT_TRUE(host::fs::create_folders(folder));
  ASSERT_TRUE(host::fs::replace_file(folder + "save311.dat", "the interrupt save"));
  ASSERT_TRUE(host::fs::replace_file(folder + "save111.bmp", "its old thumbnail"));
  EXPECT_EQ(RunProgram(two_frames()), 0);
  std::string back;
  EXPECT_TRUE(host::fs::read_file(folder + "save111.dat", back));
  EXPECT_EQ(back, "the interrupt save");
  EXPECT_FALSE(host::fs::exists(folder + "save311.dat"));
  EXPECT_FALSE(host::fs::exists(folder + "save111.bmp"));
}

TEST_F(StartupSequence, TheFirstRunAsksForTheNetworkOnceAndStoresBothSwitches) {
  host::ui::answerer().push_message_box(IDNO);
  EXPECT_EQ(RunProgram(two_frames()), 0);
  EXPECT_EQ(RegReadDwordOr("main", "ConnectNetwork"), 0u);
  EXPECT_TRUE(RegValueExists("main", "AutoUpdate"));
  EXPECT_EQ(RegReadDwordOr("main", "AutoUpdate"), 0u);
  const auto& asked = host::ui::answerer().asked();
  const auto boxes = std::count_if(asked.begin(), asked.end(),
                                   [](const host::ui::asked_t& a) { return a.kind == host::ui::asked_t::message_box; });
  EXPECT_EQ(boxes, 1);
  host::ui::answerer().clear();
  EXPECT_EQ(RunProgram(two_frames()), 0);
  for (const auto& a : host::ui::answerer().asked()) EXPECT_NE(a.kind, host::ui::asked_t::message_box);
}

TEST_F(StartupSequence, AnUncleanLastExitShowsTheNoticeAndItsCancelEndsAtOnce) {
  RegWriteDword("main", "SafetyQuit", 1);
  RegWriteDword("main", "SafetyPause", 1);
  record_sequence_services();
  host::ui::answerer().push_dialog_press(IDCANCEL);
  // The run was asked for frames and gives none: it says so with status 1.
  EXPECT_EQ(RunProgram(two_frames()), 1);
  ASSERT_FALSE(host::ui::answerer().asked().empty());
  EXPECT_EQ(host::ui::answerer().asked()[0].dialog_id, 116);
  // Nothing else started: no log, no service; the marker stays for next time.
  EXPECT_TRUE(read_log().empty());
  // Only the release sequence, which ends every run (the scenario was never
  // started, so only its screen is cleared).
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(g_Live2DClock, nullptr);
  EXPECT_EQ(RegReadDwordOr("main", "SafetyQuit"), 1u);
  EXPECT_EQ(RegReadDwordOr("main", "PauseInactive"), 1u);
}

TEST_F(StartupSequence, TheNoticesStartButtonClearsTheMarkerAndTheRunGoesOn) {
  RegWriteDword("main", "SafetyQuit", 1);
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    // Start-up has not yet run past the notice.
    EXPECT_EQ(RegReadDwordOr("main", "SafetyQuit"), 1u);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(RegReadDwordOr("main", "SafetyQuit"), 0u);
    return true;
  });
  EXPECT_EQ(RunProgram(two_frames()), 0);
  EXPECT_EQ(RegReadDwordOr("main", "PauseInactive"), 0u);
  EXPECT_NE(read_log().find("[DirectInput]"), std::string::npos);
}

TEST_F(StartupSequence, CancellingTheLoadingDialogEndsWithoutTheMarker) {
  record_sequence_services();
  host::ui::answerer().push_dialog_press(IDCANCEL);
  EXPECT_EQ(RunProgram(two_frames()), 1) << "asked for frames, it gave none";
  EXPECT_FALSE(RegValueExists("main", "SafetyQuit"));
  // A player who closes the launcher ends the run as they chose.
  startup_options_t played;
  played.headless = true;
  host::ui::answerer().push_dialog_press(IDCANCEL);
  EXPECT_EQ(RunProgram(played), 0);
  EXPECT_TRUE(std::find(trace.begin(), trace.end(), "LoadDisplaySettings()") == trace.end());
  EXPECT_EQ(g_DirectSound, nullptr);
}

// A headless run whose start script never loaded shows nothing and never
// will: it ends with the script error status, the reason in the log.
TEST_F(StartupSequence, AHeadlessRunWithoutItsStartScriptEndsWithTheScriptErrorStatus) {
  ASSERT_TRUE(host::fs::remove_file(roots.root(host::fs::folder_t::data) + "script/start.scb"));
  startup_options_t endless = two_frames();
  endless.frames = -1;
  EXPECT_EQ(RunProgram(endless), kScriptErrorStatus);
  EXPECT_NE(read_log().find("error: ExecScript: script is not found. script\\start.scb[top]"), std::string::npos)
      << read_log();
  EXPECT_NE(read_log().find("Quit: a script error stopped the scripts"), std::string::npos);
}

TEST_F(StartupSequence, TheBattleScreenTimerAndTheVoiceSettingsGoBeforeTheLogStreamAndTheArchives) {
  EXPECT_EQ(RunProgram(two_frames()), 0);
  const std::vector<std::string>& order = LastReleaseOrder();
  const auto at = [&order](const char* name) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
  };
  ASSERT_LT(at("log stream"), order.size());
  EXPECT_LT(at("battle screen timer"), at("log stream"));
  EXPECT_LT(at("VoiceSettingsTable"), at("log stream"));
  EXPECT_LT(at("log stream"), at("archives"));
  EXPECT_FALSE(ostrel::Interface::sound_fader_alive()) << "the fader takes nothing after its release";
}

TEST_F(StartupSequence, TheVoiceSamplesAreWrittenAtExit) {
  // The speakers' last recorded voices; the end row's is never written.
  Script::GetVoiceVolume("meAya", true);
  Script::GetVoiceVolume("Zz01", true);
  EXPECT_EQ(RunProgram(two_frames()), 0);
  char text[16] = {};
  DWORD size = 0;
  ASSERT_TRUE(RegReadDword("voice", "S_MENS", text, sizeof text, &size));
  EXPECT_EQ(std::string(text, size), std::string("meAya", 6));
  EXPECT_FALSE(RegValueExists("voice", "S_"));
  // Start-up gave the sound layer the speaker table.
  EXPECT_EQ(ostrel::sound::speaker_volumes().GetVoiceVolume("*Me"), 0);
}

// The setting "MipMap" decides whether the textures made after start-up take
// their mip levels (the device can make them).
TEST_F(StartupSequence, TheMipMapSettingDecidesWhetherTexturesTakeMipLevels) {
  for (const DWORD setting : {1u, 0u}) {
    SCOPED_TRACE(setting);
    RegWriteDword("main", "MipMap", setting);
    g_MipMap = setting ? 0 : 1;
    EXPECT_EQ(RunProgram(two_frames()), 0);
    EXPECT_EQ(g_MipMap, static_cast<int>(setting));
  }
  g_MipMap = 0;
}

}  // namespace
}  // namespace shell_test
