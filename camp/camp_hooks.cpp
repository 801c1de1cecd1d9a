/*
 * Keeps the camp's hook table in one slot, created on first use.
 */
#include "camp/camp_hooks.h"

namespace ostrel::camp {

installed_t<camp_hooks_t>& camp_hooks_slot() {
  static installed_t<camp_hooks_t> slot;
  return slot;
}

void fill_standalone_hooks() { camp_hooks_slot().install(nullptr); }

}  // namespace ostrel::camp
