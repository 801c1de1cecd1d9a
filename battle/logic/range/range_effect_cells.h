// The cells and units an effect covers: the primary cells of the record's
// range (a pattern of the range table, or the whole floor, the floor objects
// or the units), the aim within them, and the secondary areas around the aim
// or each cell, each with the units it covers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/seeded_id.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::info {
struct skillinf_t;
}

namespace ostrel::battle::logic {

struct effect_area_t {
  stratum::rect_t rect{};
  offset_list_t cells;
  std::vector<std::shared_ptr<unit::unit_t>> units;
};

struct effect_cells_t {
  std::vector<effect_area_t> areas;
  // The primary cells after aiming.
  offset_list_t cells;
  std::uint8_t aimed_by_units = 0;
  std::uint8_t cut_at_wall = 0;
  // The primary cells are a whole-floor set, an object set or a pattern
  // without facings.
  std::uint8_t whole_area = 0;
};

// The use's switches, passed through from the callers.
struct effect_use_t {
  bool line_check = false;
  bool aimed = false;
  bool force_targets = false;
  bool include_objects = false;
};

effect_cells_t& collect_effect_cells(effect_cells_t& out, const info::skillinf_t& record, const range_key_t& key,
                                     const effect_use_t& use, unit::unit_t& user, std::int32_t direction,
                                     const seeded_id_t& seeded);

// The live units on the cells in the order of the world's unit map that
// the record's relation (any relation with any_relation or force_targets)
// and the reach test accept.
std::vector<std::shared_ptr<unit::unit_t>> collect_units_on_cells(const unit::unit_t& user,
                                                                  const info::skillinf_t& record,
                                                                  const offset_list_t& cells, bool any_relation,
                                                                  const effect_use_t& use);
// Visits the live floor objects (the world's entries that are not units).
// Visitors may start nested walks; entries emptied meanwhile are erased when
// the outermost walk ends.
void for_each_floor_object(system_t* world, const std::function<void(unit::object_t&)>& visit);
// Nearest area centre first (stable for equal distances).
void sort_units_by_distance(std::vector<std::shared_ptr<unit::unit_t>>& units, stratum::float_point_t point);
// The record's secondary range id, with the two random-cell ids read as the
// whole-area id (so callers that only show areas never draw).
std::int32_t secondary_range_of(const info::skillinf_t& record);

// The cells of a range for an origin area: the entry for the id grown by the
// modifiers, at the area's width, toward the direction, placed at the area's
// corner without terrain filter; no entry gives no cells.
offset_list_t range_cells(std::int32_t range_id, const stratum::rect_t& area, std::int32_t direction,
                          const std::map<const info::passiveinf_t*, std::int32_t>& modifiers);

// Where a use whose user may choose among alternative cell groups acts:
// the group over the user's own cell, when there are several and one is.
// True when it chose.
bool choose_use_cells(const unit::unit_t& user, effect_cells_t& groups);

}  // namespace ostrel::battle::logic
