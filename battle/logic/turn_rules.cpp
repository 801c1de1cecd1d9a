#include "battle/logic/turn_rules.h"

#include "battle/logic/usability.h"

namespace ostrel::battle::logic {

std::int32_t floor_turn_rules_t::step_direction(system_t&, const unit::unit_t& player, std::int32_t wanted,
                                                float analogue) {
  return slide_step(player, wanted, analogue);
}

}  // namespace ostrel::battle::logic
