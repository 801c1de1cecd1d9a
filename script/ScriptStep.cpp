// Script frames and the per-frame script step: load, call, execute, jump and
// return between script files and their labels.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "core/script_value.h"
#include "host/text/text.h"
#include "script/FpuPrecisionGuard.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"

namespace {

using maybe_text = std::optional<std::string>;

maybe_text Copy(const char* text) { return text ? maybe_text(text) : std::nullopt; }
const char* Ptr(const maybe_text& text) { return text ? text->c_str() : nullptr; }

std::int32_t Notify(std::int32_t code, std::int32_t result) {
  ScriptManager* m = g_ScriptManager;
  if (!m || !m->notify) return 1;
  return m->notify(m, code, result, m->notify_user);
}

// Runs `op` with the notifications of its inner operations switched off.
template <class Op>
bool Quietly(Op op) {
  g_ScriptManager->notify_enabled = 0;
  const bool result = op();
  g_ScriptManager->notify_enabled = 1;
  return result;
}

std::string PathOf(const std::string& name) { return script_source::ScriptPathOr(name.c_str()); }

// The frames from the top down, each as the script's file is known to its
// author with the label it was entered at.
void StackReport() {
  LuaScript::NoteScriptError(false, "-- Script call stack");
  const auto& frames = g_ScriptManager->frames;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    LuaScript::NoteScriptError(false, "%s, entered at the label \"%s\"",
                               script_source::ScriptName(it->script.c_str()).c_str(), it->label.c_str());
  }
  LuaScript::NoteScriptError(false, "--");
}

// Why the last LoadScript that failed did: its file is missing or empty, or
// Lua refused it (the host has reported its error).
enum class load_failure_t { none, missing, refused };
load_failure_t g_LastLoadFailure = load_failure_t::none;

std::vector<ScriptValue> LabelArgument(const char* label) {
  std::vector<ScriptValue> args;
  args.reserve(20);
  args.push_back(label ? ScriptValue::text(label) : ScriptValue());
  return args;
}

// The label test of a script about to be entered: its "_<prefix>_exist_"
// asked, when the script has one. A script entered at a label it does not
// have is still entered (its jump function decides what that means), but
// the log says so.
void SayMissingLabel(const ScriptFrame& frame, const char* tag) {
  lua_State* L = g_ScriptManager->state;
  const std::string function = "_" + frame.prefix + "_exist_";
  lua_pushlstring(L, function.data(), function.size());
  lua_rawget(L, LUA_GLOBALSINDEX);
  const bool has_test = lua_isfunction(L, -1);
  lua_pop(L, 1);
  if (!has_test) return;
  // The test is a call into Lua of its own: the count of the caller's errors
  // stays as it was.
  const std::uint32_t errors = ScriptErrorCount;
  std::vector<ScriptValue> results;
  const std::vector<ScriptValue> args = LabelArgument(frame.label.c_str());
  const bool asked = LuaScript::CallFunction(function.c_str(), &results, 1, &args);
  ScriptErrorCount = errors;
  if (!asked || (!results.empty() && results[0].type == ScriptValue::kBoolean && results[0].boolean())) return;
  const char* name = tag;
  while (*name == ':' || *name == ' ') ++name;
  print_log("warning: %s %s has no label \"%s\" (%s answers false); it is entered there all the same", name,
            script_source::ScriptName(frame.script.c_str()).c_str(), frame.label.c_str(), function.c_str());
}

// The text of a loop result: nil is none, the empty text stands for `fallback`.
maybe_text ResultText(const ScriptValue& v, const std::string& fallback) {
  if (v.type == ScriptValue::kString) return v.str.empty() ? fallback : v.str;
  if (v.type == ScriptValue::kNumber) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", v.number());
    return std::string(buf);
  }
  if (v.type == ScriptValue::kBoolean) return std::string(v.boolean() ? "true" : "false");
  return std::nullopt;
}

bool HasState() { return g_ScriptManager && g_ScriptManager->state; }

}  // namespace

std::string ScriptBaseName(const std::string& path) {
  std::size_t start = 0;
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = host::text::char_length(path, i);
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
      start = i + 1;
      dot = std::string::npos;
    } else if (n == 1 && path[i] == '.') {
      dot = i;
    }
    i += n;
  }
  const std::size_t end = dot == std::string::npos ? path.size() : dot;
  return path.substr(start, end - start);
}

std::string ScriptPrefix(const std::string& base_name) {
  std::string prefix;
  for (std::size_t i = 0; i < base_name.size();) {
    const std::size_t n = host::text::char_length(base_name, i);
    const unsigned char c = static_cast<unsigned char>(base_name[i]);
    if (n > 1) {
      prefix += "__";
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '_') {
      prefix += static_cast<char>(c);
    } else {
      prefix += '_';
    }
    i += n;
  }
  return prefix;
}

bool LoadScript(const char* path) {
  if (!HasState()) return false;
  ScriptManager* m = g_ScriptManager;
  if (path && m->loaded.count(path)) return true;
  std::string bytes;
  if (!path || !script_source::ReadScript(path, bytes)) {
    g_LastLoadFailure = load_failure_t::missing;
    LuaScript::NoteScriptError(false, "error: LoadScript: script is not found. %s",
                               path ? script_source::ScriptName(path).c_str() : "");
    return false;
  }
  g_LastLoadFailure = load_failure_t::refused;
  lua_State* L = m->state;
  ScriptErrorCount = 0;
  const int top = lua_gettop(L);
  lua_pushcfunction(L, m->handler);
  // "@" names the chunk after its file as its author knows it, so messages
  // keep the end of a long path.
  const std::string chunk_name = "@" + script_source::ScriptName(path);
  int status = luaL_loadbuffer(L, bytes.data(), bytes.size(), chunk_name.c_str());
  if (status != 0) {
    LuaScript::ReportError(L, status, "loading buffer");
    lua_settop(L, top);
    return false;
  }
  {
    FpuPrecisionGuard precision;
    status = lua_pcall(L, 0, 0, top + 1);
  }
  if (status != 0) {
    LuaScript::ReportError(L, status, "executing buffer");
    lua_settop(L, top);
    return false;
  }
  lua_settop(L, top);
  if (ScriptErrorCount != 0) return false;
  g_LastLoadFailure = load_failure_t::none;
  m->loaded.insert(path);
  return true;
}

bool LuaScript::HasLabel(const char* script, const char* label) {
  // Without a script the question is the running one's.
  if (!HasState() || (!script && g_ScriptManager->frames.empty())) return false;
  const auto& frames = g_ScriptManager->frames;
  std::string prefix;
  if (script) {
    bool found = false;
    for (const ScriptFrame& f : frames) {
      if (host::text::equal_no_case(f.script, script)) {
        prefix = f.prefix;
        found = true;
        break;
      }
    }
    if (!found) {
      if (!LoadScript(script)) return false;
      prefix = ScriptPrefix(ScriptBaseName(script));
    }
  } else {
    prefix = frames.back().prefix;
  }
  std::vector<ScriptValue> results;
  results.reserve(20);
  const std::vector<ScriptValue> args = LabelArgument(label);
  const std::string function = "_" + prefix + "_exist_";
  if (!CallFunction(function.c_str(), &results, 1, &args)) return false;
  return !results.empty() && results[0].type == ScriptValue::kBoolean && results[0].boolean();
}

bool LuaScript::Call(const char* script, const char* label, const char* tag) {
  if (!HasState()) return false;
  const maybe_text script_copy = Copy(script);
  const maybe_text label_copy = Copy(label);
  if (!LoadScript(Ptr(script_copy))) {
    // A script that is there but failed to load or run is not a missing one.
    const char* why = g_LastLoadFailure == load_failure_t::refused
                          ? "script could not be loaded (its error is above)."
                          : "script is not found.";
    LuaScript::NoteScriptError(false, "error%s %s %s[%s]", tag, why,
                               script ? script_source::ScriptName(script).c_str() : "", label ? label : "");
    StackReport();
    // With no frame left (the start script, an execution in place of the
    // last one) no step will ever run.
    if (g_ScriptManager->frames.empty()) LuaScript::NoteScriptsStopped();
    return false;
  }
  ScriptFrame frame;
  frame.script = *script_copy;
  frame.name = ScriptBaseName(frame.script);
  frame.label = label_copy.value_or("");
  frame.prefix = ScriptPrefix(frame.name);
  const std::string function = "_" + frame.prefix + "_jump_";
  SayMissingLabel(frame, tag);
  g_ScriptManager->frames.push_back(std::move(frame));

  const std::vector<ScriptValue> args = LabelArgument(Ptr(label_copy));
  const bool result = CallFunction(function.c_str(), nullptr, 0, &args);
  Notify(4, result);
  if (g_ScriptManager->notify_enabled) Notify(1, result);
  return result;
}

bool LuaScript::Exec(const char* script, const char* label) {
  if (!HasState()) return false;
  // The arguments may live in the frame that is popped here.
  const maybe_text script_copy = Copy(script);
  const maybe_text label_copy = Copy(label);
  if (!g_ScriptManager->frames.empty()) {
    g_ScriptManager->frames.pop_back();
    Notify(5, 0);
  }
  auto call = [&] { return Call(Ptr(script_copy), Ptr(label_copy), ": ExecScript:"); };
  if (!g_ScriptManager->notify_enabled) return call();
  const bool result = Quietly(call);
  Notify(0, result);
  return result;
}

bool JumpScript(const char* label) {
  if (!HasState()) return false;
  if (g_ScriptManager->frames.empty()) {
    LuaScript::NoteScriptError(false, "error: JumpScript: script is not found. [%s]", label ? label : "");
    return false;
  }
  const std::string script = g_ScriptManager->frames.back().script;
  const maybe_text label_copy = Copy(label);
  auto exec = [&] { return LuaScript::Exec(script.c_str(), Ptr(label_copy)); };
  if (!g_ScriptManager->notify_enabled) return exec();
  const bool result = Quietly(exec);
  Notify(2, result);
  return result;
}

const char* LuaScript::GetFrameName(unsigned index) {
  if (!g_ScriptManager) return nullptr;
  const auto& frames = g_ScriptManager->frames;
  if (index >= frames.size()) return nullptr;
  return frames[frames.size() - 1 - index].name.c_str();
}

bool RunScript() {
  if (ScriptErrorCount != 0 || !HasState()) return false;
  FpuPrecisionGuard precision;
  ScriptManager* m = g_ScriptManager;
  std::vector<ScriptValue> results;
  results.reserve(20);
  auto fail = [] {
    ++ScriptErrorCount;
    LuaScript::NoteScriptsStopped();
    return false;
  };
  while (!m->frames.empty()) {
    const ScriptFrame top = m->frames.back();
    const std::vector<ScriptValue> args = LabelArgument(top.label.c_str());
    results.clear();
    const std::string function = "_" + top.prefix + "_loop_";
    if (!LuaScript::CallFunction(function.c_str(), &results, 3, &args) || ScriptErrorCount != 0) {
      return fail();
    }
    if (results.size() < 3) {
      LuaScript::NoteScriptError(false, "error: RunScript: result size error. %d", static_cast<int>(results.size()));
      return fail();
    }
    const maybe_text code = ResultText(results[0], std::string());
    if (!code) return true;
    const maybe_text script = ResultText(results[1], top.name);
    const maybe_text label = ResultText(results[2], top.label);

    bool ok = false;
    switch (code->empty() ? '\0' : (*code)[0]) {
      case 'c':
        ok = LuaScript::Call(script ? PathOf(*script).c_str() : nullptr, Ptr(label),
                             ": CallScript:");
        break;
      case 'e':
        ok = LuaScript::Exec(script ? PathOf(*script).c_str() : nullptr, Ptr(label));
        break;
      case 'j':
        ok = JumpScript(Ptr(label));
        break;
      case 'r': {
        m->frames.pop_back();
        Notify(5, 0);
        if (m->notify && Notify(3, 0) == 0) return true;
        if (m->frames.empty()) return true;
        const std::string caller_label = m->frames.back().label;
        ok = Quietly([&] { return JumpScript(caller_label.c_str()); });
        break;
      }
      default:
        LuaScript::NoteScriptError(false, "error: RunScript: result code error. %c", code->empty() ? ' ' : (*code)[0]);
        LuaScript::NoteScriptError(false, "%s", code->c_str());
        StackReport();
        return fail();
    }
    if (!ok) return fail();
  }
  return true;
}
