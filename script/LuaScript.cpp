// The Lua state of the script host and its error reports.
#include "script/LuaScript.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_set>

#include "base/log_file.h"
#include "base/log_print.h"
#include "base/installed.h"
#include "core/util/lua_call.h"
#include "host/text/text.h"
#include "script/FpuPrecisionGuard.h"
#include "script/ScriptSource.h"

ScriptManager* g_ScriptManager = nullptr;
std::uint32_t ScriptErrorCount = 0;

namespace {

// The longest message part of an error line.
constexpr std::size_t kMaxReportText = 4095;

void WriteAddress(std::ostream& out, const void* p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu));
  out << buf;
}

// Writes one value; `open` holds the tables being written, so a table that
// contains itself is written once and then as "{...}".
void Dump(std::ostream& out, lua_State* L, int index, std::unordered_set<const void*>& open) {
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      out << "nil";
      break;
    case LUA_TBOOLEAN:
      out << (lua_toboolean(L, index) ? "true" : "false");
      break;
    case LUA_TLIGHTUSERDATA:
      out << '<';
      WriteAddress(out, lua_touserdata(L, index));
      out << '>';
      break;
    case LUA_TNUMBER: {
      std::ostringstream number;  // default stream form: six significant digits
      number << lua_tonumber(L, index);
      out << number.str();
      break;
    }
    case LUA_TSTRING:
      out << '"' << lua_tostring(L, index) << '"';
      break;
    case LUA_TTABLE: {
      const void* self = lua_topointer(L, index);
      if (!open.insert(self).second) {
        out << "{...}";
        break;
      }
      out << '{';
      const int top = lua_gettop(L);
      const std::size_t length = lua_objlen(L, index);
      for (std::size_t i = 1; i <= length; ++i) {
        if (i > 1) out << ',';
        lua_rawgeti(L, index, static_cast<int>(i));
        Dump(out, L, -1, open);
        lua_settop(L, top);
      }
      bool first_pair = true;
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER) {
          const double key = lua_tonumber(L, -2);
          if (key >= 1 && key <= static_cast<double>(length)) {
            lua_pop(L, 1);
            continue;
          }
        }
        if (first_pair) {
          if (length > 0) out << ", ";
          first_pair = false;
        } else {
          out << ',';
        }
        Dump(out, L, -2, open);
        out << '=';
        Dump(out, L, -1, open);
        lua_pop(L, 1);
      }
      lua_settop(L, top);
      out << '}';
      open.erase(self);
      break;
    }
    case LUA_TFUNCTION:
      out << "fun(";
      WriteAddress(out, lua_topointer(L, index));
      out << ')';
      break;
    case LUA_TUSERDATA: {
      out << '<';
      WriteAddress(out, lua_touserdata(L, index));
      out << ',' << lua_objlen(L, index);
      const int top = lua_gettop(L);
      if (lua_getmetatable(L, index)) {
        lua_pushliteral(L, "__tostring");
        lua_rawget(L, -2);  // raw: a class metatable may have an index handler of its own
        if (lua_isfunction(L, -1)) {
          lua_pushvalue(L, index);
          if (lua_pcall(L, 1, 1, 0) == 0) {
            out << ',';
            if (lua_type(L, -1) == LUA_TSTRING) {
              out << lua_tostring(L, -1);
            } else {
              Dump(out, L, -1, open);
            }
          }
        }
      }
      lua_settop(L, top);
      out << '>';
      break;
    }
    case LUA_TTHREAD:
      out << "co(";
      WriteAddress(out, lua_topointer(L, index));
      out << ')';
      break;
    case LUA_TNONE:
      out << "none";
      break;
    default:
      out << "unknown";
      break;
  }
}

// Writes " name=value" for a variable worth showing: named, and not one of
// Lua's internal "(...)" names or a "_" name.
void WriteVariable(std::ostream& out, lua_State* S, const char* name) {
  if (!name || !*name || name[0] == '(' || name[0] == '_') return;
  out << ' ' << name << '=';
  LuaScript::DumpValue(out, S, -1);
}

// Loads a script file of the scripts folder as a chunk; leaves the function,
// or the error message, on the stack.
int LoadScriptChunk(lua_State* L, const char* name) {
  const std::string path = script_source::ScriptPathOr(name);
  std::string bytes;
  if (!script_source::ReadScript(path.c_str(), bytes)) {
    lua_pushfstring(L, "cannot open %s", path.c_str());
    return LUA_ERRFILE;
  }
  const std::string chunk_name = "@" + script_source::ScriptName(path.c_str());
  return luaL_loadbuffer(L, bytes.data(), bytes.size(), chunk_name.c_str());
}

// loadfile and dofile read the game's own scripts (loose files, then the
// archives), never a file named relative to the working folder or stdin.
int LoadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (LoadScriptChunk(L, name) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int DoFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const int top = lua_gettop(L);
  if (LoadScriptChunk(L, name) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - top;
}

// Scripts come only from the game's data: require finds no module files or
// native libraries on the disk.
void ConfineModules(lua_State* L) {
  lua_register(L, "loadfile", LoadFile);
  lua_register(L, "dofile", DoFile);
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
  }
  lua_pop(L, 1);
}

}  // namespace

namespace LuaScript {

namespace {
script_hooks_t make_script_hooks() { return {}; }
}  // namespace

script_hooks_t& ScriptHooks() {
  static script_hooks_t hooks = make_script_hooks();
  return ostrel::restorable_table(hooks, make_script_hooks);
}

int report_empty(const script_hooks_t& hooks) {
  return ostrel::report_empty_entries("script_hooks_t", {{"open_api", bool(hooks.open_api)}});
}

bool CreateState() {
  if (!g_ScriptManager) return true;  // the state belongs to a manager
  CloseState();
  ScriptErrorCount = 0;
  lua_State* L = luaL_newstate();
  if (L) {
    g_ScriptManager->state = L;
    luaL_openlibs(L);
    ConfineModules(L);
    g_ScriptManager->handler = ErrorHandler;
    ostrel::lua::set_message_handler(ErrorHandler);
    lua_register(L, "print", Print);
    lua_atpanic(L, Print);
    OpenBitLibraries(L);
    lua_register(L, "coroutine_resume", CoroutineResume);
    ScriptHooks().open_api(L);
  } else {
    print_log("%s : %s : %s", kScriptHostSource, "creating state", "not enough memory.");
  }
  g_ScriptManager->notify = nullptr;
  g_ScriptManager->notify_user = 0;
  g_ScriptManager->notify_enabled = 1;
  return true;
}

void CloseState() {
  if (!g_ScriptManager) return;
  if (g_ScriptManager->state) lua_close(g_ScriptManager->state);
  g_ScriptManager->state = nullptr;
  g_ScriptManager->handler = nullptr;
  ostrel::lua::set_message_handler(nullptr);
  g_ScriptManager->frames.clear();
  g_ScriptManager->loaded.clear();
}

void ReportError(lua_State* L, int status, const char* context) {
  const char* kind = "";
  switch (status) {
    case LUA_ERRRUN: kind = "SCRIPT RUNTIME ERROR"; break;
    case LUA_ERRSYNTAX: kind = "SCRIPT SYNTAX ERROR"; break;
    case LUA_ERRMEM: kind = "SCRIPT MEMORY ERROR"; break;
    case LUA_ERRFILE: kind = "SCRIPT FILE ERROR"; break;
    default: break;
  }
  const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(null)";
  std::string message = std::string(kind) + " : " + text;
  message.resize(host::text::cut_at_boundary(message, kMaxReportText));
  NoteScriptError(true, "%s : %s : %s", kScriptHostSource, context, message.c_str());
  ++ScriptErrorCount;
}

int ErrorHandler(lua_State* L) {
  std::ostringstream out;
  ErrorText(out, L, L);
  lua_settop(L, 0);
  const std::string text = out.str();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

void ErrorText(std::ostream& out, lua_State* L, lua_State* stack) {
  if (lua_isstring(L, -1)) {
    out << ToBackslashes(lua_tostring(L, -1)) << "\r\n";
  } else {
    out << "unknown error\r\n";
  }
  out << "-- Lua call stack\r\n";
  // The last frame ends its line, so the closing mark stands on its own.
  std::ostringstream frames;
  CallStackText(frames, stack);
  out << frames.str();
  if (!frames.str().empty()) out << "\r\n";
  out << "--\r\n";
}

void CallStackText(std::ostream& out, lua_State* S) {
  const int top = lua_gettop(S);
  bool written = false;
  lua_Debug ar;
  for (int level = 0; lua_getstack(S, level, &ar); ++level) {
    lua_getinfo(S, "Slnuf", &ar);
    const bool tail = std::strcmp(ar.what, "tail") == 0;
    const bool native = std::strcmp(ar.what, "C") == 0;
    if (tail || (!written && native)) {
      lua_settop(S, top);
      continue;
    }
    if (written) out << "\r\n";
    written = true;
    if (ar.source && ar.source[0] == '@') {
      // A script file's chunk is named as its author knows it (the packed
      // member, or the loose file read in its place), whole, where Lua's
      // own messages keep only its end.
      out << ToBackslashes(ar.source + 1);
    } else {
      out << '"' << ar.short_src << '"';
    }
    if (ar.currentline != -1) out << '(' << ar.currentline << ')';
    out << ':';
    if (ar.name && *ar.name) out << ' ' << ar.name << "()";
    if (ar.nups > 0 && lua_isfunction(S, top + 1)) {
      for (int i = 1; i <= ar.nups; ++i) {
        const char* name = lua_getupvalue(S, top + 1, i);
        if (name) WriteVariable(out, S, name);
        lua_settop(S, top + 1);
      }
    }
    lua_settop(S, top);
    for (int i = 1;; ++i) {
      lua_settop(S, top);
      const char* name = lua_getlocal(S, &ar, i);
      if (!name) break;
      WriteVariable(out, S, name);
    }
    lua_settop(S, top);
  }
  lua_settop(S, top);
}

void DumpValue(std::ostream& out, lua_State* L, int index) {
  FpuPrecisionGuard precision;
  std::unordered_set<const void*> open;
  Dump(out, L, index, open);
}

std::string ToBackslashes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = host::text::char_length(text, i);
    if (n == 1 && text[i] == '/') {
      out += '\\';
      ++i;
      if (i < text.size() && text[i] == '\\') ++i;  // "/\" is one separator
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}

std::uint32_t ToWord(lua_State* L, int index) {
  const double d = lua_tonumber(L, index);
  // Truncation toward zero to 64 bits (signed below 0, unsigned above); values
  // beyond 64 bits or NaN keep the low word of the saturated value.
  if (d != d) return 0;
  if (d < 0) {
    if (d <= -9223372036854775808.0) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
  }
  if (d >= 18446744073709551616.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(d));
}

int Print(lua_State* L) {
  FpuPrecisionGuard precision;
  const int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    if (i > 1) WriteLog("\t");
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    // WriteLog skips an empty text, which is what an empty value writes.
    WriteLog(s);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  WriteLog("\r\n");
  return 0;
}

int CoroutineResume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  const int narg = lua_gettop(L) - 1;
  if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");

  static const char* const kStatus[] = {"running", "suspended", "normal", "dead"};
  int status = 3;
  if (co == L) {
    status = 0;
  } else if (lua_status(co) == LUA_YIELD) {
    status = 1;
  } else if (lua_status(co) == 0) {
    lua_Debug ar;
    if (lua_getstack(co, 0, &ar) > 0) {
      status = 2;
    } else {
      status = lua_gettop(co) == 0 ? 3 : 1;
    }
  }
  if (status != 1) {
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "cannot resume %s coroutine", kStatus[status]);
    return 2;
  }
  lua_xmove(L, co, narg);
  lua_setlevel(L, co);
  const int result = lua_resume(co, narg);
  if (result == 0 || result == LUA_YIELD) {
    const int nres = lua_gettop(co);
    if (!lua_checkstack(L, nres + 1)) luaL_error(L, "too many results to resume");
    lua_pushboolean(L, 1);
    lua_xmove(co, L, nres);
    return nres + 1;
  }
  std::ostringstream out;
  ErrorText(out, co, co);
  lua_pop(co, 1);
  const std::string text = out.str();
  lua_pushboolean(L, 0);
  lua_pushlstring(L, text.data(), text.size());
  return 2;
}

}  // namespace LuaScript
