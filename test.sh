#!/usr/bin/env bash
# Sets up, builds and runs every test headless under AddressSanitizer and
# UBSan, the fuzz targets beside them and every benchmark once in its short
# form; exits non-zero on any failure. One clang build (build/test, see
# scripts/configure-test.sh) serves the tests, the fuzz targets and the
# benchmarks' short runs; every compile goes through ccache.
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
# The effect gallery's sheet (label sheet) and the effect sweep (label sweep)
# are run on their own: ctest -L sheet, ctest -L sweep.
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300 -LE "sheet|sweep" || status=$?
# Every benchmark once in its short form, so that none stops running unseen.
for bench in build/test/bench/*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  if ! "$bench" --short >"$bench.out" 2>&1; then
    echo "benchmark failed: $bench --short"
    cat "$bench.out"
    status=1
  fi
done
wait "$fuzz" || status=1
cat build/test/fuzz.out
exit "$status"
