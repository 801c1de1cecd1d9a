#include "battle/ai/ai_rules.h"

#include "battle/ai/enemy_think.h"

namespace ostrel::battle::logic {

std::int32_t ai_rules_t::think_npc(system_t&, orders_t& orders, const std::shared_ptr<act::action_t>& action,
                                   unit::unit_t& unit, std::int32_t mode, unit::unit_t* focus, std::int32_t step,
                                   bool allow_act, bool allow_move, bool force) {
  // The use's order slot is the turn's; the action choice may fill it.
  auto slot = action;
  const think_args_t args{orders, &slot, unit, mode, focus, step, allow_act, allow_move, force};
  return logic::think_npc(args);
}

}  // namespace ostrel::battle::logic
