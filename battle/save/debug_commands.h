// Words typed during the player's phase act as debug commands while the Apps
// key is held: they end the battle with a chosen result, jump to another
// floor, change the player's level and resources, place items and traps,
// toggle the radar's reveal bits, allow or forbid saving, or dump the battle
// to the log. Each leaves a report line. A resumed battle may also be left
// with Escape, the right mouse button or the second pad button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "battle/stratum/grid_types.h"

namespace ostrel::battle {

class system_t;

// What the battle main node hands to the commands of one input poll.
struct debug_input_t {
  // The typed-text buffer (the last 79 characters typed).
  std::string* typed = nullptr;
  // The input record's unconsumed mark; a command clears it.
  bool unconsumed = true;
  // The main node is in the player's phase.
  bool player_phase = true;
  // The Apps key (DirectInput key 0xDD) is held.
  bool apps_held = false;
  // Just pressed: Escape, the right mouse button, the second pad button;
  // and whether a shortcut bank modifier is held.
  bool escape_pressed = false;
  bool right_button_pressed = false;
  bool pad_second_pressed = false;
  bool shortcut_modifier_held = false;
  // The cell under the pointer (the route command).
  stratum::point_t pointer_cell = stratum::none_point;
  // Plays a sound effect at volume 1.0; empty: the program's sound effects.
  std::function<void(const char* name)> play_se;
  // Removes the main node.
  std::function<void()> remove_node;
};

// The command check of an idle input poll; true when it handled the input
// (the input step then does nothing else this time).
bool run_debug_commands(system_t& world, debug_input_t& input);

// When the buffer ends with the word: consume the input, "se001", and write
// the battle result: codes 1 and 2 alone, 3 with whether a boss stands, 4
// with the value. Whether the word matched.
bool result_command(system_t& world, debug_input_t& input, std::string_view word, std::int32_t code,
                    std::int32_t value);


}  // namespace ostrel::battle
