// Services of later parts of the battle that the battle world and its units
// call: the presentation facade, the actors and the battle main node. Each
// part fills its entries when it is built; an empty entry does nothing and
// answers the neutral value, so the battle runs with whatever exists.
// Open entries:
//   pass_to_actor      - the actors (a pending item into an actor's list)
//   main_skip_stop     - the battle main node (its skip-stop flag)
//   main_busy          - the battle main node (its busy query)
//   main_idle_deadline - the battle main node (its idle deadline)
//   backup_resources   - the actors' puppets (their resources)
//   log                - the battle screen facade (its log command)
//   warning_level      - the battle screen facade (its warning-level command)
//   show_unit          - the facade (queues the show of a serial's actor)
//   valet_join         - the game data's valet join step
//   valet_exp          - the game data's valet experience hook
//   placement_cells, choose_item_cell, choose_cell, create_enemy_unit,
//   put_lower, put_item, offset_floor_record, item_floor_record
//                      - the placement step, floor-object creation and the
//                        floor rows of the floor set-up
//   refresh_actor      - the facade (re-shows a unit's actor in a new state)
//   make_facade        - the battle screen (its facade for a new battle world)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/populate/populate_types.h"

namespace ostrel::info {
struct floorinf_t;
struct unitinf_t;
}  // namespace ostrel::info
namespace ostrel::data {
struct item_t;
}
namespace ostrel::Interface {
class implement_t;
}

namespace ostrel::battle {

class main_t;
class system_t;
namespace unit {
class lower_t;
class litem_t;
}  // namespace unit

struct battle_hooks_t {
  // Appends the item to the pending list of the actor of the serial.
  std::function<void(std::uint32_t serial, const std::shared_ptr<void>& item)> pass_to_actor;
  std::function<bool(const main_t& node)> main_skip_stop;
  std::function<bool(const main_t& node)> main_busy;
  // Empty: 0, so the deadline has always passed.
  std::function<double(const main_t& node)> main_idle_deadline;
  // Adds the resources of every actor's puppet to the list.
  std::function<void(std::vector<std::shared_ptr<void>>& resources)> backup_resources;
  // Queue on the facade's second command container (priority 0x80000003):
  // a log line in a colour pair, its text in the program's encoding; the
  // warning level the screen shows.
  std::function<void(std::int32_t colour, std::int32_t second_colour, const std::string& text)> log;
  std::function<void(std::int32_t level, bool silent)> warning_level;
  std::function<void(std::uint32_t serial)> show_unit;
  // Runs once when a valet unit is made.
  std::function<void(std::int32_t valet_id)> valet_join;
  // Runs after a valet gained experience.
  std::function<void(std::int32_t valet_id, std::int32_t amount)> valet_exp;

  // ---- what the floor population places things with ----
  // Candidate cells for new objects, shuffled (empty: nothing fits).
  std::function<cell_list_t(system_t& world, std::int32_t radius, bool exclude_player_room, bool corridors_only,
                            bool rooms_only, const stratum::rect_t* exclude_rect)>
      placement_cells;
  // One cell out of the candidates (taken from the end); false: none fits.
  std::function<bool(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                     const cell_list_t& cells, double balance)>
      choose_item_cell;
  // The same over fresh room candidates within a search radius.
  std::function<bool(system_t& world, const info::unitinf_t* row, stratum::point_t& cell, std::int32_t& dir,
                     std::int32_t radius, bool exclude_player_room, double balance)>
      choose_cell;
  std::function<spawned_t(system_t& world, const info::unitinf_t* row, stratum::point_t cell, std::int32_t dir,
                          std::int32_t level_mode, std::int32_t level, bool boss, bool mutant, bool no_present,
                          const presentation_handle_t& handle, bool hide_flag, unit_id_set_t* ids)>
      create_enemy_unit;
  std::function<std::shared_ptr<unit::lower_t>(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                               std::int32_t number, std::int32_t ext_mode,
                                               const presentation_handle_t& handle)>
      put_lower;
  std::function<std::pair<std::shared_ptr<unit::litem_t>, presentation_handle_t>(
      system_t& world, const info::unitinf_t* row, stratum::point_t point, const data::item_t& item,
      const presentation_handle_t& handle, bool use_dungeon_knowledge)>
      put_item;
  // The floor row of the trap and stop settings: the difficulty row's
  // offsets at byte `offsets_at` (76 traps and stops) applied to the current
  // floor; null when the current floor has no row.
  std::function<const info::floorinf_t*(system_t& world, std::size_t offsets_at)> offset_floor_record;
  std::function<const info::floorinf_t*(system_t& world)> item_floor_record;
  // Appends to the handle the refresh of the serial's actor as `actor_id`.
  std::function<void(const presentation_handle_t& handle, std::uint32_t serial, std::int32_t actor_id)> refresh_actor;
  // The presentation facade of a new battle world; empty (or null): the
  // neutral facade, which shows nothing.
  std::function<std::shared_ptr<Interface::implement_t>(system_t& world)> make_facade;
};

battle_hooks_t& BattleHooks();

}  // namespace ostrel::battle
