/*
 * Gives Lua scripts their global helpers: directory listing, text input, work on variable
 * arguments and clean-up of message text. Each wrapper reads its arguments from the Lua stack and
 * returns the number of results it left on top. Text input takes two calls: the request made by
 * the first waits in one static slot, shared by every Lua state, until the second takes it. The
 * listing and clean-up functions keep no state and can also be called from C++.
 */
#include "scenario/GlobalFunctions.h"

#include <lua.hpp>

#include <memory>

#include "base/log_print.h"
#include "base/wide_scan.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "scenario/Script.h"
#include "scenario/TextInput.h"

namespace Script {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Runs greedily and remembers only the latest star; on a mismatch that star swallows one character
// more and matching resumes after it. "*ab" against "aab" first takes the leading a, fails on b,
// then restarts at the second a and succeeds.
bool WildcardMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The pattern at the top of the stack, or "*".
std::string PatternArgument(lua_State* L) {
  const char* text = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
  return text ? text : "*";
}

int PushList(lua_State* L, const std::vector<std::string>& names) {
  lua_newtable(L);
  int key = 1;
  for (const std::string& name : names) {
    lua_pushstring(L, name.c_str());
    lua_rawseti(L, -2, key++);
  }
  return 1;
}

int FindFile(lua_State* L) { return PushList(L, FindEntries(PatternArgument(L), false)); }
int FindDir(lua_State* L) { return PushList(L, FindEntries(PatternArgument(L), true)); }

// The request `_input_text` made, until `_inputed_text` takes it.
std::shared_ptr<INPUTTEXTINFO>& KeptRequest() {
  static std::shared_ptr<INPUTTEXTINFO> kept;
  return kept;
}

int InputText(lua_State* L) {
  const char* prompt = lua_tostring(L, 1);
  const char* initial = lua_tostring(L, 2);
  // The strings are copied before the stack is emptied, because Lua may free its own once nothing
  // refers to them.
  std::string first = prompt ? prompt : "", second = initial ? initial : "";
  lua_settop(L, 0);
  KeptRequest() = RequestTextInput(std::move(first), std::move(second));
  return 0;
}

int InputedText(lua_State* L) {
  // Taking the request empties the slot, so a second call without a new request returns -2 alone.
  std::shared_ptr<INPUTTEXTINFO> request = std::move(KeptRequest());
  KeptRequest() = nullptr;
  if (!request) {
    lua_pushinteger(L, -2);
    return 1;
  }
  lua_pushinteger(L, request->result ? 1 : 0);
  lua_pushstring(L, request->second.c_str());
  return 2;
}

int Argc(lua_State* L) {
  lua_pushinteger(L, lua_gettop(L));
  return 1;
}

// n counts the arguments after itself, from the end when negative. For (n, a, b, c) the count is
// 4: n = 1 gives a, n = -1 becomes 3 and gives c, and 0, 4 or -4 give nil.
int Argv(lua_State* L) {
  const int count = lua_gettop(L);
  lua_Integer n = count > 0 ? lua_tointeger(L, 1) : 0;
  if (n < 0) n += count;
  if (n <= 0 || n >= count) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, static_cast<int>(n) + 1);
  return 1;
}

// A positive n drops arguments from the front, a negative one from the back: (2, a, b, c) returns
// c and (-1, a, b, c) returns a, b. An n beyond the count returns nothing.
int Reduce(lua_State* L) {
  if (lua_gettop(L) == 0) return luaL_error(L, "There is nothing in the arguments.");
  const lua_Integer n = lua_tointeger(L, 1);
  lua_remove(L, 1);
  const int count = lua_gettop(L);
  if (n < 0) {
    const lua_Integer keep = count + n;
    lua_settop(L, keep > 0 ? static_cast<int>(keep) : 0);
  } else {
    const int drop = n < count ? static_cast<int>(n) : count;
    for (int i = 0; i < drop; ++i) lua_remove(L, 1);
  }
  return lua_gettop(L);
}

// Only nil is passed over: false is returned as a value, unlike with Lua's "or".
int NilCoalescing(lua_State* L) {
  const int count = lua_gettop(L);
  for (int i = 1; i <= count; ++i) {
    if (lua_isnil(L, i)) continue;
    lua_pushvalue(L, i);
    return 1;
  }
  return luaL_error(L, "There is no non-nil arguments.");
}

int RemoveNoPrintChar(lua_State* L) {
  const char* text = lua_tostring(L, 1);
  const bool marks = lua_toboolean(L, 2) != 0;
  lua_pushstring(L, RemoveNoPrintChars(text ? text : "", marks).c_str());
  return 1;
}

}  // namespace

std::vector<std::string> FindEntries(std::string_view pattern, bool folders) {
  std::vector<std::string> out;
  if (!IsSafeScriptName(pattern)) {
    print_log("%s: error. the pattern leaves the program's folder: %.*s", folders ? "_find_dir" : "_find_file",
              static_cast<int>(pattern.size()), pattern.data());
    return out;
  }
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = 0; i < pattern.size();) {
    // Steps by whole characters, since the second byte of a CP932 character can equal the
    // backslash.
    const std::size_t n = host::text::char_length(pattern, i);
    if (n == 1 && (pattern[i] == '\\' || pattern[i] == '/')) cut = i;
    i += n;
  }
  const std::string folder(cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1));
  const std::string wildcard(cut == std::string_view::npos ? pattern : pattern.substr(cut + 1));
  const char* base = DataPathA(g_PathTableA, 0, folder.c_str());
  if (!base) return out;

  std::vector<host::fs::entry_t> entries;
  if (!host::fs::list_folder(host::fs::to_disk_path(std::string_view(base)), entries)) return out;
  for (const host::fs::entry_t& e : entries) {
    if (e.is_folder != folders || e.name.empty() || e.name[0] == '.') continue;
    const std::string name = host::fs::to_program_path(e.name);
    if (WildcardMatches(wildcard, name)) out.push_back(name);
  }
  return out;
}

namespace {

bool IsCodeChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// The length of the run of leading marks: each one of * @ + !, or & with an
// optional sign and then any character but a line end.
std::size_t LeadingMarks(const std::wstring& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const wchar_t c = text[at];
    if (c == L'*' || c == L'@' || c == L'+' || c == L'!') {
      at += 1;
      continue;
    }
    if (c != L'&') break;
    // A sign counts as the character itself when nothing usable follows it: "&+1" is one mark of
    // three, "&+" at the end one of two, and a lone & is kept.
    if (at + 2 < text.size() && (text[at + 1] == L'+' || text[at + 1] == L'-') && !ostrel::is_line_end(text[at + 2])) {
      at += 3;
    } else if (at + 1 < text.size() && !ostrel::is_line_end(text[at + 1])) {
      at += 2;
    } else {
      break;
    }
  }
  return at;
}

}  // namespace

// Texts come from scripts: one pass over the text, whatever its length.
std::string RemoveNoPrintChars(const std::string& text, bool marks) {
  // Brackets are looked for in wide text because the second byte of a CP932 character can equal [
  // or {.
  const std::wstring wide = host::text::cp932_to_wide(text);
  std::wstring out;
  out.reserve(wide.size());
  std::size_t at = marks ? LeadingMarks(wide) : 0;
  while (at < wide.size()) {
    const wchar_t open = wide[at];
    if (open == L'[' || open == L'{') {
      // A control code: [letters and digits] or {letters and digits}.
      const wchar_t close = open == L'[' ? L']' : L'}';
      std::size_t end = at + 1;
      while (end < wide.size() && IsCodeChar(wide[end])) ++end;
      // An empty pair such as "[]" is also removed; "[b c]" fails at the space, so only its "[b"
      // is copied below and the scan goes on from there.
      if (end < wide.size() && wide[end] == close) {
        at = end + 1;
        continue;
      }
      // Not a code: the bracket stays and the letters after it are kept as
      // they are (none of them opens a code).
      out.append(wide, at, end - at);
      at = end;
      continue;
    }
    out += open;
    ++at;
  }
  return host::text::wide_to_cp932(out);
}

void RegisterGlobalFunctions(lua_State* L) {
  if (!L) return;
  lua_register(L, "_find_file", FindFile);
  lua_register(L, "_find_dir", FindDir);
  lua_register(L, "_input_text", InputText);
  lua_register(L, "_inputed_text", InputedText);
  lua_register(L, "_argc", Argc);
  lua_register(L, "_argv", Argv);
  lua_register(L, "_reduce", Reduce);
  lua_register(L, "_nil_coalescing", NilCoalescing);
  lua_register(L, "_remove_no_print_char", RemoveNoPrintChar);
}

}  // namespace Script
