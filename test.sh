#!/usr/bin/env bash
# Sets up, builds and runs every test headless under AddressSanitizer and
# UBSan, and the fuzz targets beside them; exits non-zero on any failure. One
# clang build (build/test, see scripts/configure-test.sh) serves the tests and
# the fuzz targets; every compile goes through ccache.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
./scripts/configure-test.sh build/test
cmake --build build/test
# The fuzz wave runs while the tests do: the tests leave cores idle while their
# slowest programs finish, and the fuzzers are bounded by time, not by work.
./scripts/fuzz.sh 20 >build/test/fuzz.out 2>&1 &
fuzz=$!
status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300 || status=$?
wait "$fuzz" || status=1
cat build/test/fuzz.out
exit "$status"
