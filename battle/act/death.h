// The death of a unit on screen: its death motion, the script event the
// scripts learn of it by ("kill" or "seize"), and the actor's vanishing.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/act/order.h"
#include "battle/act/participants.h"

namespace ostrel::battle::act {

// What the unit's data row says about its death: wait for the "DEAD"
// motion before the actor vanishes, and whether without the extra 0.5 s.
// A data id without a row waits for nothing.
struct dead_flags_t {
  bool wait_dead = false;
  bool short_dead = false;
};
dead_flags_t dead_flags(std::int32_t data_id);

// Reasons: 0 or below a kill ("kill", result `result_flag`); 1 and 4 give
// the result true; 3 plays no death motion; 4 and 5 add a flash. The
// actor and the last command hold the token, so the motion outlives the
// sequence. Returns the last command.
handle_t play_dead_to_hide(Interface::interface_t& facade, const handle_t& after, std::uint32_t serial,
                           std::int32_t data_id, const area_t& area, bool silent, bool result_flag, bool instant,
                           const std::shared_ptr<std::int32_t>& token, std::int32_t reason, dead_flags_t flags);
// The same without motion and script event: another order shows the death.
handle_t play_dead_to_hide_like(Interface::interface_t& facade, const handle_t& after, std::uint32_t serial,
                                bool instant, const std::shared_ptr<std::int32_t>& token, dead_flags_t flags);

}  // namespace ostrel::battle::act
