// The small types shared by the floor population: candidate cells, the id set
// and the rules that the enemy spawners call back into.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/roster/spawn.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::driver {
class node_t;
}

namespace ostrel::battle {

template <class V>
class distributer_t;

// A command chain of the battle screen; null when the object is made without
// a presentation step.
using present_handle_t = std::shared_ptr<driver::node_t>;

// Candidate cells; consumers take them from the end.
using cell_list_t = std::vector<stratum::grid_no>;
// A batch's cell list: made on its first need and then kept, even empty.
using shared_cells_t = std::optional<cell_list_t>;

// The unit ids a batch of spawns has made (the spawner's bookkeeping).
using unit_id_set_t = std::set<std::int32_t>;

// Whether a new enemy of the race becomes a mutant.
using mutant_rule_t = std::function<bool(std::int32_t race)>;
// The race of the next summon drawn from the floor's enemy table; 0 refuses.
using summon_gate_t = std::function<std::int32_t(distributer_t<void>& table)>;
// Whether the next summon becomes a mutant.
using summon_mutant_t = std::function<bool()>;

}  // namespace ostrel::battle
