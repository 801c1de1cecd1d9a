/*
 * Keeps one hook table, built on first call and shared by reference.
 */
#include "script/api/NetworkHooks.h"

network_hooks_t& NetworkHooks() {
  static network_hooks_t hooks;
  return hooks;
}
