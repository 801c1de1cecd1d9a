// The effect area of a skill row for a user facing a direction, as the
// menus and the AI ask for it: the cell groups without running the use.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/range/range_effect_cells.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The row's range with its fixed seed (the two unit-drawn ids read as the
// whole-room id, so asking never draws), aimed, with floor objects.
effect_cells_t effect_area_of(const info::skillinf_t& row, unit::unit_t& user, std::int32_t direction);
// The same with the caller's seeded id and switches.
effect_cells_t effect_area_seeded(const info::skillinf_t& row, const seeded_id_t& seeded, unit::unit_t& user,
                                  std::int32_t direction, bool aimed, bool force_targets);

}  // namespace ostrel::battle::logic
