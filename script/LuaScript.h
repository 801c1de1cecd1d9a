// The script host: the program's one Lua state, the stack of script frames, the
// per-frame script step and the one way the rest of the program calls a global
// Lua function by name. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

struct ScriptValue;

// One entered script: the path it was entered with, its base name, the label
// it was entered at, and the prefix of its three functions
// ("_<prefix>_exist_", "_<prefix>_jump_", "_<prefix>_loop_").
struct ScriptFrame {
  std::string script;
  std::string name;
  std::string label;
  std::string prefix;
};

struct ScriptManager;

// Frame-stack notification: (manager, code, result, user word). Codes: 0 after
// an execution, 1 after a call, 2 after a jump, 3 after a return (0 ends the
// step), 4 after every frame push, 5 after every frame pop.
using ScriptNotifyFunc = std::int32_t (*)(ScriptManager* manager, std::int32_t code,
                                          std::int32_t result, std::uint32_t user);

struct ScriptManager {
  std::vector<ScriptFrame> frames;  // bottom first; back() is the current script
  std::set<std::string> loaded;     // paths already loaded and run (exact bytes)
  lua_State* state = nullptr;
  lua_CFunction handler = nullptr;  // message handler of every protected call
  ScriptNotifyFunc notify = nullptr;
  std::uint32_t notify_user = 0;
  std::uint8_t notify_enabled = 1;
};

// The one manager while the host runs (null otherwise).
extern ScriptManager* g_ScriptManager;

// Script errors reported since the count was last set to 0; the script step
// does nothing while it is not 0.
extern std::uint32_t ScriptErrorCount;

// The source name that opens every script error line.
inline constexpr const char* kScriptHostSource = "script\\LuaScript";

namespace LuaScript {

// What the script host calls above itself; start-up fills every entry (and
// logs any it left empty).
struct script_hooks_t {
  // Registers the script functions in a fresh state. The script API lives
  // above the host; scripts can rebuild the state, so every new state calls it.
  std::function<void(lua_State* L)> open_api;
};
script_hooks_t& ScriptHooks();
// Logs one line per empty entry; how many were empty.
int report_empty(const script_hooks_t& hooks);

// Builds a fresh state with the standard libraries, the added globals and the
// script API. Needs g_ScriptManager. Always true.
bool CreateState();
// Closes the state, forgets the handler, drops every frame and the loaded set.
void CloseState();

// Calls the global function `name` with `args` (null: none), asking for
// exactly `result_count` results, appended to `results` (null: dropped). False
// when the global is not a function, the call fails, or a nested host call
// reported an error meanwhile.
bool CallFunction(const char* name, std::vector<ScriptValue>* results, int result_count,
                  const std::vector<ScriptValue>* args);

void PushArguments(lua_State* L, const std::vector<ScriptValue>& args);
// Appends `count` values from the stack top, deepest first.
void ReadResults(lua_State* L, int count, std::vector<ScriptValue>& results);

// One log line "<source> : <context> : <kind> : <error text>" for a failed
// load or call (status as lua_pcall returns it); counts the error.
void ReportError(lua_State* L, int status, const char* context);

int ErrorHandler(lua_State* L);
void ErrorText(std::ostream& out, lua_State* L, lua_State* stack);
void CallStackText(std::ostream& out, lua_State* stack);
void DumpValue(std::ostream& out, lua_State* L, int index);

// Every "/" becomes "\" ("/\" becomes one "\"); double-byte characters are
// kept whole.
std::string ToBackslashes(const std::string& text);
// The number at `index` truncated toward zero to 64 bits; its low 32 bits.
std::uint32_t ToWord(lua_State* L, int index);

// The scripts' errors since they were last taken: each report as the log has
// it, whether one was an error of Lua itself (a load, run or call that
// failed), and whether a failed script step stopped the scripts. The shell
// takes them after each frame, so that a run nobody sits at says them.
struct script_errors_t {
  std::vector<std::string> reports;
  bool lua_error = false;
  bool stopped = false;
};
script_errors_t TakeScriptErrors();
// Logs one error line of the host and keeps it for TakeScriptErrors; `lua`
// when Lua itself reported the error.
void NoteScriptError(bool lua, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Marks the scripts stopped: a script step failed.
void NoteScriptsStopped();

// Where the innermost Lua function of the state stands: "<script>:<line>",
// the script named as its author knows it; empty when no Lua line runs.
std::string Position(lua_State* L);
// The position of the script that called the script function running now
// (empty outside one), and that function's name.
std::string CallerPosition();
const char* CallerFunction();
// One line about what a script asked for: "<position>: <function>: <text>",
// the position and function of the running script function (left out
// outside one).
void LogAsked(const char* format, ...) __attribute__((format(printf, 1, 2)));

int Print(lua_State* L);
int CoroutineResume(lua_State* L);
void OpenBitLibraries(lua_State* L);

// Frame operations.
bool HasLabel(const char* script, const char* label);
bool Call(const char* script, const char* label, const char* tag);
bool Exec(const char* script, const char* label);
// Name of the frame `index` places below the top (0 is the top), or null.
const char* GetFrameName(unsigned index);

}  // namespace LuaScript

// Loads and runs a script file once per state; true when it ran now or before.
bool LoadScript(const char* path);
// Re-enters the current script at a label.
bool JumpScript(const char* label);
// The script step: runs loop functions until one returns nil as its code.
bool RunScript();

// The base name of a script path (no folder, no extension) and the function
// prefix made from it.
std::string ScriptBaseName(const std::string& path);
std::string ScriptPrefix(const std::string& base_name);
