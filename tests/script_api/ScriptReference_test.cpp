// The reference of the script functions (docs/script_functions.md) against
// what a fresh state holds: every global the engine adds is listed, and every
// function registered through the binding is listed with the kinds of its
// arguments and answer that the registration gives.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tolua++.h>

#include "scenario/GlobalFunctions.h"
#include "script/ScriptBinding.h"
#include "script_api/BattleOwnFunctions.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/build_paths.h"

namespace script_test {
namespace {

struct row_t {
  std::string arguments;  // the kinds, names left out
  std::string answer;
  int line = 0;
};

std::string Trim(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  const std::size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "name: kind" or "[name: kind]" as the registration writes the kind.
std::string KindsOf(const std::string& cell) {
  if (cell == "none") return cell;
  std::string out;
  std::stringstream in(cell);
  for (std::string item; std::getline(in, item, ',');) {
    item = Trim(item);
    const bool left_out = item.size() > 1 && item.front() == '[' && item.back() == ']';
    if (left_out) item = item.substr(1, item.size() - 2);
    const std::size_t colon = item.find(": ");
    const std::string kind = colon == std::string::npos ? item : item.substr(colon + 2);
    out += (out.empty() ? "" : ", ") + (left_out ? "[" + kind + "]" : kind);
  }
  return out;
}

// The rows of the reference's tables of functions (those headed "| function
// | arguments | answer |"): "| `name` | arguments | answer | ... |".
std::map<std::string, row_t> ReferenceRows(const std::string& path) {
  std::map<std::string, row_t> rows;
  std::ifstream in(path);
  int number = 0;
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.rfind("| function | arguments | answer |", 0) == 0) in_table = true;
    if (line.empty()) in_table = false;
    if (!in_table || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream cut(line.substr(1));
    for (std::string cell; std::getline(cut, cell, '|');) cells.push_back(Trim(cell));
    if (cells.size() < 3 || cells[0].size() < 3 || cells[0].back() != '`') continue;
    const std::string name = cells[0].substr(1, cells[0].size() - 2);
    rows[name] = {KindsOf(cells[1]), cells[2], number};
  }
  return rows;
}

// The globals of a state by name; for the tables a state adds (not Lua's
// own, and not the binding run time's "tolua"), each function as
// "table.name"; the variables the binding serves through its getters
// (".get") as names of their own. Metamethods and the binding's own keys
// (beginning with "." or "__") are left out.
std::set<std::string> Globals(lua_State* L, const std::set<std::string>* pristine) {
  std::set<std::string> names;
  const auto own_key = [](const std::string& key) { return key.rfind("__", 0) == 0 || key.rfind('.', 0) == 0; };
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      const std::string name = lua_tostring(L, -2);
      const bool getters = name == ".get";
      if (!own_key(name) && name != "_G") names.insert(name);
      const bool expand = lua_istable(L, -1) && pristine && !pristine->count(name) && name != "tolua" &&
                          name != "_G" && (getters || !own_key(name));
      if (expand) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
          if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(L, -2);
            if (getters) names.insert(key);
            else if (lua_isfunction(L, -1) && !own_key(key)) names.insert(name + "." + key);
          }
          lua_pop(L, 1);
        }
      }
    }
    lua_pop(L, 1);
  }
  return names;
}

using ScriptReference = ApiHost;

TEST_F(ScriptReference, ListsEveryGlobalTheEngineAddsWithTheKindsItsRegistrationGives) {
  std::vector<script::bind::described_t> described;
  script::bind::catalogue() = &described;
  LuaScript::CreateState();
  script::bind::catalogue() = nullptr;
  Script::RegisterGlobalFunctions(L());
  script_api::BindBattleOwnFunctions(L());
  ASSERT_GT(described.size(), 400u);

  lua_State* bare = luaL_newstate();
  luaL_openlibs(bare);
  const std::set<std::string> pristine = Globals(bare, nullptr);
  lua_close(bare);

  const std::string path = std::string(test_support::source_dir) + "/docs/script_functions.md";
  const std::map<std::string, row_t> rows = ReferenceRows(path);
  ASSERT_FALSE(rows.empty()) << "no reference at " << path;

  std::set<std::string> engine;
  for (const std::string& name : Globals(L(), &pristine))
    if (!pristine.count(name)) engine.insert(name);
  for (const std::string& name : engine) {
    EXPECT_TRUE(rows.count(name)) << name << " is missing from docs/script_functions.md";
  }
  for (const script::bind::described_t& d : described) {
    const auto row = rows.find(d.name);
    if (row == rows.end()) {
      ADD_FAILURE() << "docs/script_functions.md lacks a row for " << d.name << ", as the registration gives it:\n| `"
                    << d.name << "` | " << d.arguments << " | " << d.answer << " | ... |";
      continue;
    }
    EXPECT_EQ(row->second.arguments, d.arguments) << d.name << ": the arguments (line " << row->second.line << ")";
    EXPECT_EQ(row->second.answer, d.answer) << d.name << ": the answer (line " << row->second.line << ")";
  }
  // A row for a function the engine has not (a name mistyped, a function gone).
  for (const auto& [name, row] : rows) {
    EXPECT_TRUE(engine.count(name) || pristine.count(name)) << name << " (line " << row.line
                                                            << ") is no global of the engine";
  }
}

}  // namespace
}  // namespace script_test
