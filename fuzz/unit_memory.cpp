// A saved unit's memories from outside (a battle save): whatever the unit's
// map holds, the load must refuse or default what it cannot use without
// reading outside the buffer, and what it took must save to records that load
// back to the same saved bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "battle/unit/unit_memory.h"
#include "fuzz/fuzz_roots.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"

namespace {

// A clock that stands still: restored engines are then not advanced, so a
// second load gives the same engines as the first.
bool fuzz_memory_clock(std::int64_t& ns) {
  ns = 0;
  return true;
}

std::vector<std::uint8_t> save_memory(const ostrel::battle::logic::unit_memory_t& m) {
  auto w = odlWriter::BeginRootMap();
  if (m.pc) {
    w.PutString("pc");
    auto a = odlWriter::BeginArray(w);
    m.pc->save(a);
  }
  if (m.ai) {
    w.PutString("ai");
    auto a = odlWriter::BeginArray(w);
    m.ai->save(a);
  }
  return w.Finish();
}

ostrel::battle::logic::unit_memory_t load_memory(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* position = data;
  const odlNode root = odlParse(position, data + size);
  return ostrel::battle::logic::load_unit_memory(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    (void)fuzz::TempRoot();
    SetClockSource(&fuzz_memory_clock);
    return true;
  }();
  (void)ready;
  const auto first = load_memory(data, size);
  if (first.log) __builtin_trap();
  const std::vector<std::uint8_t> saved = save_memory(first);
  const auto second = load_memory(saved.data(), saved.size());
  if ((first.pc != nullptr) != (second.pc != nullptr) || (first.ai != nullptr) != (second.ai != nullptr))
    __builtin_trap();
  if (save_memory(second) != saved) __builtin_trap();
  return 0;
}
