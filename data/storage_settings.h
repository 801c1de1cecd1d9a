// The storage settings the scripts supply: the storage list's base capacity,
// its maximum and the capacity each expansion adds. The script function
// "DAT_GetStorageSettings" is asked once, and again after every clearing of
// the whole game data.
#pragma once

#include <cstdint>

struct lua_State;

namespace ostrel::data {

struct storage_settings_t {
  std::int32_t base_capacity = 0;
  std::int32_t maximum_capacity = 1;
  std::int32_t capacity_per_expansion = 1;
  // The three numbers came from the script.
  bool valid = false;
};

// The cache, asking the script first when the ask flag is set and a Lua
// state exists. A failed or short answer leaves the cache as it was and is
// not asked again until the flag is set again.
storage_settings_t storage_settings();
// Sets the ask flag (the clearing of the whole game data).
void ask_storage_settings();
// Back to the program's start: initial numbers, not valid, ask flag set.
void reset_storage_settings();

struct storage_expansion_t {
  std::uint32_t mask = 0;
  bool ok = false;
};
// Raises the storage list's limit to the capacity the expansion bits 12 to
// 30 of the flags word give; (0, false) without valid settings.
storage_expansion_t apply_storage_expansions(std::uint32_t flags);

}  // namespace ostrel::data
