// Plain Lua functions, not generated bindings: each reads its arguments with
// Lua's own optional readers (a wrong type reads as the default) and clears
// the stack before pushing its results.
#include "script_api/BattleOwnFunctions.h"

#include <cstddef>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "battle/populate/stops_traps.h"
#include "camp/camp_service.h"
#include "data/game_sections.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"

namespace script_api {

namespace {

// Lua's number test also accepts strings that hold a number, so "12" reads as 12. Call it before
// the stack is cleared, as the argument is gone afterwards.
std::int32_t OptInt(lua_State* L, int index, std::int32_t fallback) {
  if (!lua_isnumber(L, index)) return fallback;
  return script::bind::to_int32(lua_tonumber(L, index));
}

// Leaves one new table on the stack. Keys start at 1 whatever the value of first: {0, 10, 20} with
// first 1 becomes {10, 20}. A first at or past the end gives an empty table.
void PushIntList(lua_State* L, const std::vector<std::int32_t>& values, std::size_t first) {
  lua_newtable(L);
  int key = 1;
  for (std::size_t i = first; i < values.size(); ++i) {
    lua_pushinteger(L, values[i]);
    // The value lies on top, so the table is at -2; the call pops the value and leaves the table
    // for the next turn.
    lua_rawseti(L, -2, key++);
  }
}

int GetZakoLevel(lua_State* L) {
  lua_settop(L, 0);
  lua_pushinteger(L, 0);
  lua_pushinteger(L, 0);
  return 2;
}

// The goods of a shop: the numbers of a table in order, or one number.
std::vector<std::int32_t> ReadGoods(lua_State* L, int index) {
  std::vector<std::int32_t> goods;
  if (lua_type(L, index) == LUA_TTABLE) {
    const auto n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, i);
      // The type test is strict here, unlike OptInt: {5, "6", 7} yields 5 and 7.
      if (lua_type(L, -1) == LUA_TNUMBER) goods.push_back(script::bind::to_int32(lua_tonumber(L, -1)));
      // Popped whether or not the entry was taken, so a long table does not fill the stack.
      lua_pop(L, 1);
    }
  } else if (lua_type(L, index) == LUA_TNUMBER) {
    goods.push_back(script::bind::to_int32(lua_tonumber(L, index)));
  }
  return goods;
}

int Camp(lua_State* L) {
  const std::int32_t kind = OptInt(L, 1, 0);
  std::vector<std::int32_t> goods;
  // Only kinds 2 and 6 take goods, and they must be read before the stack is cleared below. Other
  // kinds launch with an empty list.
  if (kind == 2 || kind == 6) goods = ReadGoods(L, 2);
  lua_settop(L, 0);
  bool result = false;
  if (kind >= 1 && kind <= 7) {
    result = ostrel::camp::camp_service().launch(kind, goods);
  } else {
    // Said at the script's line: this plain function has the calling state.
    const std::string where = LuaScript::Position(L);
    print_log("%s%s_DAT_Camp: no camp place of kind %d", where.c_str(), where.empty() ? "" : ": ", kind);
  }
  lua_pushboolean(L, result ? 1 : 0);
  return 1;
}

// Id 0, also the default, lists the keys of all entries. Another id gives a list of just that id
// if it has an entry, else an empty table.
int GetValets(lua_State* L) {
  const std::int32_t id = OptInt(L, 1, 0);
  lua_settop(L, 0);
  const auto& entries = ostrel::data::unit_entry_map();
  std::vector<std::int32_t> ids;
  if (id != 0) {
    if (entries.count(id) != 0) ids.push_back(id);
  } else {
    for (const auto& [key, record] : entries) ids.push_back(key);
  }
  PushIntList(L, ids, 0);
  return 1;
}

int GetBuildUpCost(lua_State* L) {
  const std::int32_t id = OptInt(L, 1, 0);
  // By Lua's rule only nil, false and a missing argument count as false; the number 0 counts as
  // true.
  const bool flag = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  // The first entry (no step) is not handed out.
  PushIntList(L, ostrel::data::valet_build_up_costs(id, flag), 1);
  return 1;
}

int DoNothing(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int AddInitialStopSp(lua_State* L) {
  // Pads a call without arguments with nil, so that slot 1 exists for the callee. The stack is
  // otherwise passed on untouched, and the callee's count of results is returned.
  if (lua_gettop(L) < 1) lua_settop(L, 1);
  return ostrel::battle::add_initial_stops_sp(L);
}

// Returns the id and whether it was newly made: an existing entry gives id and false, a created
// one id and true, and id 0 or a failed creation 0 and false.
int AddValet(lua_State* L) {
  const std::int32_t id = OptInt(L, 1, 0);
  lua_settop(L, 0);
  std::int32_t result = 0;
  bool added = false;
  if (id != 0) {
    if (ostrel::data::unit_entry_map().count(id) != 0) {
      result = id;
    } else if (ostrel::data::create_valet(id, 2147483647).record) {
      result = id;
      added = true;
    }
  }
  lua_pushinteger(L, result);
  lua_pushboolean(L, added ? 1 : 0);
  return 2;
}

// Clears the stack first, so callers must have read their arguments. Scripts receive the four
// results by position, so their order must not change.
int PushStep(lua_State* L, const ostrel::data::youriki_step_t& step) {
  lua_settop(L, 0);
  lua_pushinteger(L, step.status);
  lua_pushinteger(L, step.target);
  lua_pushinteger(L, step.needed);
  lua_pushinteger(L, step.cost);
  return 4;
}

int TrySetValetYourikiRank(lua_State* L) {
  const std::int32_t id = OptInt(L, 1, 0);
  const std::int32_t rank = OptInt(L, 2, 0);
  return PushStep(L, ostrel::data::youriki_rank_step_to(id, rank));
}

int TryAddValetYourikiRank(lua_State* L) {
  const std::int32_t id = OptInt(L, 1, 0);
  // A missing step counts as 1, whereas the absolute rank in TrySetValetYourikiRank defaults to 0.
  const std::int32_t step = OptInt(L, 2, 1);
  return PushStep(L, ostrel::data::youriki_rank_step_by(id, step));
}

}  // namespace

void BindBattleOwnFunctions(lua_State* L) {
  lua_register(L, "BTL_GetZakoLevel", GetZakoLevel);
  lua_register(L, "_DAT_Camp", Camp);
  lua_register(L, "BTL_GetValets", GetValets);
  lua_register(L, "BTL_GetBuildUpCost", GetBuildUpCost);
  lua_register(L, "BTL_ResetDisableZako", DoNothing);
  lua_register(L, "BTL_AddInitialStopSp", AddInitialStopSp);
  lua_register(L, "BTL_AddValet", AddValet);
  lua_register(L, "BTL_GetCannotImportItems", DoNothing);
  lua_register(L, "BTL_TrySetValetYourikiRank", TrySetValetYourikiRank);
  lua_register(L, "BTL_TryAddValetYourikiRank", TryAddValetYourikiRank);
}

}  // namespace script_api
