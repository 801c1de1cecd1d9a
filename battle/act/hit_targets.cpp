#include "battle/act/hit_targets.h"

#include "interface/implement.h"
#include "puppet/holder.h"

namespace ostrel::battle::act {

// The marks take the default figure size: the facade has no actor size
// question the orders could bind.
void hit_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                 const pre_unit_t& source, std::span<const target_record_t> targets) {
  out = facade.hit_effect(singly_id, to_facade(source.area_before), targets, {});
}

void hit_two_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                     const target_record_t& source, std::span<const target_record_t, 2> targets) {
  out = facade.hit_effect(singly_id, source.area, targets, {});
}

void follow_anchor(position_function_t& position, std::shared_ptr<puppet::locater_t> anchor) {
  position = [anchor = std::move(anchor)](D3DXVECTOR3& at) {
    if (anchor) at = anchor->position();
  };
}

}  // namespace ostrel::battle::act
