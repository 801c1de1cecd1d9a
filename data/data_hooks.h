// Services of later parts of the program that the game data calls. Each part
// fills its entries at start-up; an empty entry answers the neutral value, so
// the game data works with whatever exists. The battle save fills
// save_state. Open entries:
//   battle_system     - whether the battle body holds a battle world
//   imageinf_find     - the image table of the widgets (an item's icon)
//   mouse_button_state - the input record's mouse-button state
//                        (ostrel::input_info::mouse_button_state)
#pragma once

#include <cstdint>
#include <functional>

class odlWriter;

namespace ostrel::data {

struct data_hooks_t {
  // Writes the running battle world's state into an open root map; true when
  // written. Empty, or false, while no battle world runs: no "battle" key.
  std::function<bool(odlWriter& root_map)> save_state;
  // Whether the running "Battle" body holds a battle world; empty: none,
  // so items found outside a dungeon run are identified.
  std::function<bool()> battle_system;
  // The second word of the image table's row of an id (the icon number);
  // empty, or no row: 0.
  std::function<std::int32_t(std::int32_t image_id)> imageinf_find;
  // Non-zero while the mouse buttons hold the input; the key configuration's
  // pad tests count only while it is 0. Empty: 0.
  std::function<std::int32_t()> mouse_button_state;
};

data_hooks_t& DataHooks();

}  // namespace ostrel::data
