// Where the build unpacks the sample's data, for the benchmarks that run on
// it. The path is compiled into a generated source of its own, so the
// benchmarks' sources are the same in every build folder and a fresh clone
// compiles them from the compiler cache.
#pragma once

namespace bench {

extern const char* const sample_stage;

}  // namespace bench
