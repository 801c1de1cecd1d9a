// Where new things may go on a floor, and the creation of floor objects
// (traps, stops and lying items) on a chosen cell.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::driver {
class node_t;
}
namespace ostrel::battle::logic {
struct placement_t;
}

namespace ostrel::battle {

class system_t;

// A handle of a presentation command chain; new commands run behind it.
using present_handle_t = std::shared_ptr<driver::node_t>;

// The candidate cells for new objects, in a random order (consumers take
// them from the end): room cells (rooms_only), corridor tiles
// (corridors_only) or every walkable tile, without the excluded rectangle,
// the player's room when asked and the 3 x 3 blocks in front of every room
// exit; with a radius, without the widest ring around the player that still
// leaves 10 cells. Fewer than 10 cells give an empty list. Every call steps
// the world's placement engine exactly once.
std::vector<stratum::grid_no> placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room,
                                              bool corridors_only, bool rooms_only,
                                              const stratum::rect_t* exclude_rect);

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

}  // namespace ostrel::battle
