/*
 * Hands out one shared table, built on the first call.
 */
#include "battle/logic/rules_hooks.h"

namespace ostrel::battle::logic {

rules_hooks_t& RulesHooks() {
  static rules_hooks_t table;
  return table;
}

}  // namespace ostrel::battle::logic
