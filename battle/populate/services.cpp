#include "battle/populate/services.h"

#include "battle/battle_hooks.h"
#include "battle/unit/object.h"

namespace ostrel::battle::populate {

cell_list_t placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room, bool corridors_only,
                            bool rooms_only, const stratum::rect_t* exclude_rect) {
  const auto& f = BattleHooks().placement_cells;
  return f ? f(world, radius, exclude_player_room, corridors_only, rooms_only, exclude_rect) : cell_list_t{};
}

bool choose_item_cell(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                      const cell_list_t& cells, double balance) {
  const auto& f = BattleHooks().choose_item_cell;
  return f && f(world, row, cell, dir, cells, balance);
}

bool choose_cell(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                 std::int32_t radius, bool exclude_player_room, double balance) {
  const auto& f = BattleHooks().choose_cell;
  return f && f(world, row, cell, dir, radius, exclude_player_room, balance);
}

spawned_t create_enemy_unit(system_t& world, const info::unitinf_t* row, stratum::point_t cell, std::int32_t dir,
                            std::int32_t level_mode, std::int32_t level, bool boss, bool mutant, bool no_present,
                            const presentation_handle_t& handle, bool hide_flag, unit_id_set_t* ids) {
  const auto& f = BattleHooks().create_enemy_unit;
  if (!f) return {};
  return f(world, row, cell, dir, level_mode, level, boss, mutant, no_present, handle, hide_flag, ids);
}

std::shared_ptr<unit::lower_t> put_lower(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                         std::int32_t number, std::int32_t ext_mode,
                                         const presentation_handle_t& handle) {
  const auto& f = BattleHooks().put_lower;
  return f ? f(world, row, point, number, ext_mode, handle) : nullptr;
}

std::pair<std::shared_ptr<unit::litem_t>, presentation_handle_t> put_item(system_t& world,
                                                                          const info::unitinf_t* row,
                                                                          stratum::point_t point,
                                                                          const data::item_t& item,
                                                                          const presentation_handle_t& handle,
                                                                          bool use_dungeon_knowledge) {
  const auto& f = BattleHooks().put_item;
  if (!f) return {};
  return f(world, row, point, item, handle, use_dungeon_knowledge);
}

const info::floorinf_t* trap_floor_record(system_t& world) {
  const auto& f = BattleHooks().offset_floor_record;
  return f ? f(world, 76) : nullptr;
}

const info::floorinf_t* item_floor_record(system_t& world) {
  const auto& f = BattleHooks().item_floor_record;
  return f ? f(world) : nullptr;
}

}  // namespace ostrel::battle::populate
