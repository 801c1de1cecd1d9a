// What the scripts are told about their own mistakes: the errors the host
// reported, kept for the shell; where the calling script stands; and the
// one line a script function says about the data files it asked for and
// missed.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/installed.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"

namespace {

LuaScript::script_errors_t& KeptErrors() {
  static LuaScript::script_errors_t kept;
  // Each test starts with nothing kept.
  static const bool registered = (ostrel::on_restore([] { kept = {}; }), true);
  (void)registered;
  return kept;
}

// The whole text, however long (an error's call stack can be).
std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

thread_local const script::bind::call_scope_t* t_scope = nullptr;

// An argument as the script wrote it: a text in quotes (its start when it is
// long), a number as Lua writes one, true, false or nil, or the type's name.
std::string ArgumentText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING: {
      std::size_t size = 0;
      const char* text = lua_tolstring(L, index, &size);
      const std::string_view all(text, size);
      const std::size_t keep = host::text::cut_at_boundary(all, 60);
      return "\"" + std::string(all.substr(0, keep)) + (keep < size ? "...\"" : "\"");
    }
    case LUA_TNUMBER: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, index));
      return buffer;
    }
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNIL:
      return "nil";
    default:
      return luaL_typename(L, index);
  }
}

}  // namespace

namespace LuaScript {

script_errors_t TakeScriptErrors() { return std::exchange(KeptErrors(), {}); }

void NoteScriptError(bool lua, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = Format(format, args);
  va_end(args);
  print_log_s(line.c_str());
  script_errors_t& kept = KeptErrors();
  kept.reports.push_back(line);
  kept.lua_error = kept.lua_error || lua;
}

void NoteScriptsStopped() { KeptErrors().stopped = true; }

std::string Position(lua_State* L) {
  if (!L) return {};
  lua_Debug ar;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline < 0 || !ar.source) continue;
    const std::string source = ar.source[0] == '@' || ar.source[0] == '=' ? ar.source + 1 : ar.short_src;
    return ToBackslashes(source) + ":" + std::to_string(ar.currentline);
  }
  return {};
}

std::string CallerPosition() {
  const script::bind::call_scope_t* scope = script::bind::call_scope_t::current();
  return scope ? Position(scope->state()) : std::string();
}

const char* CallerFunction() {
  thread_local std::string name;
  const script::bind::call_scope_t* scope = script::bind::call_scope_t::current();
  name = scope ? scope->name() : std::string();
  return name.c_str();
}

void LogAsked(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  const std::string position = CallerPosition();
  const std::string function = CallerFunction();
  std::string line;
  if (!position.empty()) line = position + ": ";
  if (!function.empty()) line += function + ": ";
  print_log_s((line + text).c_str());
}

}  // namespace LuaScript

namespace script::bind {

call_scope_t::call_scope_t(lua_State* L, const char* error_text)
    : L_(L), error_text_(error_text), arguments_(lua_gettop(L)), outer_(t_scope) {
  t_scope = this;
}

call_scope_t::~call_scope_t() {
  t_scope = outer_;
  if (!journal_.LoadMissed()) return;
  std::string call = name() + "(";
  for (int i = 1; i <= arguments_; ++i) call += (i > 1 ? ", " : "") + ArgumentText(L_, i);
  call += ")";
  std::string tried;
  for (const std::string& path : journal_.Take()) tried += (tried.empty() ? "" : ", ") + path;
  const std::string position = LuaScript::Position(L_);
  print_log("%s%s%s: File not found: %s", position.c_str(), position.empty() ? "" : ": ", call.c_str(),
            tried.c_str());
}

const call_scope_t* call_scope_t::current() { return t_scope; }

std::vector<described_t>*& catalogue() {
  thread_local std::vector<described_t>* asked = nullptr;
  return asked;
}

std::string call_scope_t::name() const {
  const std::string_view text(error_text_ ? error_text_ : "");
  const std::size_t open = text.find('\'');
  const std::size_t close = text.rfind('\'');
  if (open == std::string_view::npos || close <= open) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace script::bind
