// Float-to-integer conversion that never leaves the integer's range: the
// hardware's out-of-range conversion (and C++'s undefined one) must not
// decide a cell, a count or a saved value.
#pragma once

#include <cmath>
#include <cstdint>

namespace ostrel {

// Truncates toward zero; NaN gives 0, values beyond the range give its ends.
inline std::int32_t saturate_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

// The same for unsigned 32-bit values (milliseconds of a wait or a frame).
inline std::uint32_t saturate_to_uint32(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(v);
}

}  // namespace ostrel
