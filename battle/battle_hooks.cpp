/*
 * Keeps the single hook table in a function-local static, built on the first call.
 */
#include "battle/battle_hooks.h"

namespace ostrel::battle {

battle_hooks_t& BattleHooks() {
  static battle_hooks_t hooks;
  return hooks;
}

}  // namespace ostrel::battle
