// Turning the current floor of the game variables into the battle world's
// floor model and stage (the floor-row look-ups that the placements of a
// floor use are battle/board/floor_rows.h). The floor state itself (which floor, which phase) lives in the
// game variables and is changed without a battle world (data/floor_progress).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "battle/btSystem.h"
#include "data/data_fwd.h"

namespace ostrel::battle {

// Refreshes the current-floor record from the game variables, rolls the
// floor condition, forgets the floor-row caches and the enemy table's rows,
// then builds the floor by the current floor type. False without a floor row
// or when the build fails (a world that already holds a floor refuses).
bool load_stratum(system_t& world, bool reload);

// Mode 0 generates the floor from the room key's room table, mode 1 builds
// one room of the room record's size, mode 2 one room of a size drawn from
// the battle constants (21 x 15 without a room record). Then the stage.
bool load_stratum_by_room(system_t& world, std::int32_t mode, std::int32_t room_key, std::string_view name,
                          std::int32_t version, bool reload);
// One room of exactly width x height cells, then the stage.
bool load_stratum_by_size(system_t& world, std::int32_t width, std::int32_t height, std::string_view name,
                          std::int32_t version, bool reload);
// Builds the floor again from a saved source record (reload set): a size
// record one room of that size, a room-key record by the mode that the
// current floor type implies, as load_stratum chose it.
bool rebuild_stratum(system_t& world, const stratum_source_t& source);

// A 3D holder's field work that runs a stage loader: the field's stage
// definition to fill, the holder's scene keeping every placed model.
core::has_3d_t::implement_t::field_work_t field_work(std::function<void(core::field_work_t& work)> loader);

// Loads the stage's environment and pieces over the built floor through the
// world's 3D holder and sets the field's drawing mode from the stage's field
// record. Always true.
bool apply_stage_environment(system_t& world, std::string_view name, std::int32_t version, bool reload);

// The direction (0 to 7) that a unit of the unit id standing at the script
// position (x, z) faces to look at the active player; 4 without a battle or
// player, -1 when the point is the player's centre.
std::int32_t facing_dir_to_player(std::int32_t x, std::int32_t z, std::uint32_t unit_id);
std::int32_t facing_dir_to_player(system_t* world, std::int32_t x, std::int32_t z, std::uint32_t unit_id);

}  // namespace ostrel::battle
