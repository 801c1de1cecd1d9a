// The program clock: seconds since its first call, never decreasing.
#pragma once

#include <cstdint>

double GetTime();

// The clock's time source: a monotonic count in nanoseconds, false when it
// cannot be read (the clock then holds its last value).
using clock_source_t = bool (*)(std::int64_t& ns);

// Replaces the time source (null: the system's monotonic clock) and starts
// the count again from 0. For tests that drive time by hand; the program never
// calls it, since a restart would break "never decreasing".
void SetClockSource(clock_source_t source);
