// A Lua state for the game data tests that defines the script function
// "DAT_GetStorageSettings" from a chunk, and the storage settings asked again.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/storage_settings.h"
#include "script/LuaScript.h"
#include "tests/support/script_tables.h"

namespace game_data_test {

class storage_script_t {
 public:
  // `body` is the function's body, e.g. "return 10, 50, 5".
  explicit storage_script_t(const std::string& body) {
    g_ScriptManager = new ScriptManager;
    test_support::fill_script_tables();
    LuaScript::CreateState();
    const std::string chunk = "function DAT_GetStorageSettings() " + body + " end";
    EXPECT_EQ(luaL_dostring(g_ScriptManager->state, chunk.c_str()), 0);
    ostrel::data::reset_storage_settings();
  }
  ~storage_script_t() {
    LuaScript::CloseState();
    delete g_ScriptManager;
    g_ScriptManager = nullptr;
    ScriptErrorCount = 0;
    ostrel::data::reset_storage_settings();
  }
  storage_script_t(const storage_script_t&) = delete;
  storage_script_t& operator=(const storage_script_t&) = delete;
};

}  // namespace game_data_test
