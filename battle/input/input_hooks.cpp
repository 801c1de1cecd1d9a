/*
 * Holds the one hook table of the program, built at first use, and points its sound entry at the
 * sound player.
 */
#include "battle/input/input_hooks.h"

#include "battle/lifecycle.h"
#include "core/sound/sound.h"

namespace ostrel::battle {

input_hooks_t& InputHooks() {
  static input_hooks_t table;
  return table;
}

void install_input_services() {
  input_hooks_t& h = InputHooks();
  h.play_se = [](const char* name) { sound::play_se(name); };
}

}  // namespace ostrel::battle
