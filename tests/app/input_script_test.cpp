// The scripted input of a headless run: the file's lines read into events
// (bad lines reported by number and skipped), and events replayed into the
// headless devices at their frames.
#include "app/input_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/frame_input.h"
#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "host/input/input_types.h"
#include "platform/input/di_application.h"
#include "tests/support/log_capture.h"

namespace {

TEST(InputScript, ReadsEventsAndSkipsWhatDoesNotRead) {
  struct case_t {
    const char* line;
    std::vector<input_event_t> events;  // empty: the line reads as nothing
    std::string error;                  // the reason when the line is skipped
  };
  const case_t cases[] = {
      {"3 down Right", {{3, true, false, DIK_RIGHT}}, ""},
      {"  10\tup   Right  ", {{10, false, false, DIK_RIGHT}}, ""},
      {"1 down ctrl", {{1, true, false, DIK_LCONTROL}}, ""},
      {"1 down Enter # decide", {{1, true, false, DIK_RETURN}}, ""},
      {"2 down Space\r", {{2, true, false, DIK_SPACE}}, ""},
      {"4 down z", {{4, true, false, DIK_Z}}, ""},
      {"4 down 0", {{4, true, false, DIK_0}}, ""},
      {"4 down 1", {{4, true, false, DIK_1}}, ""},
      {"4 down F12", {{4, true, false, DIK_F12}}, ""},
      {"5 down Button 1", {{5, true, true, 0}}, ""},
      {"5 up button 32", {{5, false, true, 31}}, ""},
      {"# a comment", {}, ""},
      {"   ", {}, ""},
      {"", {}, ""},
      {"3 down", {}, "line 1: expected FRAME down|up KEY"},
      {"0 down Right", {}, "line 1: the frame \"0\" is not a whole number from 1"},
      {"-3 down Right", {}, "not a whole number"},
      {"x down Right", {}, "not a whole number"},
      {"99999999999 down Right", {}, "not a whole number"},
      {"3 press Right", {}, "line 1: \"press\" is neither down nor up"},
      {"3 down Hyper", {}, "line 1: unknown key \"Hyper\""},
      {"3 down F13", {}, "unknown key \"F13\""},
      {"3 down Right Left", {}, "unknown key \"Right Left\""},
      {"3 down Button 33", {}, "line 1: no pad button \"33\" (1 to 32)"},
      {"3 down Button 0", {}, "no pad button \"0\""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.line);
    const input_script_t got = ParseInputScript(c.line);
    EXPECT_EQ(got.events, c.events);
    if (c.error.empty()) {
      EXPECT_TRUE(got.errors.empty()) << got.errors.front();
    } else {
      ASSERT_EQ(got.errors.size(), 1u);
      EXPECT_NE(got.errors[0].find(c.error), std::string::npos) << got.errors[0];
    }
  }
}

// Every key a script can name is logged by the name that reads back to it.
TEST(InputScript, KeyNamesReadBack) {
  for (int code = 1; code < 256; ++code) {
    const input_event_t key{1, true, false, code};
    if (ScriptedKeyCode(ScriptedKeyName(key)) != 0) {
      EXPECT_EQ(ScriptedKeyCode(ScriptedKeyName(key)), code);
    }
  }
  for (const char* name : {"Right", "Enter", "Z", "7", "0", "F10"})
    EXPECT_EQ(ScriptedKeyName({1, true, false, ScriptedKeyCode(name)}), name);
  EXPECT_EQ(ScriptedKeyName({1, true, true, 2}), "Button 3");
}

// Lines are numbered as the file has them; events come out by frame, those of
// one frame in the file's order.
TEST(InputScript, OrdersEventsByFrameAndNumbersBadLines) {
  const input_script_t got = ParseInputScript("# turns\n5 up Right\n\n5 down Ctrl\nbad\n2 down Right\n5 up Ctrl\n");
  const std::vector<input_event_t> want{{2, true, false, DIK_RIGHT},
                                        {5, false, false, DIK_RIGHT},
                                        {5, true, false, DIK_LCONTROL},
                                        {5, false, false, DIK_LCONTROL}};
  EXPECT_EQ(got.events, want);
  EXPECT_EQ(got.errors, std::vector<std::string>{"line 5: expected FRAME down|up KEY"});
  EXPECT_FALSE(got.uses_pad());
  EXPECT_TRUE(ParseInputScript("1 down Button 2").uses_pad());
}

TEST(InputScript, AFileIsReadAndItsBadLinesLogged) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "input_script_test.txt";
  std::ofstream(path) << "1 down Right\n1 down Nothing\n";
  test_support::log_capture_t log;
  input_script_t script;
  ASSERT_TRUE(LoadInputScript(path.string(), script));
  EXPECT_EQ(script.events.size(), 1u);
  EXPECT_NE(log.text().find("line 2: unknown key \"Nothing\" (skipped)"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("input: 1 events from"), std::string::npos) << log.text();
  std::filesystem::remove(path);

  EXPECT_FALSE(LoadInputScript(path.string(), script));
  EXPECT_NE(log.text().find("could not be read"), std::string::npos) << log.text();
}

// "FRAME shot NAME" keeps the frame's picture under a plain name; the shots
// come in frame order beside the events.
TEST(InputScript, ShotLinesNameThePicturesOfTheirFrames) {
  const input_script_t got = ParseInputScript(
      "9 shot after_strike\n3 down Enter\n4 shot first-look\n5 shot ../out\n6 shot\n0 shot zero\n7 shot a b\n");
  EXPECT_EQ(got.shots, (std::vector<input_shot_t>{{4, "first-look"}, {9, "after_strike"}}));
  EXPECT_EQ(got.events, (std::vector<input_event_t>{{3, true, false, DIK_RETURN}}));
  EXPECT_EQ(got.errors, (std::vector<std::string>{"line 4: the shot's name \"../out\" is not letters, digits, _ and -",
                                                  "line 5: expected FRAME shot NAME",
                                                  "line 6: the frame \"0\" is not a whole number from 1",
                                                  "line 7: expected FRAME shot NAME"}));
}

// The replay goes in where the real keyboard and pad come in: the input
// object's poll reads it, and the frame's input record shows it at its frame.
TEST(InputScript, ReplayedEventsReachTheInputRecordAtTheirFrames) {
  ASSERT_STREQ(host::input::backend_name(), "headless");
  InputReplay replay(ParseInputScript("2 down Right\n3 down Button 3\n4 up Right\n4 up Button 3\n"));
  replay.PlugPad();
  ASSERT_EQ(DIApplication::Initialize(), S_OK);
  g_DIApplication->SetKeyboardDevice(nullptr);
  ASSERT_EQ(g_DIApplication->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
  std::vector<std::string> seen;
  for (long frame = 1; frame <= 5; ++frame) {
    replay.BeforeFrame(frame);
    g_DIApplication->Poll(7);
    input.take(g_DIApplication);
    seen.push_back(std::string(input.key_pressed(DIK_RIGHT) ? "R+" : input.key_released(DIK_RIGHT) ? "R-" : "") +
                   (input.pad_pressed(2) ? "B+" : input.pad_released(2) ? "B-" : ""));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"", "R+", "B+", "R-B-", ""}));
  EXPECT_EQ(replay.Replayed(), 4u);
  DIApplication::Uninitialize();
  host::input::shutdown();
}

}  // namespace
