#include "battle/ai/npc_ai.h"

#include <memory>

#include "battle/ai/ai_step.h"
#include "battle/ai/enemy_think.h"

namespace ostrel::battle::logic {

std::int32_t npc_ai_t::think_npc(const think_args_t& args) { return logic::think_npc(args); }

bool npc_ai_t::ai_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked,
                       std::int32_t dir, bool no_deviation) {
  return logic::ai_step(orders, unit, kind, avoid_marked, dir, no_deviation);
}

// Made here, the one folder that sees both the rules and the AI.
rules_t make_rules() { return {std::make_shared<action_rules_t>(), std::make_shared<npc_ai_t>()}; }

}  // namespace ostrel::battle::logic
