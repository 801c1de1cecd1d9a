/*
 * Both functions let vsnprintf cut the text and place the final zero.
 */
#include "base/format_1024.h"

#include <cstdarg>
#include <cstdio>

namespace ostrel {

void format_1024(char* buffer, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, 1024, format, args);
  va_end(args);
}

int format_bounded_v(char* buffer, std::size_t size, const char* format, std::va_list args) {
  if (size == 0) return 0;
  const int n = std::vsnprintf(buffer, size, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the uncut length: with size 8, a 12-character text gives n = 12 and the
  // answer 7.
  return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size) - 1;
}

}  // namespace ostrel
