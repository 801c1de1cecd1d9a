// The saved "radar" block from outside: whatever it holds, restoring it onto
// a built floor must either refuse it (logged) and leave the floor as it was,
// or take it whole, after which encoding it again gives a block of the same
// size that restores to the same tiles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/stratum/implement.h"

namespace {

ostrel::stratum::implement_t& fuzz_floor() {
  // Kept to the end of the process: the floor's reset callback must not meet
  // the device record's callback list in static destruction order.
  static ostrel::stratum::holder_t& holder = *new ostrel::stratum::holder_t;
  if (!holder.floor &&
      !ostrel::stratum::build(holder, nullptr, nullptr, nullptr,
                              [](ROGUE::CRogueMap& m) { ostrel::stratum::single_room_layout(m, 2, 2); }))
    __builtin_trap();
  return *holder.floor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostrel::stratum::implement_t& floor = fuzz_floor();
  const std::vector<ROGUE::CRogueMap::tile_t> before = floor.map().tiles;
  if (!floor.restore_map({data, size})) {
    if (floor.map().tiles != before) __builtin_trap();
    return 0;
  }
  if (floor.map().tiles.size() != floor.cell_count()) __builtin_trap();
  std::vector<std::uint8_t> again;
  floor.map().encode_map(again);
  if (again.size() != size) __builtin_trap();
  const std::vector<ROGUE::CRogueMap::tile_t> taken = floor.map().tiles;
  if (!floor.restore_map(again) || floor.map().tiles != taken) __builtin_trap();
  return 0;
}
