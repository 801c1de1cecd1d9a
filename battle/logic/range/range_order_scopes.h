// Turning the moves of a turn into presentation orders: who moved since the
// last snapshot, the player's view scope (a whole room, or a pass-limited
// patch of corridor) with what it now sees, its markers, each unit's trail,
// contact auras, sleepers woken by a passer-by, and the automatic pick-up
// under the player.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/board/unit_map.h"
#include "battle/logic/range/range_sight.h"
#include "battle/logic/rules.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::logic {

// The cell of every unit of the world's unit map, in serial order; -1 for a
// unit outside the grid.
struct position_snapshot_t {
  // The unit (its pointer read only while the reference has not expired)
  // and the cell it stood on.
  struct entry_t {
    std::weak_ptr<unit::unit_t> unit;
    unit::unit_t* raw = nullptr;
    // The map's object the unit was cast from: while the same live object
    // stands at the entry's place, the cast is not asked again.
    const unit::object_t* object = nullptr;
    // The unit's top-left corner as it was read: every AI turn reads the
    // whole map's corners twice, and copying and comparing the two numbers
    // costs less than their cell numbers; the cell is derived from them.
    stratum::point_t top_left = stratum::none_point;

    stratum::grid_no cell() const;
  };
  std::vector<entry_t> cells;
  // The unit map the entries were read from and its change count then:
  // while the count holds, the entries are the map's units, every one alive.
  const unit_map_t* map = nullptr;
  std::uint64_t map_changes = 0;

  // Takes the cells afresh; empties the list of units added during the use.
  void take(system_t& world);
  // The map has not changed since the entries were read.
  bool current() const { return map && map->changes() == map_changes; }
};

// A moved unit with the cell it stood on before.
struct moved_unit_t {
  std::shared_ptr<unit::unit_t> unit;
  stratum::grid_no previous = stratum::no_cell;
};
// By serial, so the walks over them take the same order on every run.
using moved_units_t = std::map<std::uint32_t, moved_unit_t>;

// The live units whose cell changed since the snapshot (the snapshot takes
// their new cells), and every live unit added during the use with its own
// cell as previous cell; the added list is emptied.
moved_units_t collect_moved_units(position_snapshot_t& snapshot);

// What one scope of the player collected: the scope holders it left and
// its sight batch (whose marker state is the player's memory).
struct scoped_t {
  std::vector<std::shared_ptr<std::uint32_t>> old_scopes;
  sight_changes_t sight_changes;

  // The batch, with the holders left joining the tokens its discard
  // releases (the presentation drops what it showed for those scopes).
  sight_changes_t& batch();
};

// The blind mode of the player's sight orders: 1 blind, 2 sighted.
std::int32_t blind_mode_of(pass_limit_t pass);

using on_unit_t = std::function<void(unit::unit_t& unit, std::int32_t pass_value,
                                     const std::shared_ptr<std::uint32_t>& holder, bool with_user)>;
using on_scope_t = std::function<void(scoped_t&& scope)>;

// The player's scope at the cell with its pass limit: a holder is made when
// it leaves the rooms (or becomes pass-limited) and dropped when it is back
// in a room without a limit, or the pass value changes.
void scope_unit(unit::player_unit_t& player, stratum::grid_no cell, pass_limit_t pass, bool with_user, bool for_turn,
                const on_unit_t& on_unit, const on_scope_t& on_scope);

// The scope order of a unit's new scope holder.
void push_unit_scope(orders_t& orders, unit::unit_t& unit, std::int32_t pass_value,
                     const std::shared_ptr<std::uint32_t>& holder, bool with_user);
// The orders of what a scope collected, for the player: hides, the discard
// of the tokens shown and the holders left, the blind marker of a changed
// mode and the markers.
void push_scoped_orders(orders_t& orders, unit::player_unit_t& player, scoped_t&& scope, pass_limit_t pass,
                        bool with_user, bool for_turn);

void update_player_after_step(orders_t& orders, unit::player_unit_t& player, stratum::grid_no cell, pass_limit_t pass,
                              bool with_user, bool for_turn);
// After a use: the new holder's scope and what the scope collected go into
// the use's order as sub-orders.
void update_player_after_use(act::action_t& action, unit::player_unit_t& player, stratum::grid_no cell, pass_limit_t pass, bool with_user, bool for_turn);

// The contact state of a unit (passive 79) recomputed; when it changed the
// memory keeps it and an aura order says so. True when it changed.
bool update_contact(system_t& world, unit::unit_t& unit, orders_t& orders, bool with_user);

// The bookkeeping of the player's step to the new cell: contact, the
// minimap, the trail, the last exit cell and the enemies' exit memories.
void player_moved(system_t& world, orders_t& orders, unit::player_unit_t& player, stratum::grid_no cell,
                  stratum::grid_no previous, pass_limit_t pass, bool with_user);
// The bookkeeping of an npc's move: the stationary units' cell cache,
// contact, waking, the trail, a valet's sight of its leader and its exit
// memory.
void npc_moved(system_t& world, orders_t& orders, unit::unit_t& npc, stratum::grid_no cell, stratum::grid_no previous);
// The npc's sight change seen from the active player, collected after its
// move and handed to `on_scope`: when the player holds a scope holder
// (against the holder's value), or stands in a room without one and the npc
// stayed on its cell, entered or left that room.
void npc_sight_after_move(system_t& world, unit::unit_t& npc, stratum::grid_no cell, stratum::grid_no previous,
                          const on_scope_t& on_scope);
// An npc's move after a step: its bookkeeping, then its sight change as
// the player's orders.
void npc_moved_after_step(system_t& world, orders_t& orders, unit::unit_t& npc, stratum::grid_no cell,
                          stratum::grid_no previous);

// The player moved by a step: its bookkeeping, the watched units' visibility
// and its scope.
void run_scoped(system_t& world, orders_t& orders, unit::player_unit_t& player, stratum::grid_no cell,
                stratum::grid_no previous, bool with_user, bool for_turn);
void run_scoped_after_use(system_t& world, act::action_t& action, orders_t& orders, unit::player_unit_t& player,
                          stratum::grid_no cell, stratum::grid_no previous);

// The orders of the moved units: 1 the player moved; 0 only npcs moved and
// the player's update was emitted; -1 only npcs moved and the update is owed
// to the caller.
std::int32_t emit_moves(system_t& world, orders_t& orders, const moved_units_t& moved, bool for_turn);
std::int32_t emit_moves_of_use(system_t& world, act::action_t& action, orders_t& orders, const moved_units_t& moved,
                               bool for_turn);

// The automatic pick-up under the player: four orders per item picked (pop,
// remove its actor, the sound, the log line), one log line per item left.
// True when a floor object there stops the player.
bool emit_pickups(system_t& world, orders_t& orders, unit::player_unit_t& player);

}  // namespace ostrel::battle::logic
