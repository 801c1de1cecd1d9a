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
//   choose_item_cell, choose_cell, create_enemy_unit
//                      - the placement step and the enemy creation as the
//                        floor population calls them (empty: the real ones)
//   refresh_actor      - the facade (re-shows a unit's actor in a new state)
//   make_facade        - the battle screen (its facade for a new battle world)
//   set_animation      - the battle's 3D field holder (runs the stage loader)
//   drawing_mode       - the battle's 3D field holder (its drawing mode)
//   refresh_view_record - the scene's view record after a stage change
//   present_lower      - the appearance set-up of a new trap or floor object
//   present_litem      - the appearance set-up of a new item on the floor
//   present_enemy_unit - the appearance set-up of a new enemy
//   present_party_unit - the appearance set-up of a new player or valet
//   find_valet_place   - the turn rules' valet place search
//   collect_sight_changes, collect_sight_changes_all - the ranges' sight
//                        collection of the player's viewer
//   preload_party_puppets, present_player - the player presentation set-up
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/populate/populate_types.h"
#include "battle/stratum/grid_types.h"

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

namespace ostrel::stratum {
struct field_work_t;
}
namespace ostrel::driver {
class node_t;
}
namespace ostrel::battle::unit {
class lower_t;
class litem_t;
class unit_t;
}  // namespace ostrel::battle::unit

namespace ostrel::battle {

class main_t;
class system_t;

// What a viewer no longer sees and now sees, and its new set of seen serials.
struct sight_changes_t {
  std::vector<std::uint32_t> unseen_units;
  std::vector<std::shared_ptr<void>> unseen_objects;
  std::set<std::uint32_t> seen_units;
  std::set<std::int32_t> seen;
};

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
                          const present_handle_t& handle, bool hide_flag, unit_id_set_t* ids)>
      create_enemy_unit;
  // Appends to the handle the refresh of the serial's actor as `actor_id`.
  std::function<void(const present_handle_t& handle, std::uint32_t serial, std::int32_t actor_id)> refresh_actor;
  // The presentation facade of a new battle world; empty (or null): the
  // neutral facade, which shows nothing.
  std::function<std::shared_ptr<Interface::implement_t>(system_t& world)> make_facade;
  // Runs the stage loader on the battle's 3D field holder before it returns.
  // Empty: the loader runs at once on an empty field work record (the floor
  // still takes its stage field record; nothing is loaded).
  std::function<void(const std::function<void(stratum::field_work_t& work)>& loader)> set_animation;
  std::function<void(std::int32_t mode)> drawing_mode;
  std::function<void()> refresh_view_record;
  // The handle of the chain that shows the new object; empty: none.
  std::function<std::shared_ptr<driver::node_t>(const std::shared_ptr<unit::lower_t>& object, bool front)>
      present_lower;
  std::function<std::shared_ptr<driver::node_t>(const std::shared_ptr<unit::litem_t>& object)> present_litem;
  std::function<std::shared_ptr<driver::node_t>(const std::shared_ptr<unit::unit_t>& unit, bool front)>
      present_enemy_unit;
  std::function<std::shared_ptr<driver::node_t>(const std::shared_ptr<unit::unit_t>& unit)> present_party_unit;
  // A free place for a unit of the row kind beside the anchor area, searched
  // from the direction: (found, top-left cell).
  std::function<std::pair<bool, stratum::point_t>(std::int32_t dir, std::int32_t kind, const stratum::rect_t& anchor)>
      find_valet_place;
  // The sight change of the viewer with its pass limit, within a room or
  // over the whole floor.
  std::function<void(unit::unit_t& viewer, std::int32_t pass_limit, std::int32_t room, sight_changes_t& out)>
      collect_sight_changes;
  std::function<void(unit::unit_t& viewer, std::int32_t pass_limit, sight_changes_t& out)> collect_sight_changes_all;
  std::function<void(system_t& world)> preload_party_puppets;
  std::function<void(system_t& world)> present_player;
};

battle_hooks_t& BattleHooks();

}  // namespace ostrel::battle
