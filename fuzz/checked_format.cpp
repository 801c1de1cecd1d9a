// printf-style formats from data files: whatever the text table holds, the
// checked formatter must either refuse it or format it from the arguments it
// was given, never reading another argument or writing through %n.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/checked_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string format(reinterpret_cast<const char*>(data), size);
  std::string out;
  (void)ostrel::format_checked(out, format.c_str(), {"name"});
  (void)ostrel::format_checked(out, format.c_str(), {-7});
  if (ostrel::format_checked(out, format.c_str(), {"name", 12345})) {
    // A directive of at most 9 bytes prints at most 999 characters or the
    // text "name".
    if (out.size() > format.size() * 1000) __builtin_trap();
  }
  return 0;
}
