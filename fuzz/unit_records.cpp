// A saved unit or floor object from outside (a battle save): whatever the map
// holds, the readers must refuse or default what they cannot use without
// reading outside the buffer, and what they rebuilt must save to a record
// that rebuilds to the same record again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "battle/unit/object.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_records.h"
#include "data/info_records.h"
#include "fuzz/fuzz_roots.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"

namespace {

// A clock that stands still, so restored AI engines are not advanced and a
// second restore gives the same engines as the first.
bool fuzz_records_clock(std::int64_t& ns) {
  ns = 0;
  return true;
}

ostrel::info::unitinf_t fuzz_row(std::int32_t id, std::int32_t kind) {
  ostrel::info::unitinf_t row{};
  row.id = id;
  row.kind = kind;
  row.pad16[0] = 1;
  row.params[0] = 40.0f;
  return row;
}

std::vector<std::uint8_t> fuzz_save(const ostrel::battle::unit::object_t& object) {
  auto w = odlWriter::BeginRootMap();
  object.write(w);
  return w.Finish();
}

odlNode fuzz_parse(const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* position = bytes.data();
  return odlParse(position, bytes.data() + bytes.size());
}

// Rebuilds an object from a map with the serial counter at 1, so that two
// rebuilds of one record save the same serial.
template <class Read>
std::vector<std::uint8_t> fuzz_round(const odlNode& map, Read read) {
  std::int32_t counter = 1;
  const auto object = read(ostrel::battle::unit::record_context_t{nullptr, counter}, map);
  if (!object) return {};
  return fuzz_save(*object);
}

template <class Read>
void fuzz_check(const odlNode& root, Read read) {
  const std::vector<std::uint8_t> first = fuzz_round(root, read);
  if (first.empty()) return;
  const std::vector<std::uint8_t> second = fuzz_round(fuzz_parse(first), read);
  if (second != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    (void)fuzz::TempRoot();
    SetClockSource(&fuzz_records_clock);
    return true;
  }();
  (void)ready;
  static const ostrel::info::unitinf_t enemy = fuzz_row(500, 12);
  static const ostrel::info::unitinf_t trap = fuzz_row(600, 4);
  static const ostrel::info::unitinf_t item = fuzz_row(700, 7);
  const std::uint8_t* position = data;
  const odlNode root = odlParse(position, data + size);
  using namespace ostrel::battle::unit;
  fuzz_check(root, [](const record_context_t& c, const odlNode& m) { return read_acting_unit(c, &enemy, m); });
  fuzz_check(root, [](const record_context_t& c, const odlNode& m) { return read_floor_object(c, &trap, m); });
  fuzz_check(root, [](const record_context_t& c, const odlNode& m) { return read_floor_object(c, &item, m); });
  return 0;
}
