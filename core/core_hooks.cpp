#include "core/core_hooks.h"

namespace ostrel::core {

namespace {
core_hooks_t g_default_hooks;
core_hooks_t* g_hooks = &g_default_hooks;
}  // namespace

core_hooks_t& core_hooks() { return *g_hooks; }

core_hooks_t* set_core_hooks(core_hooks_t* hooks) {
  core_hooks_t* previous = g_hooks == &g_default_hooks ? nullptr : g_hooks;
  g_hooks = hooks ? hooks : &g_default_hooks;
  return previous;
}

}  // namespace ostrel::core
