// The script API as scripts see it: argument checks and their error texts,
// numeric conversions, the user type, the constants and the registered
// functions.
#include <cmath>

#include <tolua++.h>

#include "host/fs/fs.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "tests/support/temp_roots.h"
#include "tests/script_api/api_fixture.h"

namespace script_test {
namespace {

using ScriptAPI = ApiHost;

TEST_F(ScriptAPI, ArgumentErrorsReadAsTheRunTimeWritesThem) {
  const struct {
    const char* call;
    const char* error;  // after "ERROR: test:1: "
  } cases[] = {
      {"GetVar({})", "error in function 'GetVar'.\n     argument #1 is 'table'; 'string' expected.\n"},
      {"GetVar('a', 1)",
       "error in function 'GetVar'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      {"GetVar()",
       "error in function 'GetVar'.\n     argument #1 is '[no object]'; 'string' expected.\n"},
      {"SetVar('a', 'x')",
       "error in function 'SetVar'.\n     argument #2 is 'string'; 'number' expected.\n"},
      {"SetVar('a')",
       "error in function 'SetVar'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
      {"_SetVarB('a', 1, true)",
       "error in function '_SetVarB'.\n     argument #3 is 'boolean'; 'number' expected.\n"},
      {"InitGlobalVar(1)",
       "error in function 'InitGlobalVar'.\n     argument #1 is 'number'; '[no object]' expected.\n"},
      {"_branch(0, 'a')",
       "error in function '_branch'.\n     argument #3 is '[no object]'; 'string' expected.\n"},
      {"_SetImportSource('a', 'b', 1, print)",
       "error in function '_SetImportSource'.\n     argument #4 is 'function'; 'number' expected.\n"},
      {"IsDebug(nil)",
       "error in function 'IsDebug'.\n     argument #1 is 'nil'; '[no object]' expected.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Eval(c.call), std::string("ERROR: test:1: ") + c.error);
  }
}

TEST_F(ScriptAPI, ArgumentsAcceptedAndConverted) {
  const struct {
    const char* code;
    const char* result;
  } cases[] = {
      {"SetVar('n', '12'); return GetVar('n')", "12"},           // numeric string
      {"SetVar(12, 5); return GetVar('12')", "5"},               // number as text
      {"SetVar('t', 3.9); return GetVar('t')", "3"},
      {"SetVar('t', -3.9); return GetVar('t')", "-3"},
      {"SetVar('t', 0/0); return GetVar('t')", "-2147483648"},
      {"SetVar('t', 2^31); return GetVar('t')", "-2147483648"},
      {"return GetVar(nil)", "0"},                              // nil text is the empty name
      {"return QuietNaN ~= QuietNaN", "true"},
      {"return EFFRSL_DEBUG .. ' ' .. TAG_Camera .. ' ' .. EFFTEST_H", "99 -20 1"},
      {"return _ClientWidthBase() .. 'x' .. _ClientHeightBase()", "1280x720"},
      {"return tostring(_ImportMenu()) .. tostring(_IsAvailableExport())", "falsefalse"},
      {"return tostring(IsSkipBattle()) .. get_btlskipmode_id() .. '[' .. get_btlskipmode_text(3) .. ']'",
       "false0[]"},
      {"return type(GetTimer())", "number"},
      {"return _waitmovie()", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Eval(c.code), c.result);
  }
}

std::string OptionalBody(const char* text, script::bind::optional<std::int32_t> n,
                         script::bind::optional<const char*> tail) {
  return std::string(text ? text : "(none)") + "," + std::to_string(n.value_or(-7)) + "," +
         (tail.given ? (tail.value ? tail.value : "(nil)") : "(left out)");
}

TEST_F(ScriptAPI, LeftOutArgumentsTakeTheirDefault) {
  tolua_beginmodule(L(), nullptr);  // registration goes into the current module
  SCRIPT_FUNCTION(L(), "OptionalBody", OptionalBody);
  tolua_endmodule(L());
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"return OptionalBody('a')", "a,-7,(left out)"},
      {"return OptionalBody(nil, 2.5)", "(none),2,(left out)"},
      {"return OptionalBody('a', 1, nil)", "a,1,(nil)"},
      {"return OptionalBody('a', nil)",  // written as nil, so checked
       "ERROR: test:1: error in function 'OptionalBody'.\n     argument #2 is 'nil'; 'number' expected.\n"},
      {"return OptionalBody('a', 1, 'b', 2)",
       "ERROR: test:1: error in function 'OptionalBody'.\n     argument #4 is 'number'; '[no object]' expected.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Eval(c.call), c.result);
  }
}

// Bodies that say what they were asked, and that load a picture by name.
void SaysWhatItWasAsked(std::int32_t n) { LuaScript::LogAsked("asked for %d", n); }
void LoadsAPicture(const char* name) {
  DWORD size = 0;
  if (void* bytes = LoadFileA(DataPathA(g_PathTableA, 18, name), &size, 0)) LocalFree(bytes);
}

// A message about what a script asked names the script's line and the
// function; a picture that is not there is said once per call, as the call
// was written, with every file tried, and a load that finds its file says
// nothing. Outside a script function the same load says it as a load does.
TEST_F(ScriptAPI, WhatAScriptAskedIsSaidAtItsLine) {
  test_support::temp_roots_t roots;
  host::fs::create_folders(roots.root(host::fs::folder_t::data) + "bmp");
  ASSERT_TRUE(host::fs::replace_file(roots.root(host::fs::folder_t::data) + "bmp/here.png", std::string("png")));
  tolua_beginmodule(L(), nullptr);
  SCRIPT_FUNCTION(L(), "SaysWhatItWasAsked", SaysWhatItWasAsked);
  SCRIPT_FUNCTION(L(), "LoadsAPicture", LoadsAPicture);
  tolua_endmodule(L());
  log.clear();
  EXPECT_EQ(Eval("local n = 7\nSaysWhatItWasAsked(n)\nLoadsAPicture('forest')\nLoadsAPicture('here')\n"
                 "LoadsAPicture('forest')"),
            "");
  EXPECT_EQ(log.text(),
            "test:2: SaysWhatItWasAsked: asked for 7\r\n"
            "test:3: LoadsAPicture(\"forest\"): File not found: bmp\\forest.png, bmp\\forest.jpg\r\n"
            "test:5: LoadsAPicture(\"forest\"): File not found: bmp\\forest.png, bmp\\forest.jpg\r\n");
  log.clear();
  LuaScript::LogAsked("asked for %d", 8);
  LoadsAPicture("forest");
  EXPECT_EQ(log.text().rfind("asked for 8\r\n", 0), 0u) << log.text();
  EXPECT_NE(log.text().find("File not found. \""), std::string::npos) << log.text();
}

TEST_F(ScriptAPI, NumberConversions) {
  using script::bind::to_int32;
  using script::bind::to_uint32;
  const struct {
    double in;
    std::int32_t s;
    std::uint32_t u;
  } cases[] = {
      {3.9, 3, 3},
      {-3.9, -3, 4294967295u},
      {-0.5, 0, 0},
      {-1.0, -1, 4294967295u},
      {2147483647.9, 2147483647, 2147483647u},
      {2147483648.0, INT32_MIN, 2147483648u},
      {-2147483648.9, INT32_MIN, 4294967295u},
      {-2147483649.0, INT32_MIN, 4294967295u},
      {4294967295.5, INT32_MIN, 4294967295u},
      {4294967296.0, INT32_MIN, 4294967295u},
      {std::nan(""), INT32_MIN, 4294967295u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_int32(c.in), c.s);
    EXPECT_EQ(to_uint32(c.in), c.u);
  }
}

TEST_F(ScriptAPI, UserIconObjects) {
  tolua_pushusertype_and_takeownership(L(), new USERICONINF{16, 8, 32}, "USERICONINF");
  lua_setglobal(L(), "icon");
  EXPECT_EQ(Eval("return icon.div_x .. ',' .. icon.div_y .. ',' .. icon.size"), "16,8,32");
  EXPECT_EQ(Eval("icon.div_x = 3.7; icon.size = '5'; return icon.div_x .. ',' .. icon.size"), "3,5");
  EXPECT_EQ(Eval("icon.div_y = 'x'"),
            "ERROR: invalid type in variable assignment.\n     value is 'string'; "
            "'number' expected.\n");
  EXPECT_EQ(Eval("return type(USERICONINF)"), "table");
  EXPECT_EQ(Eval("icon = nil; collectgarbage(); return 1"), "1");  // the collector frees the copy
}

TEST_F(ScriptAPI, VariableViews) {
  const struct {
    const char* code;
    const char* result;
  } cases[] = {
      {"SetVarF('f', 1.5); return GetVarF('f') .. ',' .. _GetVarB1st('f') .. ',' .. _GetVarB2nd('f')",
       "1.5,0,1073217536"},
      {"_SetVarB('p', 1, 2); return GetVar('p') .. ',' .. _GetVarB2nd('p')", "1,2"},
      {"_SetVarB('p', 1, 2); SetVar('p', 5); return _GetVarB2nd('p')", "0"},
      {"_SetVarB('q', 3, -4); return GetVar('q') .. ',' .. _GetVarB2nd('q')", "3,-4"},
      {"SetVarF('x', 2.5); return GetVar('x')", "0"},
      {"return GetVar('never') .. tostring(HasVar('never'))", "0false"},
      {"SetVar('z', 0); return tostring(HasVar('z'))", "true"},
      {"EraseVar('absent'); SetVar('e', 1); EraseVar('e'); return tostring(HasVar('e'))", "false"},
      {"SetVar('g', 1); SetGlobalVar('g', 2); return GetVar('g') .. GetGlobalVar('g')", "12"},
      {"SetGlobalVar('h', 7.8); InitGlobalVar(); return GetGlobalVar('h') .. tostring(HasGlobalVar('h'))",
       "0false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Eval(c.code), c.result);
  }
  // SetVar's integer cell read as a double is the subnormal with that bit pattern.
  Eval("SetVar('x', 5)");
  EXPECT_EQ(Script::GetVarF("x"), 5 * 4.9406564584124654e-324);
}

TEST_F(ScriptAPI, IncludeRunsAScriptOnce) {
  File("lib", "included = (included or 0) + 1");
  EXPECT_EQ(Eval("return tostring(_include('lib')) .. tostring(_include('lib')) .. included"),
            "truetrue1");
  EXPECT_EQ(Eval("return tostring(_include('nothing'))"), "false");
  EXPECT_NE(log.text().find("error: LoadScript: script is not found. \\g\\script\\nothing.scb"),
            std::string::npos);
  EXPECT_EQ(g_ScriptManager->frames.size(), 0u);  // no frame pushed
}

TEST_F(ScriptAPI, MemoryVariableNamesStayUnique) {
  Eval("_AddMemoryVerName('MemTestName'); _AddMemoryVerName('MemTestName')");
  int count = 0;
  for (const std::string& n : Script::MemoryVarNames()) count += n == "MemTestName";
  EXPECT_EQ(count, 1);
}

TEST_F(ScriptAPI, BranchAndLabelTests) {
  File("a", FlowScript("a", "{top = function() _branch(Result, '', 'one', 'two', '', '', '', '', "
                            "'', '', '', '', '', '', '', '', '') end}",
                       "top one two"));
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  const struct {
    int result;
    const char* frames;
    const char* logged;
  } cases[] = {
      {1, "a:one", nullptr},
      {0, "a:top", nullptr},  // an empty label does not jump
      {16, "a:top", "Branch(16): error no. (16)"},
      {-1, "a:top", "Branch(16): error no. (-1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    log.clear();
    ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
    Eval("Result = " + std::to_string(c.result));
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(Frames(), c.frames);
    if (c.logged) {
      EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
  }
  File("b", FlowScript("b", "{}", "bl"));
  EXPECT_EQ(Eval("return tostring(_is_exist_label('one', '')) .. tostring(_is_exist_label('x', '*')) .."
                 "tostring(_is_exist_label('bl', 'b')) .. tostring(_is_exist_label('bl', 'none'))"),
            "truefalsetruefalse");
}

}  // namespace
}  // namespace script_test
