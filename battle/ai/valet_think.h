// The share of a turn of a valet: it keeps to the line behind its leader
// (the unit ahead of it in the act order, else the player), steps off cells
// it shares, walks the cells the units ahead just left, keeps a safe cell
// beside its leader when danger is near, answers the party calls once each
// and uses its skills through the action choice.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ai/enemy_think.h"
#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// 0 nothing done, -1 moved (or stayed by choice), else the action choice's
// result.
std::int32_t think_valet(const think_args_t& args);

// The other units standing on the valet's top-left cell (the registry's in
// reverse order), then the player when it stands there too.
void stacked_units(system_t& world, const unit::unit_t& valet, std::vector<std::shared_ptr<unit::unit_t>>& list);

}  // namespace ostrel::battle::logic
