// Putting the player's character and its active valets on a built floor, and
// making a new player unit that takes over the previous one's hit points,
// memory and hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "battle/battle_fwd.h"
#include "battle/logic/roster/spawn.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle {

struct player_placement_t {
  bool ok = false;
  std::shared_ptr<unit::player_unit_t> player;
  std::map<std::int32_t, std::shared_ptr<unit::valet_unit_t>> valets;
  // The handle of each created valet's presentation.
  std::map<const unit::unit_t*, present_handle_t> valet_handles;
};

// The player placement of the set-up scripts: the character in use (the
// smallest owned one when game variable 0 names none), at the script
// position (grid position minus 2; none: the middle of a room drawn from a
// copy of the placement engine). False without an owned character, a battle
// world or a placement.
bool script_set_player(std::int32_t x, std::int32_t z, std::int32_t dir);
bool script_set_player(system_t* world, std::int32_t x, std::int32_t z, std::int32_t dir);

// A floor model without rooms cannot give a default position: refused and
// logged. A direction of -1 faces south (4).
player_placement_t set_player(system_t& world, std::int32_t character_id, stratum::point_t point, std::int32_t dir);

// Null without a unit row for the character.
std::shared_ptr<unit::player_unit_t> create_player_unit(system_t& world, std::int32_t character_id,
                                                        stratum::point_t point, std::int32_t dir, bool quiet);

// The presentation and bookkeeping after a placement: the player's entry
// conditions (behind the handle, or a new chain), the valets' set-up, and the
// valets' stored conditions emptied.
void finish_player_placement(system_t& world, const present_handle_t& handle, const player_placement_t& placement);

}  // namespace ostrel::battle
