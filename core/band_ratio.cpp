#include "core/band_ratio.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace ostrel::core {

bool band_ratio(double& p, unsigned n) {
  if (p <= 0.15) {
    p = (p - 0) / 0.15 * 0.175 + 0;
    return n >= 1;
  }
  if (p >= 0.85) {
    p = (p - 0.85) / 0.15 * 0.176 + 0.825;
    return n >= 1;
  }
  if (p <= 0.3) {
    p = (p - 0.15) / 0.15 * 0.176 + 0.149;
    return n >= 2;
  }
  if (p >= 0.7) {
    p = (p - 0.7) / 0.15 * 0.176 + 0.675;
    return n >= 2;
  }
  if (p <= 0.45) {
    p = (p - 0.3) / 0.15 * 0.176 + 0.299;
    return false;
  }
  if (p >= 0.55) {
    p = (p - 0.55) / 0.15 * 0.176 + 0.525;
    return false;
  }
  return n >= 3;
}

}  // namespace ostrel::core

namespace ostrel::sound {

LONG scale_to_attenuation(double x) {
  if (!(x > 0)) return -10000;
  if (x >= 1) return 0;
  double a = std::trunc(std::log10(x) * 3320.0000000000005);
  if (a < -10000) return -10000;
  if (a >= 0) return 0;
  return static_cast<LONG>(a);
}

LONG attenuation_to_scale(LONG a, double v) {
  if (a <= -10000) return -10000;
  if (a >= 0) return scale_to_attenuation(v);
  double f = std::pow(10.0, a / 100.0 / 33.2);
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  return scale_to_attenuation(f * v);
}

}  // namespace ostrel::sound

namespace ostrel {

void format_1024(char* buffer, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, 1024, format, args);
  va_end(args);
}

}  // namespace ostrel
