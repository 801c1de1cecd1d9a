// A benchmark's options. The short form: "--short" runs one small iteration,
// so that ./test.sh can run every benchmark on each change and a benchmark
// that no longer runs is found at once. A short run's figures are not
// measurements.
#pragma once

#include <cstring>

namespace bench {

inline bool ShortRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--short") == 0) return true;
  return false;
}

// The value given after the option `name` ("--png FILE"), the last one where
// it is given more than once; `otherwise` where it is not given.
inline const char* OptionValue(int argc, char** argv, const char* name, const char* otherwise = nullptr) {
  const char* value = otherwise;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) value = argv[i + 1];
  return value;
}

}  // namespace bench
