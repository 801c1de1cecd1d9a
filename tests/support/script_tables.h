// The script host's table to the script functions, filled for tests that run
// a Lua state without them: a fresh state opens nothing above the host.
// Start-up fills it with the script functions; the test main empties it
// after every test.
#pragma once

#include "script/LuaScript.h"

namespace test_support {

inline void fill_script_tables() { LuaScript::ScriptHooks().open_api = [](lua_State*) {}; }

}  // namespace test_support
