// The script-variable chunk comes from save files: reading and updating it
// must refuse chunks that do not fit in their bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_roots.h"
#include "scenario/state/ScriptVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  Script::VariableStore store;
  const bool read = Script::ReadStoreChunk(store, std::span<const std::uint8_t>(data, size));
  std::vector<std::uint8_t> copy(data, data + size);
  const bool updated = Script::UpdateStoreChunk(copy, &store);
  // A chunk that reads is one that can be updated in place, with its size kept.
  if (read && !updated) __builtin_trap();
  return 0;
}
