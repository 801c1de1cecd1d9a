// A script host over scripts held in memory: the test names each script's
// text; the scripts folder path of a name is "script\<name>" with ".scb" when
// the name has no extension, under the folder "\g\".
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/LuaScript.h"
#include "script/ScriptSource.h"
#include "tests/support/log_capture.h"

namespace script_test {

class ScriptHost : public ::testing::Test {
 protected:
  void SetUp() override {
    script_source::source_t source;
    source.path = [](const char* name) {
      std::string path = std::string("\\g\\script\\") + name;
      if (!std::strchr(name, '.')) path += ".scb";
      return path;
    };
    source.read = [this](const char* path, std::string& bytes) {
      ++reads[path];
      const auto it = files.find(path);
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    };
    script_source::SetSource(std::move(source));
    g_ScriptManager = new ScriptManager;
    // A host without the script functions opens nothing above itself.
    LuaScript::ScriptHooks().open_api = api_opener_ ? api_opener_ : [](lua_State*) {};
    LuaScript::CreateState();
    g_ScriptManager->notify = &ScriptHost::Record;
    g_ScriptManager->notify_user = 0;
    recorder = this;
  }

  void TearDown() override {
    LuaScript::CloseState();
    delete g_ScriptManager;
    g_ScriptManager = nullptr;
    script_source::SetSource({});
    ScriptErrorCount = 0;
    recorder = nullptr;
  }

  // Adds a script by name ("a" is stored as "\g\script\a.scb").
  void File(const std::string& name, const std::string& text) {
    files[script_source::ScriptPath(name.c_str())] = text;
  }
  std::string Path(const std::string& name) { return script_source::ScriptPath(name.c_str()); }

  lua_State* L() { return g_ScriptManager->state; }

  // Runs a chunk in the state; returns its first result as text ("" for none),
  // or "ERROR: <message>".
  std::string Eval(const std::string& code) {
    const int top = lua_gettop(L());
    std::string out;
    if (luaL_loadbuffer(L(), code.data(), code.size(), "=test") != 0 ||
        lua_pcall(L(), 0, 1, 0) != 0) {
      const char* message = lua_tostring(L(), -1);
      out = std::string("ERROR: ") + (message ? message : luaL_typename(L(), -1));
    } else if (!lua_isnil(L(), -1)) {
      lua_getglobal(L(), "tostring");
      lua_pushvalue(L(), -2);
      lua_call(L(), 1, 1);
      out = lua_tostring(L(), -1);
    }
    lua_settop(L(), top);
    return out;
  }

  // The frames from the bottom as "name:label" joined by blanks.
  std::string Frames() {
    std::string out;
    for (const ScriptFrame& f : g_ScriptManager->frames) {
      if (!out.empty()) out += ' ';
      out += f.name + ":" + f.label;
    }
    return out;
  }

  std::string NotifyCodes() {
    std::string out;
    for (int c : notes) out += std::to_string(c);
    return out;
  }

  static std::int32_t Record(ScriptManager*, std::int32_t code, std::int32_t result,
                             std::uint32_t) {
    recorder->notes.push_back(code);
    return code == 3 ? recorder->return_answer : 1;
  }

  // The script functions the state gets (none unless a fixture sets it).
  std::function<void(lua_State*)> api_opener_;
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  std::vector<int> notes;
  std::int32_t return_answer = 1;
  test_support::log_capture_t log;
  static inline ScriptHost* recorder = nullptr;
};

// A script file whose loop function answers by label from a table: each
// answer is {code, script, label}; labels not in the table answer nil. Every
// jump and loop call is noted in the global `trace` as "<name>><label>" and
// "<name>@<label>".
inline std::string FlowScript(const std::string& prefix, const std::string& answers,
                              const std::string& labels = "top") {
  return "trace = trace or {}\n"
         "local answers = " + answers + "\n"
         "local labels = {}\n"
         "for l in string.gmatch('" + labels + "', '%S+') do labels[l] = true end\n"
         "function _" + prefix + "_exist_(l) return labels[l] == true end\n"
         "function _" + prefix + "_jump_(l) trace[#trace + 1] = '" + prefix + ">' .. tostring(l) end\n"
         "function _" + prefix + "_loop_(l)\n"
         "  trace[#trace + 1] = '" + prefix + "@' .. tostring(l)\n"
         "  local a = answers[l]\n"
         "  if type(a) == 'function' then a = a() end\n"
         "  if a then return a[1], a[2], a[3] end\n"
         "end\n";
}

}  // namespace script_test
