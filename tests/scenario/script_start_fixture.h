// A scenario script host over scripts held in memory: the test names each
// script's text by its path ("\\g\\script\\<name>.scb"). The states carry no
// script functions unless a fixture sets open_api_.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"
#include "tests/support/log_capture.h"

namespace scenario_test {

class ScriptHostStart : public ::testing::Test {
 protected:
  void SetUp() override {
    LuaScript::ScriptHooks().open_api = open_api_ ? open_api_ : [](lua_State*) {};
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

  void (*open_api_)(lua_State*) = nullptr;
  std::map<std::string, std::string> files;
  test_support::log_capture_t log;
};

}  // namespace scenario_test
