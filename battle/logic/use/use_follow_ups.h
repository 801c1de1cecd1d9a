// What a use leaves behind once its targets are settled: the player's radar
// look over the area, the identification of the used item, and where a
// thrown object ends up. Also the reach of a thrown object, which decides
// its targets before the use runs on them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct effect_cells_t;
struct use_context_t;

// A thrown object reaches, in each group, only the first unit whose area
// lies on its straight path from the thrower; a group with no such unit is
// reached by none.
void apply_object_reach(effect_cells_t& groups, const unit::unit_t& thrower);

// The player's look over the used area: its cells (and, for a far-reaching
// strike whose row asks for it, the straight line to it) are revealed, and
// the floor objects on them are shown. `cells` are the area's grid numbers.
void reveal_use_area(act::action_t& order, unit::unit_t& user, const info::skillinf_t& main_row,
                     const std::vector<stratum::grid_no>& cells);

// The used item becomes known, and with it every floor item of its kind.
void identify_used_item(act::action_t& order, const use_context_t& use);

// Where a thrown object ends up.
enum landing_t : std::int32_t { landing_none = 0, landing_landed = 1, landing_broke = 2, landing_vanished = 3 };
struct landing_result_t {
  landing_t mode = landing_none;
  stratum::point_t cell{0, 0};
  // Seconds in the air (at most 1).
  double flight = 0.0;
};
// The object of the use flies from the user towards the point: it lands
// there when it can lie there, else on the nearest cell that takes it, else
// it vanishes; an item of class 61 may break (line 303). It leaves its old
// cell in every case, and the order's throw record tells how it ended.
landing_result_t land_object(act::action_t& order, const unit::unit_t& user, const use_context_t& use,
                             const info::skillinf_t& main_row, stratum::point_t aim);

}  // namespace ostrel::battle::logic
