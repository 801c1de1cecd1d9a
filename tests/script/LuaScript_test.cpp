// The Lua state of the script host: the added globals, calls by name and the
// error texts.
#include <sstream>

#include "core/script_value.h"
#include "tests/script/script_fixture.h"

namespace script_test {
namespace {

using LuaState = ScriptHost;

// The host's print writes to the captured log, tabs between values and CR LF at the end, even with
// no arguments. The log is cleared before each row so that the comparison sees one call only.
TEST_F(LuaState, PrintWritesTabSeparatedValuesAndCrLf) {
  const struct {
    const char* code;
    const char* written;
  } cases[] = {
      {"print()", "\r\n"},
      {"print('a', 'b')", "a\tb\r\n"},
      {"print(nil, 1)", "nil\t1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    log.clear();
    Eval(c.code);
    EXPECT_EQ(log.text(), c.written);
  }
}

// Results are compared as text, so the sign matters: bnot, extract and replace give signed numbers
// (bnot(0) is -1), while band, the shifts and the rotations give unsigned ones (band(-1) is
// 4294967295). Shifts by 32 or more push out all bits, with arshift filling in the sign, whereas
// rotations wrap: lrotate(1, 33) turns by 1 and gives 2. In flag32.up an argument that is no
// number adds no bits.
TEST_F(LuaState, BitAndFlagFunctions) {
  const struct {
    const char* expr;
    const char* result;  // "ERROR: <text>" for a raised error
  } cases[] = {
      {"bit32.bnot(0)", "-1"},
      {"bit32.band(-1)", "4294967295"},
      {"bit32.band()", "ERROR: test:1: bit32.band: invalid arguments."},
      {"bit32.bor(1, 2, 4)", "7"},
      {"bit32.bxor(3, '1')", "2"},
      {"bit32.btest(1, 2)", "false"},
      {"bit32.lshift(1, 32)", "0"},
      {"bit32.lshift(1, -1)", "0"},
      {"bit32.lshift(1, 31)", "2147483648"},
      {"bit32.rshift(2147483648, -1)", "0"},
      {"bit32.rshift(2147483648, 31)", "1"},
      {"bit32.arshift(-1, 40)", "4294967295"},
      {"bit32.arshift(-8, 1)", "4294967292"},
      {"bit32.lrotate(1, 33)", "2"},
      {"bit32.rrotate(1, 1)", "2147483648"},
      {"bit32.lrotate(1)", "ERROR: test:1: bit32.lrotate: invalid arguments."},
      {"bit32.extract(240, 4, 4)", "15"},
      {"bit32.extract(1, 32)", "ERROR: test:1: bit32.extract: out of range. field >= 32"},
      {"bit32.extract(1, 31, 2)",
       "ERROR: test:1: bit32.extract: out of range. (field + width) >= 32"},
      {"bit32.extract(-1, 0, 32)", "-1"},
      {"bit32.replace(0, 1, 31)", "-2147483648"},
      {"bit32.replace(255, 0, 4, 4)", "15"},
      {"bit32.bnot(1, 2)", "ERROR: test:1: bit32.bnot: invalid arguments."},
      {"flag32.up(1, 2, 4)", "7"},
      {"flag32.down(7, 2)", "5"},
      {"flag32.set(5, true, 2)", "7"},
      {"flag32.set(7, false, 1, 2)", "4"},
      {"flag32.test(4, 1, 2)", "false"},
      {"flag32.up(1, 'x')", "1"},
      {"flag32.up(1)", "ERROR: test:1: flag32.up: invalid arguments."},
      {"flag32.set(1, true)", "ERROR: test:1: flag32.set: invalid arguments."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Eval(std::string("return ") + c.expr), c.result);
  }
}

// The fraction is dropped towards zero first, then the value wraps modulo 2^32: -2.5 becomes -2
// and so 4294967294, and 4294967297 becomes 1.
TEST_F(LuaState, ToWordTruncatesToTheLowWord) {
  const struct {
    double in;
    std::uint32_t word;
  } cases[] = {{-1, 4294967295u}, {2.9, 2}, {4294967297.0, 1}, {-2.5, 4294967294u}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    lua_pushnumber(L(), c.in);
    EXPECT_EQ(LuaScript::ToWord(L(), -1), c.word);
    // ToWord only reads the value, so the test takes it off to keep the stack level for the next
    // row.
    lua_pop(L(), 1);
  }
}

TEST_F(LuaState, CoroutineResume) {
  // The first resume passes 1 as a and receives the yielded 2; the second makes 5 the result of
  // yield and receives 10. The third finds the coroutine finished and must return false with a
  // message rather than raise an error.
  EXPECT_EQ(Eval("local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
                 "local ok1, v1 = coroutine_resume(co, 1)\n"
                 "local ok2, v2 = coroutine_resume(co, 5)\n"
                 "local ok3, v3 = coroutine_resume(co)\n"
                 "return table.concat({tostring(ok1), v1, tostring(ok2), v2, tostring(ok3), v3}, ',')"),
            "true,2,true,10,false,cannot resume dead coroutine");
  // An argument that is no coroutine does raise an error, unlike a failure inside one.
  EXPECT_NE(Eval("return coroutine_resume(nil)").find("coroutine expected"), std::string::npos);

  // Lua does not unwind a coroutine that fails, so its frames and locals can still be read once
  // the resume has returned. The call stack text relies on this to show the local of inner.
  const std::string failed = Eval(
      "local function inner() local where = 'deep'; error('bad') end\n"
      "local co = coroutine.create(function() inner() end)\n"
      "local ok, text = coroutine_resume(co)\n"
      "return tostring(ok) .. '|' .. text");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(failed.rfind("false|", 0), 0u) << failed;
  EXPECT_NE(failed.find("bad\r\n-- Lua call stack\r\n"), std::string::npos) << failed;
  EXPECT_NE(failed.find("where=\"deep\""), std::string::npos) << failed;  // the coroutine's frame
  EXPECT_EQ(failed.substr(failed.size() - 4), "--\r\n");
}

TEST_F(LuaState, CallFunctionByName) {
  Eval("function three(a, b, c) return a .. b, c + 1, {} end\n"
       "function none() end\n"
       "holder = {}");
  std::vector<ScriptValue> args = {ScriptValue::text("x"), ScriptValue::text("y"),
                                   ScriptValue::number(2)};
  std::vector<ScriptValue> results;
  // Four results are asked for but the function returns three, so the list must be padded to the
  // requested length.
  ASSERT_TRUE(LuaScript::CallFunction("three", &results, 4, &args));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].type, ScriptValue::kString);
  EXPECT_EQ(results[0].str, "xy");
  EXPECT_EQ(results[1].type, ScriptValue::kNumber);
  EXPECT_EQ(results[1].number(), 3.0);
  EXPECT_EQ(results[2].type, ScriptValue::kNil);  // a table arrives as nil
  EXPECT_EQ(results[3].type, ScriptValue::kNil);  // missing results are nil

  // A failed call must leave the stack as it was. "holder" exists but is a table, and is reported
  // just like a name that is not there.
  const int top = lua_gettop(L());
  log.clear();
  EXPECT_FALSE(LuaScript::CallFunction("holder", nullptr, 0, nullptr));
  EXPECT_EQ(log.text(), "script\\LuaScript : calling function<holder> : the function not found.\r\n");
  EXPECT_EQ(lua_gettop(L()), top);
  EXPECT_EQ(ScriptErrorCount, 1u);
  EXPECT_TRUE(LuaScript::CallFunction("none", nullptr, 0, nullptr));
  // A successful call sets the count back to 0, so it tells about the latest call and is not a
  // running total.
  EXPECT_EQ(ScriptErrorCount, 0u);
}

TEST_F(LuaState, CallFunctionUnderStrictGlobals) {
  // Unknown names raise errors; names of the fallback table are found through
  // the index handler.
  Eval("function here() rawset(_G, 'called', 'here') end\n"
       "local fallback = {inherited = function() rawset(_G, 'called', 'inherited') end}\n"
       "setmetatable(_G, {__index = function(_, k)\n"
       "  if fallback[k] then return fallback[k] end\n"
       "  error('undeclared ' .. k, 2) end,\n"
       "  __newindex = function(_, k) error('undeclared ' .. k, 2) end})");
  // For the last two names the index handler itself raises an error. The lookup has to catch it
  // and report the function as not found, with no trace of the handler's own text in the log.
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"here", true}, {"inherited", true}, {"init", false}, {"_a_loop_", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int top = lua_gettop(L());
    log.clear();
    EXPECT_EQ(LuaScript::CallFunction(c.name, nullptr, 0, nullptr), c.found);
    EXPECT_EQ(lua_gettop(L()), top);
    // Two failing rows follow each other and the count is 1 after both, so failures do not add up.
    EXPECT_EQ(ScriptErrorCount, c.found ? 0u : 1u);
    EXPECT_EQ(log.text(), c.found ? std::string()
                                  : std::string("script\\LuaScript : calling function<") + c.name +
                                        "> : the function not found.\r\n");
    if (c.found) {
      // The raw access goes past the strict handlers, as rawset does inside the functions; a plain
      // read of a name that was never set would raise an error.
      EXPECT_EQ(Eval("return rawget(_G, 'called')"), c.name);
    }
  }
}

TEST_F(LuaState, DumpValueForms) {
  const struct {
    const char* expr;
    const char* text;
  } cases[] = {
      {"nil", "nil"},
      {"true", "true"},
      {"1/3", "0.333333"},
      {"'s'", "\"s\""},
      {"{1, 2, x = 'y'}", "{1,2, \"x\"=\"y\"}"},
      {"{a = {1}}", "{\"a\"={1}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // The value goes through a global so that the C side can fetch it onto the stack, where
    // DumpValue reads it at index -1.
    Eval(std::string("value = ") + c.expr);
    lua_getglobal(L(), "value");
    std::ostringstream out;
    LuaScript::DumpValue(out, L(), -1);
    lua_pop(L(), 1);
    EXPECT_EQ(out.str(), c.text);
  }
  // A table that holds itself is written once.
  Eval("value = {}; value.self = value");
  // Without a check for tables already being written, this one would recurse without end; the
  // inner reference comes out as {...}.
  lua_getglobal(L(), "value");
  std::ostringstream out;
  LuaScript::DumpValue(out, L(), -1);
  lua_pop(L(), 1);
  EXPECT_EQ(out.str(), "{\"self\"={...}}");
}

TEST_F(LuaState, ToBackslashesKeepsDoubleByteCharacters) {
  // The mixed run of a slash and a backslash after "b" collapses into one separator.
  EXPECT_EQ(LuaScript::ToBackslashes("a/b/\\c"), "a\\b\\c");
  // "/" before a double-byte character whose trail byte is 0x5C stays one separator.
  EXPECT_EQ(LuaScript::ToBackslashes("a/\x95\x5C"), "a\\\x95\x5C");
}

}  // namespace
}  // namespace script_test
