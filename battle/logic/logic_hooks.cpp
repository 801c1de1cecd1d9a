/*
 * Owns the hook table; the first call builds it empty.
 */
#include "battle/logic/logic_hooks.h"

namespace ostrel::battle::logic {

logic_hooks_t& LogicHooks() {
  static logic_hooks_t hooks;
  return hooks;
}

}  // namespace ostrel::battle::logic
