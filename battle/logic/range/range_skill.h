// How far a unit's skills reach: the radius within which the AI and the
// rules look for what the unit could act on.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

// Mode 1 (only the straight rays) or 0 (every offset) of a range pattern as
// a skill row asks for it for this unit; no row: 0.
std::int32_t plain_strike_mode(const info::skillinf_t* row, const unit::unit_t& unit);

// The largest reach radius of the skills: the configured far radius at once
// when one of them reaches the whole room, else the largest offset of their
// range patterns (at least the configured near radius), widened for units
// whose row asks for it.
std::int32_t skill_range_info(const std::vector<info::slot_ref_t>& slots, const unit::unit_t& unit);

}  // namespace ostrel::battle::logic
