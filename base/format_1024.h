// printf-style formatting into the fixed 1,024-byte buffers of the program's
// texts.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace ostrel {

// The text is cut to 1,023 bytes and always ends with a zero.
void format_1024(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// printf-style formatting into a buffer of `size` bytes, cut to fit and
// always ending with a zero; the characters written (0 on a format error).
int format_bounded_v(char* buffer, std::size_t size, const char* format, std::va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace ostrel
