// C-library number parsing as on the platform the data was made for, whose
// `long` has 32 bits: values beyond the range give the nearest end, as that
// platform's strtol does.
#pragma once

#include <cstdint>

namespace ostrel {

// strtol with a 32-bit long; end (when not null) receives the end of the
// number, or text when there was none (then 0 is returned).
std::int32_t strtol32(const char* text, char** end, int base);

// strtoul with a 32-bit unsigned long: a magnitude beyond 32 bits gives
// 0xFFFFFFFF (a 64-bit strtoul would wrap it instead); a minus sign negates
// within 32 bits, so "-1" gives 0xFFFFFFFF.
std::uint32_t strtoul32(const char* text, char** end, int base);

}  // namespace ostrel
