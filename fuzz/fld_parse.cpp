// Record tables from outside: the header checks must never locate records
// outside the image, whatever the header claims. The first byte picks the
// record size the caller asks for (0 included).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_roots.h"
#include "olib/odlFLD.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  if (size == 0) return 0;
  const std::size_t record_size = data[0];
  const std::uint8_t* begin = data + 1;
  const std::uint8_t* end = data + size;
  const auto [first, count] = odlParseFLD(begin, end, "fuzz", record_size);
  if (first) {
    if (first < begin || first > end) __builtin_trap();
    if (count > static_cast<std::size_t>(end - first) / record_size) __builtin_trap();
    volatile std::uint8_t sum = 0;
    for (const std::uint8_t* p = first; p < first + count * record_size; ++p) sum = sum + *p;
  }
  return 0;
}
