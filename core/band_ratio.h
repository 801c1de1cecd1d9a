// The streak-damped chance.
#pragma once

namespace ostrel::core {

// Reshapes the chance p (0..1) for a run of n equal outcomes in a row and
// tells whether this run is long enough to be broken. The interval is cut
// into bands; each maps p linearly onto a slightly wider range, and the band
// decides from which run length on the result is true (1 near the ends, 2
// further in, never between 0.3 and 0.7 except near 0.5, where 3).
bool band_ratio(double& p, unsigned n);

}  // namespace ostrel::core
