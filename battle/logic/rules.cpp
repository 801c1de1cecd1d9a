/*
 * Supplies the neutral bodies of the rules and looks up the rules that apply to the running world
 * or to a unit.
 */
#include "battle/logic/rules.h"

#include "battle/btSystem.h"
#include "battle/unit/object.h"

namespace ostrel::battle::logic {

void action_rules_t::clear_rule_cache() {}

std::int32_t ai_rules_t::think_npc(const think_args_t&) { return 0; }

bool ai_rules_t::ai_step(orders_t&, unit::unit_t&, std::int32_t, std::int32_t, std::int32_t, bool) { return false; }

rules_t rules_maker_t::make(system_t&) { return make_rules(); }

void clear_running_rule_cache() {
  if (system_t* world = running_system()) world->rules.actions->clear_rule_cache();
}

const rules_t& rules_of(const unit::object_t& unit) {
  // Built once on the first call and shared by units without a world, so the returned reference
  // stays valid.
  static const rules_t neutral{std::make_shared<action_rules_t>(), std::make_shared<ai_rules_t>()};
  return unit.system ? unit.system->rules : neutral;
}

}  // namespace ostrel::battle::logic
