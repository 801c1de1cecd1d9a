// Services of later parts of the program that the game data calls. Each part
// fills its entries at start-up; an empty entry answers the neutral value, so
// the game data works with whatever exists. Open entries:
//   save_state        - the battle world (ostrel::battle::system_t::save_state)
//   storage_settings  - the storage settings of the data script functions
#pragma once

#include <cstdint>
#include <functional>

class odlWriter;

namespace ostrel::data {

struct storage_settings_t {
  std::int32_t base_capacity = 0;
  std::int32_t maximum_capacity = 0;
  std::int32_t capacity_per_expansion = 0;
  bool valid = false;
};

struct data_hooks_t {
  // Writes the running battle world's state into an open root map; true when
  // written. Empty, or false, while no battle world runs: no "battle" key.
  std::function<bool(odlWriter& root_map)> save_state;
  // The storage settings (the storage list's capacity of a new game);
  // empty: not available, capacity 0.
  std::function<storage_settings_t()> storage_settings;
};

data_hooks_t& DataHooks();

}  // namespace ostrel::data
