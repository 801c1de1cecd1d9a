/*
 * Parses numbers with the 64-bit C functions, then narrows the results to 32 bits. A null text
 * gives 0 and a null end.
 */
#include "base/c_number.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace ostrel {

std::int32_t strtol32(const char* text, char** end, int base) {
  if (!text) {
    if (end) *end = nullptr;
    return 0;
  }
  // Text beyond 64 bits comes back as the nearest 64-bit end, so the clamps below cover it too.
  const long long v = std::strtoll(text, end, base);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

std::uint32_t strtoul32(const char* text, char** end, int base) {
  if (!text) {
    if (end) *end = nullptr;
    return 0;
  }
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  // errno is cleared to detect overflow, then restored so callers see their old value.
  const int saved = errno;
  errno = 0;
  const unsigned long long v = std::strtoull(text, end, base);
  const bool overflow = errno == ERANGE;
  errno = saved;
  if (overflow) return UINT32_MAX;
  // strtoull has already negated a signed text; take the magnitude back.
  const unsigned long long magnitude = negative ? 0ULL - v : v;
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  const auto low = static_cast<std::uint32_t>(magnitude);
  // For "-1" the magnitude is 1, and 0 - 1 wraps to 0xFFFFFFFF.
  return negative ? 0U - low : low;
}

}  // namespace ostrel
