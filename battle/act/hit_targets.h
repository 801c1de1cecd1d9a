// Hit marks over lists of targets, and an effect position that follows an
// anchor of a figure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "battle/act/participants.h"

struct D3DXVECTOR3;

namespace ostrel::puppet {
class locater_t;
}

namespace ostrel::battle::act {

// The single effect from the source participant's area to every target; an
// empty list still makes a command (it shows nothing).
void hit_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                 const pre_unit_t& source, std::span<const target_record_t> targets);
// The same for two targets, from the area of a target record.
void hit_two_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                     const target_record_t& source, std::span<const target_record_t, 2> targets);

// Where an effect is placed, asked each time it is drawn.
using position_function_t = std::function<void(D3DXVECTOR3& position)>;
// Replaces `position` by a function that keeps the anchor alive and answers
// its current position (an empty anchor leaves the argument as it is).
void follow_anchor(position_function_t& position, std::shared_ptr<puppet::locater_t> anchor);

}  // namespace ostrel::battle::act
