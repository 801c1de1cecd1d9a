// Starting and ending the script host, and entering the start script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "scenario/Script.h"
#include "scenario/ScriptVariables.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"
#include "script/api/ScriptAPI.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

class ScriptHostStart : public ::testing::Test {
 protected:
  void SetUp() override {
    LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
    // The battle's own functions are not what these tests run.
    Script::ScenarioHooks().bind_to_global = [](lua_State*) {};
    script_source::SetSource(
        {[](const char* name) { return std::string("\\g\\script\\") + name + ".scb"; },
         [this](const char* path, std::string& bytes) {
           const auto it = files.find(path);
           if (it == files.end()) return false;
           bytes = it->second;
           return true;
         }});
  }
  void TearDown() override {
    Script::Shutdown();
    Script::InitGlobalVar();
    script_source::SetSource({});
    ScriptErrorCount = 0;
  }

  std::string Global(const char* name) {
    lua_getglobal(g_ScriptManager->state, name);
    const char* s = lua_tostring(g_ScriptManager->state, -1);
    std::string out = s ? s : "nil";
    lua_pop(g_ScriptManager->state, 1);
    return out;
  }

  std::map<std::string, std::string> files;
  test_support::log_capture_t log;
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

TEST_F(ScriptHostStart, MissingScriptsAreLoggedNotFatal) {
  EXPECT_TRUE(Script::Startup());
  EXPECT_NE(log.text().find("error: LoadScript: script is not found. \\g\\script\\_global.scb"),
            std::string::npos);
  EXPECT_NE(log.text().find("calling function<reload> : the function not found."),
            std::string::npos);
  EXPECT_FALSE(ExecScript("\\g\\script\\start.scb", "top"));
  EXPECT_FALSE(ExecScript(nullptr, "top"));  // no frame to stand for
  EXPECT_FALSE(CallScript(nullptr, "top"));
  EXPECT_FALSE(RunScript());
}

TEST_F(ScriptHostStart, StrictGlobalsWithoutReloadOrInitAreLoggedNotFatal) {
  files["\\g\\script\\_global.scb"] =
      "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 2) end})\n";
  EXPECT_TRUE(Script::Startup());
  EXPECT_NE(log.text().find("calling function<reload> : the function not found."),
            std::string::npos)
      << log.text();
  EXPECT_EQ(ScriptErrorCount, 1u);  // counted by the last call
  EXPECT_FALSE(ExecScript("\\g\\script\\start.scb", "top"));
}

TEST_F(ScriptHostStart, ScriptNamesFromOutsideStayInTheScriptsFolder) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"start", true},         {"sub\\scene01", true},  {"a..b", true},
      {"\x95\x5C..", true},    {"", false},             {"..\\x", false},
      {"a/../b", false},       {"a\\..", false},        {"\\abs", false},
      {"/abs", false},         {"C:\\x", false},        {"C:x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Script::IsSafeScriptName(c.name), c.safe);
  }
}

}  // namespace

namespace {

// The start script and "_global" from loose files of the data folder, through
// the path table and the file layer.
TEST(ScriptHostFiles, StartScriptRunsFromTheDataFolder) {
  LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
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
