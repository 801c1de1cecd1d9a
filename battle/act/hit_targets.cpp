/*
 * Puts one hit-effect command for the whole target list into the caller's handle, without placing
 * it on a timeline; a participant gives its area from before the action, a target record its area
 * as stored.
 */
#include "battle/act/hit_targets.h"

#include "interface/implement.h"

namespace ostrel::battle::act {

void hit_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                 const pre_unit_t& source, std::span<const target_record_t> targets) {
  out = facade.hit_effect(singly_id, to_facade(source.area_before), targets, facade.figure_size());
}

void hit_two_targets(std::shared_ptr<driver::node_t>& out, Interface::implement_t& facade, std::int32_t singly_id,
                     const target_record_t& source, std::span<const target_record_t, 2> targets) {
  out = facade.hit_effect(singly_id, source.area, targets, facade.figure_size());
}

}  // namespace ostrel::battle::act
