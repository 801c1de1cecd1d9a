// The scenario's start-up running the start script and "_global" with the
// script functions in the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "script/LuaScript.h"
#include "script_api/ScriptAPI.h"
#include "tests/scenario/script_start_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

class ScriptHostStart : public scenario_test::ScriptHostStart {
 protected:
  ScriptHostStart() { open_api_ = &OpenScriptAPI; }
};

TEST_F(ScriptHostStart, StartupLoadsGlobalAndRunsInitOncePerRun) {
  // "init" may already have run in this test program; count only from here.
  files["\\g\\script\\_global.scb"] =
      "function reload() reloads = (reloads or 0) + 1 end\n"
      "function init() SetGlobalVar('inits', GetGlobalVar('inits') + 1) end\n";
  files["\\g\\script\\start.scb"] =
      "function _start_jump_(l) entered = l end\n"
      "function _start_loop_(l) SetVar('looped', 1) end\n";
  ASSERT_TRUE(Script::RunStartScript());
  // 1 when this was the program's first start of the host, else 0.
  const int inits = Script::GetGlobalVar("inits");
  EXPECT_LE(inits, 1);
  EXPECT_EQ(Global("reloads"), "1");
  EXPECT_EQ(Global("entered"), "top");
  EXPECT_STREQ(Script::ScriptFrameScript(0), "\\g\\script\\start.scb");
  EXPECT_STREQ(Script::ScriptFrameLabel(), "top");
  EXPECT_EQ(Script::ScriptFrameScript(1), nullptr);
  EXPECT_TRUE(RunScript());
  EXPECT_EQ(Script::GetVar("looped"), 1);
  EXPECT_TRUE(Script::Startup());  // a running host is kept
  EXPECT_EQ(Global("reloads"), "1");

  Script::Shutdown();
  EXPECT_EQ(g_ScriptManager, nullptr);
  EXPECT_FALSE(Script::HasVar("looped"));  // the store goes with the host
  ASSERT_TRUE(Script::Startup());
  EXPECT_EQ(Global("reloads"), "1");  // a fresh state
  EXPECT_EQ(Script::GetGlobalVar("inits"), inits);  // "init" runs once per run of the program
  const auto& names = Script::MemoryVarNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "MazeID"), names.end());
}

// The start script and "_global" from loose files of the data folder, through
// the path table and the file layer.
TEST(ScriptHostFiles, StartScriptRunsFromTheDataFolder) {
  LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
  // The battle's own functions are not what this test runs.
  Script::ScenarioHooks().bind_to_global = [](lua_State*) {};
  test_support::temp_roots_t roots;
  test_support::log_capture_t log;
  const std::string folder = roots.root(host::fs::folder_t::data) + "script/";
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const char* text) {
    std::FILE* f = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  write("_global.scb", "function reload() SetVar('reloaded', 1) end\nfunction init() end\n");
  write("start.scb",
        "function _start_jump_(l) SetVar('entered', 1) end\n"
        "function _start_loop_(l) SetVar('stepped', 1); return 'r' end\n");
  ASSERT_TRUE(Script::RunStartScript()) << log.text();
  EXPECT_EQ(Script::GetVar("reloaded"), 1);
  EXPECT_EQ(Script::GetVar("entered"), 1);
  EXPECT_TRUE(RunScript());
  EXPECT_EQ(Script::GetVar("stepped"), 1);
  EXPECT_EQ(Script::ScriptFrameLabel(), nullptr);  // returned from the only frame
  Script::Shutdown();
}

}  // namespace
