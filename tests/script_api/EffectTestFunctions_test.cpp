// The effect test scene's script functions, driven from Lua.
#include <string>

#include "tests/script_api/api_fixture.h"

namespace script_test {
namespace {

using EffectTestFunctions = ApiHost;

// The effect test functions without a device: a scene whose field cannot
// load answers false and leaves nothing to begin (a scene without its figure
// on top would keep every key); the argument checks are those of every
// script function.
TEST_F(EffectTestFunctions, AFieldThatCannotLoadAnswersFalseAndArgumentsAreChecked) {
  const struct {
    const char* code;
    const char* result;
  } cases[] = {
      {"return EFFTEST_Begin()", "false"},
      {"return _EFFTEST_AddObject('map\\\\D01\\\\D01_14a', 0, 0, 0, 1, 1, 1, 0, 0, 0)", "false"},
      {"EFFTEST_Capture() EFFTEST_SetEnable(true) EFFTEST_SetEnable(nil) EFFTEST_Release() return 'done'", "done"},
      {"return EFFTEST_Create(nil, nil)", "false"},
      {"return EFFTEST_Begin()", "false"},
      {"return EFFTEST_Create('no_such_field', 'no_such_walker')", "false"},
      {"return EFFTEST_Begin()", "false"},
      {"return _EFFTEST_AddObject('map\\\\D01\\\\D01_14a', 0, 0, 0, 1, 1, 1, 0, 0, 0)", "false"},
      {"EFFTEST_Release() return EFFTEST_Begin()", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Eval(c.code), c.result);
  }
  const struct {
    const char* call;
    const char* error;  // after "ERROR: test:1: "
  } errors[] = {
      {"_EFFTEST_AddObject('a', 1, 2)",
       "error in function '_EFFTEST_AddObject'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
      {"_EFFTEST_AddObject('a', 1, 2, 3, 4, 5, 6, 7, 8, 'x')",
       "error in function '_EFFTEST_AddObject'.\n     argument #10 is 'string'; 'number' expected.\n"},
      {"_EFFTEST_AddObject('a', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)",
       "error in function '_EFFTEST_AddObject'.\n     argument #11 is 'number'; '[no object]' expected.\n"},
      {"EFFTEST_Create('a')",
       "error in function 'EFFTEST_Create'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
      {"EFFTEST_SetEnable(1)",
       "error in function 'EFFTEST_SetEnable'.\n     argument #1 is 'number'; 'boolean' expected.\n"},
      {"EFFTEST_Begin(true)",
       "error in function 'EFFTEST_Begin'.\n     argument #1 is 'boolean'; '[no object]' expected.\n"},
      {"EFFTEST_Capture(1)",
       "error in function 'EFFTEST_Capture'.\n     argument #1 is 'number'; '[no object]' expected.\n"},
      {"EFFTEST_Release(1)",
       "error in function 'EFFTEST_Release'.\n     argument #1 is 'number'; '[no object]' expected.\n"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Eval(c.call), std::string("ERROR: test:1: ") + c.error);
  }
}

}  // namespace
}  // namespace script_test
