#include "battle/ai/ai_rules.h"

namespace ostrel::battle::logic {

std::int32_t ai_rules_t::think_npc(system_t&, orders_t&, const std::shared_ptr<act::action_t>&, unit::unit_t&,
                                   std::int32_t, unit::unit_t*, std::int32_t, bool, bool, bool) {
  return 0;
}

void ai_rules_t::ai_step(orders_t&, unit::unit_t&, std::int32_t, std::int32_t, std::int32_t, bool) {}

}  // namespace ostrel::battle::logic
