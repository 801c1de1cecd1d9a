// Small shared utilities: the streak-damped chance, the sound volume rule
// and a bounded text formatter.
#pragma once

#include "host/base/win_types.h"

namespace ostrel::core {

// Reshapes the chance p (0..1) for a run of n equal outcomes in a row and
// tells whether this run is long enough to be broken. The interval is cut
// into bands; each maps p linearly onto a slightly wider range, and the band
// decides from which run length on the result is true (1 near the ends, 2
// further in, never between 0.3 and 0.7 except near 0.5, where 3).
bool band_ratio(double& p, unsigned n);

}  // namespace ostrel::core

namespace ostrel::sound {

// Attenuations are in hundredths of a decibel, -10000 (silence) to 0. The
// program's rule is 33.2 dB per decade of amplitude, in both directions.
LONG scale_to_attenuation(double x);
// Applies the volume factor v to the attenuation a.
LONG attenuation_to_scale(LONG a, double v);

}  // namespace ostrel::sound

namespace ostrel {

// printf-style formatting into a buffer of 1,024 bytes (the text is cut to
// 1,023 bytes and always ends with a zero).
void format_1024(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ostrel
