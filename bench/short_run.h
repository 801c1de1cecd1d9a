// The short form of a benchmark: "--short" runs one small iteration, so that
// ./test.sh can run every benchmark on each change and a benchmark that no
// longer runs is found at once. A short run's figures are not measurements.
#pragma once

#include <cstring>

namespace bench {

inline bool ShortRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--short") == 0) return true;
  return false;
}

}  // namespace bench
