// A story harness: the real script host and script functions over scripts the
// test writes (held in memory under "\g\script\<name>.scb"), frames of 1/60 s
// stepped as the frame driver steps the list menus and the top process, and
// the input record filled as a headless poll would fill it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/frame_input.h"
#include "core/process.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"
#include "tests/support/log_capture.h"
#include "ui/list_menu/list_menu.h"

namespace test_support {

class StoryHarness : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  // `open_api` registers the script functions the stories call.
  explicit StoryHarness(void (*open_api)(lua_State*)) : open_api_(open_api) {}

  void SetUp() override {
    LuaScript::ScriptHooks().open_api = open_api_;
    Script::ScenarioHooks().bind_to_global = [](lua_State*) {};
    script_source::SetSource({[](const char* name) { return std::string("\\g\\script\\") + name + ".scb"; },
                              [this](const char* path, std::string& bytes) {
                                const auto it = files.find(path);
                                if (it == files.end()) return false;
                                bytes = it->second;
                                return true;
                              }});
    ostrel::input_info::frame_input().connected = true;
  }
  void TearDown() override {
    Script::Shutdown();
    script_source::SetSource({});
    ScriptErrorCount = 0;
  }

  // A script named `name` whose labels each run `body` once per loop call;
  // the text is Lua with `label` in scope. The loop function returns what
  // the body returns (nil waits for the next call).
  void script(const std::string& name, const std::string& loop_body, const std::string& jump_body = "") {
    files["\\g\\script\\" + name + ".scb"] = "function _" + name + "_exist_(label) return true end\n" + "function _" +
                                             name + "_jump_(label) " + jump_body + " end\n" + "function _" + name +
                                             "_loop_(label)\n" + loop_body + "\nend\n";
  }

  // Starts the story at the start script's "top".
  bool start() { return Script::RunStartScript(); }

  // One frame: the poll (what press() asked for, else nothing held), the
  // active list menu's input, then the top process steps as the frame
  // driver steps it.
  void frame(double dt = kFrame) {
    ostrel::input_info::frame_input().step(next_);
    next_ = {};
    CMenu::Input(dt);
    if (CProcess* top = GetTopProcess()) top->Update(dt);
  }
  // Frames until `done` holds (its count, 1 for the first frame), or -1
  // after `limit` frames.
  int frames_until(const std::function<bool()>& done, int limit = 600) {
    for (int n = 1; n <= limit; ++n) {
      frame();
      if (done()) return n;
    }
    return -1;
  }

  // Holds keys (DirectInput codes) and pad buttons down at the next frame's poll.
  void press(std::initializer_list<int> keys, std::initializer_list<int> pad = {}) {
    for (int k : keys) next_.keys[static_cast<std::size_t>(k)] = true;
    for (int b : pad) next_.pad[static_cast<std::size_t>(b)] = true;
  }

  // The next frame's poll, for what press() does not cover (wheel, sticks).
  ostrel::input_info::reading_t& next_input() { return next_; }

  static int script_processes() {
    int n = 0;
    for (CProcess* p : ProcessVector) n += p->is_named("Script") ? 1 : 0;
    return n;
  }

  static Script::ScenarioState& state() { return Script::GetScenarioState(); }

  std::map<std::string, std::string> files;
  log_capture_t log;

 private:
  void (*open_api_)(lua_State*);
  ostrel::input_info::reading_t next_;
};

}  // namespace test_support
