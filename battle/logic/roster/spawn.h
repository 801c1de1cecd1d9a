// Bringing something new onto a built floor: the placement step that picks
// one cell of a candidate list while keeping the rooms evenly filled, the
// creation of enemies, of the valets beside the player and of floor objects
// (traps, stops and lying items) on a chosen cell, the presentation of a new
// unit or floor object and where it is queued, and the reset of a unit's
// conditions when it enters a floor.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/board/placement_cells.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"
#include "interface/command.h"

namespace ostrel::driver {
class node_t;
}
namespace ostrel::battle::logic {
struct placement_t;
}

namespace ostrel::battle {

// A handle of a presentation command chain; new commands run behind it.
using present_handle_t = std::shared_ptr<driver::node_t>;

// The placement step. A direction above 7 is drawn (0 to 7); a cell already
// given is kept. Otherwise, on floors of three rooms or more and when the
// balance chance succeeds, the last candidate that can take the row in one of
// the least filled rooms; else the last candidate that can take it. False
// when none can; the list itself is not changed.
bool choose_item_cell(system_t& world, const info::unitinf_t& row, stratum::point_t& cell, std::int32_t& dir,
                      const std::vector<stratum::grid_no>& candidates, double balance);

// The position choice of the script placements: the direction (3 or 5 for
// rows that face sideways), then a room cell away from the player.
bool choose_cell(system_t& world, const info::unitinf_t& row, stratum::point_t& cell, std::int32_t& dir,
                 std::int32_t radius, bool exclude_player_room, double balance);

struct spawned_t {
  std::shared_ptr<unit::unit_t> unit;
  present_handle_t handle;
};

inline constexpr std::int32_t level_none = static_cast<std::int32_t>(0x80000000u);

// A new enemy (or its mutant form) at the cell, entered in the unit list and
// presented unless no_present; empty when the factory made nothing.
spawned_t create_enemy_unit(system_t& world, const info::unitinf_t& row, stratum::point_t cell, std::int32_t dir,
                            std::int32_t level_mode, std::int32_t level, bool boss, bool mutant, bool no_present,
                            const present_handle_t& handle, bool hide_flag, const std::set<std::int32_t>* ids);

// The active player and the unit row of a valet id not yet registered.
std::pair<std::shared_ptr<unit::player_unit_t>, const info::unitinf_t*> id_target(system_t& world, std::int32_t id);
bool has_id_target(system_t& world, std::int32_t id);

// A valet beside the player (or on the given cell), in the act order, at
// full health and presented; empty when there is no row or no place.
spawned_t create_valet(system_t& world, std::int32_t id, bool keep_dir, const stratum::rect_t* anchor,
                       const stratum::point_t* cell, bool held_back, std::int32_t tag,
                       const present_handle_t& hide_handle, const present_handle_t& cockpit_handle);

// The actor of a new unit or floor object and the commands that follow it;
// the facade's zero wait when no actor was added.
present_handle_t present_unit(system_t& world, unit::unit_t& unit, std::int32_t mode);
present_handle_t present_floor_object(system_t& world, unit::lower_t& object, std::int32_t mode);

// 0 while the floor is being set up (the world's init_token exists), else 2.
std::int32_t creation_mode(const system_t& world);

// Where a new object's appearance is queued: directly while the floor is set
// up, in front for enemies and floor objects that must show at once, else in
// a chain of its own. Each returns the handle of the command chain that shows
// the object (empty when nothing could be built).
Interface::handle_t present_party_unit(system_t& world, const std::shared_ptr<unit::unit_t>& unit);
Interface::handle_t present_enemy_unit(system_t& world, const std::shared_ptr<unit::unit_t>& unit, bool front);
Interface::handle_t present_lower(system_t& world, const std::shared_ptr<unit::lower_t>& object, bool front);
Interface::handle_t present_litem(system_t& world, const std::shared_ptr<unit::litem_t>& object);

// A trap (kinds 3 to 5) or plain floor object on the point, entered in the
// cell index and set up for the screen; null for item kinds and without a
// row. number 0 takes the row's default number; a non-zero ext_mode decides
// the trap's exposure (negative: exposed when the row allows it).
std::shared_ptr<unit::lower_t> put_lower(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                         std::int32_t number, std::int32_t ext_mode, const present_handle_t& handle);

// The placement request of a floor object of the row in the world (its
// kind, size and id), for the spiral searches.
logic::placement_t placement_of(system_t& world, const info::unitinf_t& row);

// An item lying on the point; its identification is decided now (and from
// the dungeon's known items when asked). The object and the handle of its
// appearance.
std::pair<std::shared_ptr<unit::litem_t>, present_handle_t> put_item(system_t& world, const info::unitinf_t* row,
                                                                    stratum::point_t point, const data::item_t& item,
                                                                    const present_handle_t& handle,
                                                                    bool use_dungeon_knowledge);

// Clears the unit's conditions; in the floor phase a pending monster phase
// applies the floor's conditions. With a change, the icons follow behind
// handle.
void refresh_entry_conditions(system_t& world, unit::unit_t& unit, present_handle_t& handle, bool floor_phase);

}  // namespace ostrel::battle
