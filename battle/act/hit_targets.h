// Hit marks over lists of targets, each mark sized by the target's figure
// as the facade answers it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "battle/act/participants.h"

namespace ostrel::battle::act {

// The single effect from the source participant's area to every target; an
// empty list still makes a command (it shows nothing).
void hit_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                 const pre_unit_t& source, std::span<const target_record_t> targets);
// The same for two targets, from the area of a target record.
void hit_two_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                     const target_record_t& source, std::span<const target_record_t, 2> targets);

}  // namespace ostrel::battle::act
