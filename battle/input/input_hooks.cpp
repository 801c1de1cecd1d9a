#include "battle/input/input_hooks.h"

namespace ostrel::battle {

input_hooks_t& InputHooks() {
  static input_hooks_t table;
  return table;
}

}  // namespace ostrel::battle
