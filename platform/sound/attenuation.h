// The volume rule of sound buffers: how a scale factor becomes an
// attenuation and back.
#pragma once

#include "host/base/win_types.h"

namespace ostrel::sound {

// Attenuations are in hundredths of a decibel, -10000 (silence) to 0. The
// program's rule is 33.2 dB per decade of amplitude, in both directions.
LONG scale_to_attenuation(double x);
// Applies the volume factor v to the attenuation a.
LONG attenuation_to_scale(LONG a, double v);

}  // namespace ostrel::sound
