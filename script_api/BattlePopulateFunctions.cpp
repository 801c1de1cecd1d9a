// Script functions that furnish a floor of the running battle: its enemies,
// stops, traps and items, and single units or objects. Without a battle world
// each answers false (or 0) and changes nothing.
#include <cstdint>

#include "battle/btSystem.h"
#include "battle/populate/enemies.h"
#include "battle/populate/initial_items.h"
#include "battle/populate/stops_traps.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::battle::running_system;
using ostrel::battle::system_t;
using script::bind::optional;

bool AddInitialEnemy(std::int32_t kind, std::int32_t count) {
  system_t* world = running_system();
  // The null test comes first and short-circuits, so the world is dereferenced only when a battle
  // is running. The functions below keep the same order.
  return world && ostrel::battle::add_initial_enemies(*world, kind, count);
}

// The argument is ignored: the call does the same as AddInitialEnemy with kind 0 and count 1.
bool AddInitialRescueEnemy(double) {
  system_t* world = running_system();
  return world && ostrel::battle::add_initial_enemies(*world, 0, 1);
}

bool AddInitialStop() {
  system_t* world = running_system();
  return world && ostrel::battle::add_initial_stops_by_floor(*world);
}

bool AddInitialTrap(optional<bool> strict) {
  system_t* world = running_system();
  // A script that leaves the argument out gets strict as false; the flag before it is fixed and
  // out of the script's reach.
  return world && ostrel::battle::add_initial_traps_by_floor(*world, false, strict.value_or(false));
}

bool AddInitialItem() {
  system_t* world = running_system();
  return world && ostrel::battle::add_initial_items(*world, false);
}

// Returns what the battle answers for the new unit, or 0 without a world. The two trailing
// optional numbers are accepted but not passed on, so calls with six or eight arguments act alike.
std::uint32_t AddAnyUnit(std::int32_t id, std::int32_t x, std::int32_t z, std::int32_t dir, std::int32_t level,
                         std::int32_t flags, optional<double>, optional<double>) {
  system_t* world = running_system();
  return world ? ostrel::battle::add_any_unit(*world, id, x, z, dir, level, flags) : 0;
}

}  // namespace

// Binding needs no running battle, because each function looks up the world anew when it is
// called.
void script_api::RegisterBattlePopulateFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_BTL_AddInitialEnemy", AddInitialEnemy);
  SCRIPT_FUNCTION(L, "_BTL_AddInitialRescueEnemy", AddInitialRescueEnemy);
  SCRIPT_FUNCTION(L, "BTL_AddInitialStop", AddInitialStop);
  SCRIPT_FUNCTION(L, "BTL_AddInitialTrap_", AddInitialTrap);
  SCRIPT_FUNCTION(L, "BTL_AddInitialItem", AddInitialItem);
  SCRIPT_FUNCTION(L, "_BTL_AddAnyUnit", AddAnyUnit);
}
