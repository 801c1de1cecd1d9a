// The ten script functions that the battle registers itself, once per Lua
// state, when the scenario engine starts the script host; and the services
// they reach that are not built yet.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <lua.hpp>

namespace script_api {

// Sets the ten globals on the state (the registration step itself; the
// scenario engine runs it once per state through the bind-once helper).
void BindBattleOwnFunctions(lua_State* L);

// Empty entries answer false and do nothing. Open entry: launch (the camp
// places).
struct battle_own_seam_t {
  // Builds the camp place of the kind (1 the camp, 2 a shop of the goods in
  // mode 0, 3 the refinery, 4 the storage, 5 the delivery, 6 a shop of the
  // goods in mode 2, 7 the barn) on the saved-data game-state interface and
  // launches it as its own scene; the launcher's answer.
  std::function<bool(std::int32_t kind, const std::vector<std::int32_t>& goods)> launch;
};
battle_own_seam_t& BattleOwnSeam();

}  // namespace script_api
