// The usage-rate effect (type 65): it does nothing in a use; its parameter
// set ("usage-rate" in btParam) tells the AI when the skill is worth using,
// from the user's life, its distance to the player, how many units stand on
// its side and how many warp traps lie on the floor, lit or not.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

class usage_rate_t : public action_t {
 public:
  using action_t::action_t;
};

// The AI's check of a usage-rate row. A facing keeps the answer of its first
// target (0 after a counted one, else 1). Without a "usage-rate" map in the
// row's parameter set every target counts. Otherwise one step of the user's
// spare AI engine is taken, and a copy of the state before it gives the one
// draw that all three chances below compare with: life at or above "life"
// spoils the facing; "friendly-unit" (times "distance") is the chance to
// count; "trap" the chance not to count; "ignited-trap" the chance to count;
// else the facing is spoiled.
std::int32_t usage_rate_check(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& record,
                              std::int32_t first);

// The value providers under the names the skill data uses ("distance",
// "friendly-unit", "trap": the floor's traps of row kind 4, "ignited-trap":
// those of them no longer dormant); the user stays alive while they are
// held.
std::map<std::string, std::function<std::uint32_t()>> usage_rate_providers(system_t& world,
                                                                          const std::shared_ptr<unit::unit_t>& user);

}  // namespace ostrel::battle::logic
