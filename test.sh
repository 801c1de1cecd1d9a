#!/usr/bin/env bash
# Sets up, builds and runs every test headless under AddressSanitizer and
# UBSan, then the fuzz targets; exits non-zero on any failure. One clang build
# (build/test, see scripts/configure-test.sh) serves the tests and the fuzz
# targets; every compile goes through ccache.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
./scripts/configure-test.sh build/test
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300
./scripts/fuzz.sh 20
