// Starting and ending the script host, and entering the start script. The
// start scripts that call script functions are tested with the script
// functions (tests/script_api/ScenarioStart_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "scenario/Script.h"
#include "script/LuaScript.h"
#include "tests/scenario/script_start_fixture.h"

namespace {

using scenario_test::ScriptHostStart;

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
