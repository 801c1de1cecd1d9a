#include "base/c_number.h"

#include <cstdlib>

namespace ostrel {

std::int32_t strtol32(const char* text, char** end, int base) {
  if (!text) {
    if (end) *end = nullptr;
    return 0;
  }
  const long long v = std::strtoll(text, end, base);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace ostrel
