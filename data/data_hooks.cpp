#include "data/data_hooks.h"
#include "data/reset_hooks.h"

namespace ostrel::data {

data_hooks_t& DataHooks() {
  static data_hooks_t hooks;
  return hooks;
}

}  // namespace ostrel::data

namespace ostrel::data {

reset_hooks_t& ResetHooks() {
  static reset_hooks_t hooks;
  return hooks;
}

}  // namespace ostrel::data
