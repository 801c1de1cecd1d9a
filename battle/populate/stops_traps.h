// A floor's furniture: its stops (fixed and drawn objects and units of the
// stop tables), its traps, a script-given mixture of objects over part of
// the floor, and single units, objects or items the scripts place.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/populate/populate_types.h"
#include "data/data_fwd.h"

struct lua_State;

namespace ostrel::battle {

class system_t;

struct stop_range_t {
  std::int8_t min = 0;
  std::int8_t max = 0;
};

struct stop_context_t {
  std::int32_t value = 0;  // the dungeon context value (0 outside a maze)
  bool placed = false;
};

// The two stop passes of the current floor; false without a stop floor row
// or when nothing was placed.
bool add_initial_stops_by_floor(system_t& world);
void add_initial_stops(system_t& world, stop_range_t range, bool corridors, bool in_rooms, bool with_fixed,
                       stop_context_t& context);

bool add_initial_traps_by_floor(system_t& world, bool use_maximum, bool strict);
// The number of traps placed; a row of null takes the floor's own.
std::int32_t add_initial_trap(system_t& world, const info::floorinf_t* row, std::int32_t count, bool strict,
                              bool with_fixed, bool regular_only, const present_handle_t& handle);

// The script-given mixture: ids with their weights, by ascending id.
using stop_weights_t = std::vector<std::pair<std::int32_t, double>>;
// Reads the script table at stack index 1: its percentage and the weights of
// its entries; broken entries are logged and skipped.
std::pair<double, stop_weights_t> read_stops_sp(lua_State* L);
// Fills `percent` of the room cells with the objects of the weights (free
// cells first); the number of objects placed.
std::int32_t place_stops_sp(system_t& world, double percent, const stop_weights_t& weights);
// The script function: with a running battle world, reads and places; the
// stack is left empty.
int add_initial_stops_sp(lua_State* L);

// One unit or floor object at (x, z) in script positions (none: anywhere in
// the rooms); its serial, or 0.
std::uint32_t add_any_unit(system_t& world, std::int32_t id, std::int32_t x, std::int32_t z, std::int32_t dir,
                           std::int32_t level, std::int32_t flags);

// A copy of the item lying at (x, z) in script positions (none: a free cell
// of the rooms); whether it was placed. A named cell must be floor.
bool add_floor_item(system_t& world, const data::item_t& item, std::int32_t x, std::int32_t z);

}  // namespace ostrel::battle
