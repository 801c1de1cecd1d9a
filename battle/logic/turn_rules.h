// The turn code's own answers to the battle input: which step a wanted
// direction becomes, turning on the spot, and the aftermath of a turn (the
// floor's exits under the player, then the turns counted as seen). The other
// turn commands keep their neutral bodies until they are built.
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
  // Turns the active player to face the direction (0 to 7) without a turn
  // passing: the figure turns on screen and the turn-only grid follows. The
  // input's step clock restarts and a stored direction is dropped, so the
  // key that turned the player does not also step.
  void turn_facing(system_t& world, std::int32_t direction) override;
  // Works through the areas the player's moves touched: an exit object there
  // ends the run with the way out it names (the result "move on", which the
  // scripts follow to the next floor). With nothing left, the main node's
  // recorded turns catch up with the world's, so the player may act again.
  // False when there was nothing to do.
  bool aftermath_step(system_t& world) override;
  // The nearest free cell around the anchor (find_valet_place of
  // valet_place.h).
  std::pair<bool, stratum::point_t> find_valet_place(system_t& world, std::int32_t dir, std::int32_t kind,
                                                    const stratum::rect_t& anchor) override;
};

// The way out that an exit object in the area offers (its number: next
// floor, skip, exit...), or 0 when there is none.
std::int32_t way_out_in(system_t& world, const stratum::rect_t& area);

}  // namespace ostrel::battle::logic
