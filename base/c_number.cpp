#include "base/c_number.h"

#include <cctype>
#include <cstdlib>

namespace ostrel {

std::int32_t c_strtol32(const char* text, char** end, int base) {
  const long long value = std::strtoll(text, end, base);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::uint32_t c_strtoul32(const char* text, char** end, int base) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  char* stop = const_cast<char*>(p);
  // A second sign or blank is no number (strtoull would accept it).
  const bool digits_follow = *p != '+' && *p != '-' && !std::isspace(static_cast<unsigned char>(*p));
  const unsigned long long magnitude = digits_follow ? std::strtoull(p, &stop, base) : 0;
  // No digits: nothing was read, as the library reports it.
  if (stop == p) {
    if (end) *end = const_cast<char*>(text);
    return 0;
  }
  if (end) *end = stop;
  if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  const auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

}  // namespace ostrel
