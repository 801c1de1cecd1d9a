#!/usr/bin/env bash
# Configures the test build (default build/test). One clang build with
# AddressSanitizer, UBSan and the fuzzer's coverage hooks serves both the
# tests (./test.sh) and the fuzz targets (scripts/fuzz.sh), so the code is
# compiled once for both. The benchmarks build here too, for the short runs
# of ./test.sh; their figures come from a Release build (build/release, see
# the README).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build/test}"

# A build folder configured earlier with another compiler starts afresh.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi

# Warnings are errors here (SOLMARCH_WERROR): a warning fails the tests.
# -O1: -O0 compiles about 40% faster but the fuzz targets run about six times
# fewer inputs a second; -O2 compiles in about the same time under the
# sanitizers and runs the tests no faster. Line tables are all a sanitizer
# report needs for its file:line stacks. The test programs' and benchmarks'
# own sources, more than half of a cold build's compiling, take -O0
# (SOLMARCH_TEST_OPTIMIZE): their compile is half as long and the tests and
# short runs, whose time is in the libraries' code, take as long as before
# (but see tests/CMakeLists.txt). Unity files take sixteen sources each
# instead of eight: reading the headers is a large part of each compile under
# the sanitizers too, and a build from scratch took 479 s and 3,800 s of
# processor time with sixteen, 534 s and 4,240 s with eight (thirty-two
# took 453 s, but its longest files took over two minutes each, which a
# change to one of their sources would pay again).
settings=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
  -DSOLMARCH_FUZZ=ON -DSOLMARCH_SHARED_AREAS=ON -DSOLMARCH_TESTS=ON -DSOLMARCH_BENCH=ON -DSOLMARCH_WERROR=ON
  -DSOLMARCH_THIN_ARCHIVES=ON -DSOLMARCH_TEST_OPTIMIZE=-O0 -DSOLMARCH_UNITY_BATCH=16)
# A folder configured with these settings already is left as it is: the
# build re-runs CMake itself when a CMake file changes, and a configure with
# nothing changed costs a run of ./test.sh seconds of processor time.
stamp="$dir/configure-test.settings"
if [ -f "$dir/build.ninja" ] && [ "$(cat "$stamp" 2>/dev/null)" = "${settings[*]}" ]; then
  exit 0
fi
rm -f "$stamp"
cmake -S . -B "$dir" "${settings[@]}" >/dev/null
echo "${settings[*]}" >"$stamp"
