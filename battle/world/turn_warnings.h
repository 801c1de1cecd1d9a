// Floor turn warnings: the longer the player stays on a floor, the more
// warning levels are reached. Each level shows its battle message once and
// raises the warning level the battle screen shows; the levels and their
// turn counts come from the balance constants.
#pragma once

#include <cstdint>

namespace ostrel::battle {

class system_t;

// Runs whenever the battle's elapsed-turn counter moved since the last check
// and once, silently, after a restore. Records the checked turn, then
// announces the level whose threshold the elapsed turns reached (silently:
// every level reached, highest last) and remembers the next threshold.
// Rest floors announce nothing.
void check_turn_warnings(system_t& world, bool silent);

// Announces level `level` of `count` at `elapsed` turns: the next check scans
// again; unless silent the level's message goes to the battle log; the
// screen's warning level follows; the world's warning stage becomes `level`.
void announce_turn_warning(system_t& world, std::int32_t level, std::uint32_t elapsed, bool silent,
                           std::int32_t count);

}  // namespace ostrel::battle
