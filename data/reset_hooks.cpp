/*
 * Holds the one process-wide hook slot, created on first use.
 */
#include "data/reset_hooks.h"

namespace ostrel::data {

installed_t<reset_hooks_t>& reset_hooks_slot() {
  static installed_t<reset_hooks_t> slot;
  return slot;
}

}  // namespace ostrel::data
