/*
 * Turns amplitude factors into hundredths of a decibel, limited to -10000..0, and rescales
 * existing attenuations by way of amplitude. A factor of 0.5 gives -999.
 */
#include "platform/sound/attenuation.h"

#include <cmath>

namespace ostrel::sound {

LONG scale_to_attenuation(double x) {
  // Written as a negation so that NaN also ends as silence.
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
