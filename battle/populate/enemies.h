// A floor's enemies: how many the set-up adds, from which races, which of
// them become mutants or start asleep, and the summons that skills add
// during the battle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/btSystem.h"
#include "battle/populate/populate_types.h"

namespace ostrel::battle {

// The count that lets the floor row decide how many enemies come.
inline constexpr std::int32_t floor_decides_count = static_cast<std::int32_t>(0x80000000u);

// The floor's weighted enemy table, made and filled from the floor rows on
// its first use after a floor load.
system_t::race_distributer_t& race_distributer(system_t& world);

// Kind 1 makes the first enemy a mutant, kind 2 may make every enemy one and
// places them anywhere on the floor; other kinds honour the scripts'
// mutant reservation. The count is at most the floor's walkable cells (none
// without a floor: nothing is tried), and the attempts 5 + 1.5 x that count.
// True when at least one enemy was added.
bool add_initial_enemies(system_t& world, std::int32_t kind, std::int32_t count);

// Some races start asleep (their passive-84 chance, drawn from the unit's
// own seeded engine): the floor's enemies, and those a script puts down.
void apply_sleep_rule(system_t& world, const spawned_t& spawned);

// Up to `count` summons near a cell; the gate refuses them all when the
// floor already holds enough hostile units (unless `force`).
std::vector<std::shared_ptr<unit::unit_t>> spawn_units(system_t& world, stratum::point_t near, std::int32_t area,
                                                       std::int32_t count, std::int32_t reserved, bool force,
                                                       float mutant_chance);

// The number of attempts a batch of `count` enemies may use.
std::int64_t spawn_attempts(std::int32_t count);

}  // namespace ostrel::battle
