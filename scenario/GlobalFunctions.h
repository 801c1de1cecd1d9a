// The nine Lua functions the scenario registers as globals of every Lua
// state it starts: file and folder listing, the text-input dialog, argument
// helpers for variadic script functions, nil-coalescing and the clean-up of
// message text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace Script {

void RegisterGlobalFunctions(lua_State* L);

// Files (folders = false) or folders of the program's folder that match the
// pattern (a folder part, then '*' and '?' in the last component, matched
// without regard to case); hidden entries are left out. A pattern that
// leaves the folder (a ".." component, a root, a drive) or is empty gives
// nothing, logged.
std::vector<std::string> FindEntries(std::string_view pattern, bool folders);

// The message text without its inline codes ("[abc]", "{1}"), and with
// `marks` also without its leading speaker and layout marks.
std::string RemoveNoPrintChars(const std::string& text, bool marks);

}  // namespace Script
