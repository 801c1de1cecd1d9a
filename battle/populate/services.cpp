/*
 * Passes the population code's requests on to functions of the same names in the enclosing battle
 * namespace. Where the target takes the row by reference, a null row is turned into a failed
 * result here, so callers can hand over a lookup's result unchecked. The calls are written with
 * `battle::` because a bare name would also find the wrapper itself.
 */
#include "battle/populate/services.h"

#include "battle/board/floor_rows.h"
#include "battle/board/placement_cells.h"
#include "battle/logic/roster/spawn.h"
#include "battle/unit/object.h"

namespace ostrel::battle::populate {

cell_list_t placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room, bool corridors_only,
                            bool rooms_only, const stratum::rect_t* exclude_rect) {
  return battle::placement_cells(world, radius, exclude_player_room, corridors_only, rooms_only, exclude_rect);
}

// A null row returns false before cell and dir are touched, so the caller's starting values
// remain.
bool choose_item_cell(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                      const cell_list_t& cells, double balance) {
  return row && battle::choose_item_cell(world, *row, cell, dir, cells, balance);
}

// Unlike choose_item_cell this takes a radius and a room rule instead of a ready list of cells; a
// null row fails the same way.
bool choose_cell(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                 std::int32_t radius, bool exclude_player_room, double balance) {
  return row && battle::choose_cell(world, *row, cell, dir, radius, exclude_player_room, balance);
}

spawned_t create_enemy_unit(system_t& world, const info::unitinf_t* row, stratum::point_t cell, std::int32_t dir,
                            std::int32_t level_mode, std::int32_t level, bool boss, bool mutant, bool no_present,
                            const present_handle_t& handle, bool hide_flag, unit_id_set_t* ids) {
  // The row is dereferenced below, so null must leave first; the caller then gets a
  // value-initialised spawned_t.
  if (!row) return {};
  return battle::create_enemy_unit(world, *row, cell, dir, level_mode, level, boss, mutant, no_present, handle,
                                   hide_flag, ids);
}

// The row goes on as a pointer, null included, with no test at this level.
std::shared_ptr<unit::lower_t> put_lower(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                         std::int32_t number, std::int32_t ext_mode,
                                         const present_handle_t& handle) {
  return battle::put_lower(world, row, point, number, ext_mode, handle);
}

// The pair holds the item and its presentation handle; the initial items read a null first member
// as not placed.
std::pair<std::shared_ptr<unit::litem_t>, present_handle_t> put_item(system_t& world,
                                                                          const info::unitinf_t* row,
                                                                          stratum::point_t point,
                                                                          const data::item_t& item,
                                                                          const present_handle_t& handle,
                                                                          bool use_dungeon_knowledge) {
  return battle::put_item(world, row, point, item, handle, use_dungeon_knowledge);
}

const info::floorinf_t* trap_floor_record(system_t& world) {
  return battle::trap_floor_record(world);
}

// The result may be null, and add_initial_items then ends without placing an item.
const info::floorinf_t* item_floor_record(system_t& world) {
  return battle::item_floor_record(world);
}

}  // namespace ostrel::battle::populate
