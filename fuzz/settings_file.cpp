// Settings files are the user's own files and may be damaged or edited by
// hand: parsing must refuse what does not fit, and what parses must write
// back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_roots.h"
#include "host/registry/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<host::registry::value_t> values;
  std::string reason;
  if (!host::registry::parse(text, values, reason)) return 0;
  const std::string again = host::registry::serialize(values);
  std::vector<host::registry::value_t> reparsed;
  if (!host::registry::parse(again, reparsed, reason) || host::registry::serialize(reparsed) != again)
    __builtin_trap();
  return 0;
}
