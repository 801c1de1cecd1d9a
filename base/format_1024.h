// printf-style formatting into the fixed 1,024-byte buffers of the program's
// texts.
#pragma once

namespace ostrel {

// The text is cut to 1,023 bytes and always ends with a zero.
void format_1024(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ostrel
