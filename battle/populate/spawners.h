// The two enemy spawners: one enemy of the floor's races at a given cell or
// at a cell of the batch's candidate list. The initial enemies and the
// summons differ only in how the race and the mutant flag are decided.
#pragma once

#include <cstdint>

#include "battle/populate/populate_types.h"

namespace ostrel::battle {

class system_t;

// With `cell` none the enemy goes to a cell of `cells` (made on first need:
// rooms only, radius 6); with a cell given, to a free cell beside it, facing
// it. `out` receives the unit and its presentation handle, or stays empty.
void spawn_enemy(system_t& world, spawned_t& out, stratum::point_t cell, const mutant_rule_t& mutant,
                 unit_id_set_t* ids, shared_cells_t& cells, double balance);

// The list without the cells a unit stands on (a stationary one aside, which
// some races may share): no enemy can take them, and a batch on a full floor
// whose list kept them would try them again at every attempt.
void drop_unit_cells(system_t& world, cell_list_t& cells);

// The summons: the race comes from the gate (0 refuses), the search beside a
// given cell starts at `start`, and the summon is made without presentation.
void spawn_summon(system_t& world, spawned_t& out, stratum::point_t cell, std::int32_t start,
                  const summon_gate_t& gate, const summon_mutant_t& mutant, shared_cells_t& cells, double balance);

}  // namespace ostrel::battle
