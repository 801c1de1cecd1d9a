// The whole life of the program in this process: start-up in order, the
// loop, and shut-down in order, with recording doubles for the services of
// later parts; the crash marker and the safety notice around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/registry_store.h"
#include "host/fs/fs.h"
#include "tests/app/shell_fixture.h"

namespace shell_test {
namespace {

using StartupSequence = ShellTest;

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

TEST_F(StartupSequence, StartsAndShutsDownInOrder) {
  record_sequence_services();
  DWORD marker_during_run = 99;
  ShellServices().StartScenario = [&](bool, bool) {
    trace.push_back("StartScenario");
    marker_during_run = RegReadDwordOr("main", "SafetyQuit");
  };
  EXPECT_EQ(RunProgram(two_frames()), 0);

  const std::vector<std::string> expected = {
      "LoadBattleOptions", "UpdateVolumeLevels", "LoadCursorTable", "RunUpdateCheck", "DisplayPageProc",
      "LoadMessageFontSetting", "LoadDisplaySettings", "DirectSound_Initialize", "CreateMusicWindow",
      "DIApplication_Initialize", "DIApplication_SetMouseDevice", "DIApplication_SetKeyboardDevice",
      "DIApplication_SetPadDevice", "CMenu_LoadFramePicture", "CMenu_InitDefaultStyle", "Live2DStartUp", "InitSaveData", "StartScenario", "LoadVoiceSettings",
      // shut-down
      "ResetScenario", "Live2DShutdown", "ReleaseCursor", "DIApplication_Uninitialize", "DirectSound_Release",
      // the program's objects
      "VoiceSettingsTable"};
  EXPECT_EQ(trace, expected);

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
  EXPECT_EQ(RunProgram(two_frames()), 0);
  ASSERT_FALSE(host::ui::answerer().asked().empty());
  EXPECT_EQ(host::ui::answerer().asked()[0].dialog_id, 116);
  // Nothing else started: no log, no service; the marker stays for next time.
  EXPECT_TRUE(read_log().empty());
  EXPECT_TRUE(std::find(trace.begin(), trace.end(), "LoadBattleOptions") == trace.end());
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
  EXPECT_EQ(RunProgram(two_frames()), 0);
  EXPECT_FALSE(RegValueExists("main", "SafetyQuit"));
  EXPECT_TRUE(std::find(trace.begin(), trace.end(), "DirectSound_Initialize") == trace.end());
}

TEST_F(StartupSequence, TheVoiceSettingsAreWrittenAtExit) {
  const std::map<int, std::string> table = {{0, "Aya"}, {1, ""}, {7, "Nobody"}};
  ShellServices().VoiceSettingsTable = [&] { return &table; };
  ShellServices().VoiceGroupNames = [] { return std::vector<std::string>{"AYA", "MOB"}; };
  EXPECT_EQ(RunProgram(two_frames()), 0);
  char text[16] = {};
  DWORD size = 0;
  ASSERT_TRUE(RegReadDword("voice", "S_AYA", text, sizeof text, &size));
  EXPECT_EQ(std::string(text, size), std::string("Aya", 4));
  ASSERT_TRUE(RegReadDword("voice", "S_MOB", text, sizeof text, &size));
  EXPECT_EQ(size, 1u);
}

}  // namespace
}  // namespace shell_test
