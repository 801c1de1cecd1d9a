#include "data/data_hooks.h"

namespace ostrel::data {

data_hooks_t& DataHooks() {
  static data_hooks_t hooks;
  return hooks;
}

}  // namespace ostrel::data
