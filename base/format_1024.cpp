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

}  // namespace ostrel
