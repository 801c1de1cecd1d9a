// The C library's number parsing as the original platform did it, whose
// `long` is 32 bits wide: out-of-range values clamp to the 32-bit limits
// instead of the 64-bit ones of this platform.
#pragma once

#include <cstdint>

namespace ostrel {

// strtol with a 32-bit long: saturates at -2147483648 and 2147483647.
std::int32_t c_strtol32(const char* text, char** end, int base);
// strtoul with a 32-bit unsigned long: a magnitude above 0xFFFFFFFF gives
// 0xFFFFFFFF; a leading minus negates in 32 bits.
std::uint32_t c_strtoul32(const char* text, char** end, int base);

}  // namespace ostrel
