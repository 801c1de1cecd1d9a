// The turn code's own answers to the battle input: which step a wanted
// direction becomes. The other turn commands keep their neutral bodies until
// they are built.
#pragma once

#include <cstdint>

#include "battle/logic/rules.h"

namespace ostrel::battle::logic {

class floor_turn_rules_t : public turn_rules_t {
 public:
  // The wanted direction when the player can step there; else a step beside
  // it that the input's angle (radians, north 0, clockwise) leans toward,
  // sliding along a wall; else -1 (the player only turns).
  std::int32_t step_direction(system_t& world, const unit::unit_t& player, std::int32_t wanted,
                              float analogue) override;
};

}  // namespace ostrel::battle::logic
