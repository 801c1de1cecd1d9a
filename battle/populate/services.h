// What the floor population asks of the placement step, the floor-object
// creation and the floor rows, in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/populate/populate_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle {

class system_t;

namespace populate {

// The callers ask with different radii: the spawners use 6 for a rooms-only list and 0 after a
// failed search beside a cell, the stops and traps use 1.
cell_list_t placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room, bool corridors_only,
                            bool rooms_only, const stratum::rect_t* exclude_rect = nullptr);
// Callers set `cell` to none and `dir` to 4 first, use `cell` only after true, and place nothing
// after false. The order of `cells` matters, as candidates are taken from the end.
bool choose_item_cell(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                      const cell_list_t& cells, double balance);
// `cell` may come in named or as none; after true it is the cell to build on. add_any_unit calls
// again with a smaller radius after false.
bool choose_cell(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                 std::int32_t radius, bool exclude_player_room, double balance);
// Test `unit` in the result before using it: empty means nothing was created. `ids` may be null,
// as it is for summons and stops.
spawned_t create_enemy_unit(system_t& world, const info::unitinf_t* row, stratum::point_t cell, std::int32_t dir,
                            std::int32_t level_mode, std::int32_t level, bool boss, bool mutant, bool no_present,
                            const present_handle_t& handle, bool hide_flag, unit_id_set_t* ids);
// Null means nothing was placed, so callers count or report an object only for a non-null result.
std::shared_ptr<unit::lower_t> put_lower(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                         std::int32_t number, std::int32_t ext_mode,
                                         const present_handle_t& handle);
// A null first member means the item was not put down.
std::pair<std::shared_ptr<unit::litem_t>, present_handle_t> put_item(system_t& world,
                                                                          const info::unitinf_t* row,
                                                                          stratum::point_t point,
                                                                          const data::item_t& item,
                                                                          const present_handle_t& handle,
                                                                          bool use_dungeon_knowledge);
// The floor row of the trap and stop settings.
const info::floorinf_t* trap_floor_record(system_t& world);
const info::floorinf_t* item_floor_record(system_t& world);

}  // namespace populate
}  // namespace ostrel::battle
