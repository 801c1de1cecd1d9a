#!/usr/bin/env bash
# Sets up, builds and runs every test headless under AddressSanitizer and
# UBSan, the fuzz targets after them and every benchmark once in its short
# form; exits non-zero on any failure. One clang build (build/test, see
# scripts/configure-test.sh) serves the tests, the fuzz targets and the
# benchmarks' short runs; a gcc Release build (build/gcc) checks the
# same sources once more; every compile goes through ccache.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The README's Release build compiles every target with the default compiler
# (gcc), which refuses some code clang takes: each of its sources is checked
# here too, with the Release build's definitions, parsed and its templates
# instantiated but no code made (-fsyntax-only: two thirds of the time of an
# unoptimised compile, and the refusals come from the compiler's front end),
# ccache keeping each result, and an empty object touched for ninja; no
# linking, and without the sample's pack (the game's and some benchmarks'
# objects would wait for its steps), so such a break fails the tests and a
# warm run costs no more than ninja's check. Its unity files take sixteen
# sources each instead of eight: reading the headers is most of a check, and
# the larger files read them half as often (two sources that define the same
# file-local name fail one grouping or the other). A folder configured
# otherwise starts afresh. Its configuration, on one core, runs beside the
# clang build's; its checks run beside the tests.
gcc_check_rule='<DEFINES> <INCLUDES> <FLAGS> -fsyntax-only -o <OBJECT> -c <SOURCE> && touch <OBJECT>'
gcc_settings=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLMARCH_SAMPLE=OFF -DSOLMARCH_UNITY_BATCH=16
  "-DCMAKE_C_FLAGS_RELEASE=-O0 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O0 -DNDEBUG"
  "-DCMAKE_C_COMPILE_OBJECT=<CMAKE_C_COMPILER> $gcc_check_rule"
  "-DCMAKE_CXX_COMPILE_OBJECT=<CMAKE_CXX_COMPILER> $gcc_check_rule")
gcc_configure() {
  [ -f build/gcc/build.ninja ] && [ "$(cat build/gcc/configure.settings 2>/dev/null)" = "${gcc_settings[*]}" ] && return
  rm -rf build/gcc
  cmake -S . -B build/gcc "${gcc_settings[@]}" >/dev/null
  echo "${gcc_settings[*]}" >build/gcc/configure.settings
}
gcc_objects() {
  ninja -C build/gcc build.ninja >/dev/null  # the object list below is then the current one
  ninja -C build/gcc $(ninja -C build/gcc -t targets all | awk -F: '/_COMPILER__/ {print $1}')
}
gcc_configure &
gcc_configured=$!
./scripts/configure-test.sh build/test
# What ctest runs first: the tests start as soon as it is built, and the rest
# (the benchmarks, the fuzz targets and the shared area libraries they link)
# builds beside them.
cmake --build build/test --target solmarch_tests_all
wait "$gcc_configured"
status=0
# The effect gallery's sheet (label sheet) and the effect sweep (label sweep)
# are run on their own: ctest -L sheet, ctest -L sweep.
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300 -LE "sheet|sweep" &
tests=$!
# Beside the tests, at a lower priority, so that the tests' own processes
# keep the cores they use: the gcc objects, and the rest of the test build,
# then every benchmark once in its short form, so that none stops running
# unseen (they time nothing, and fill the cores the tests leave idle), and
# the fuzz wave. Each writes its output to a file, shown when it fails.
(renice -n 10 -p "$BASHPID" >/dev/null && gcc_objects) >build/gcc/objects.out 2>&1 &
gcc_built=$!
rm -f build/test/bench/*.failed build/test/fuzz.out
beside() {
  nice -n 10 cmake --build build/test >build/test/beside.out 2>&1 || return 1
  # The software rasteriser draws in the calling thread, as in the game's
  # runs: its thread a core, in eight runs side by side, cost the drawing
  # benchmarks a third more processor time for nothing they check.
  find build/test/bench -maxdepth 1 -type f -perm -u+x -print0 |
    LP_NUM_THREADS=0 nice -n 10 xargs -0 -r -P "$(nproc)" -I{} sh -c '"$1" --short >"$1.out" 2>&1 || touch "$1.failed"' short {} &
  local benches=$! fuzz_status=0
  # The fuzz wave fills the cores the tests leave idle at their end, where
  # the longest runs, started first, finish alone: a target starts only
  # while the tests running and the targets running leave a core free
  # (started with the tests, eight fuzzers and eight tests shared the cores
  # and the longest runs took half as long again). The fuzzers are bounded
  # by time, not by work: five seconds a target, from the seeds alone, reach
  # 99 % of the edges that ten do, at half the processor time.
  ./scripts/fuzz.sh 5 "$tests" >build/test/fuzz.out 2>&1 || fuzz_status=1
  wait "$benches" || true
  return "$fuzz_status"
}
beside &
beside_run=$!
wait "$tests" || status=$?
if ! wait "$gcc_built"; then
  echo "the gcc check failed:"
  cat build/gcc/objects.out
  status=1
fi
if ! wait "$beside_run"; then
  [ -s build/test/fuzz.out ] || { echo "the benchmarks and fuzz targets failed to build:"; cat build/test/beside.out; }
  status=1
fi
for failed in build/test/bench/*.failed; do
  [ -e "$failed" ] || continue
  bench="${failed%.failed}"
  echo "benchmark failed: $bench --short"
  cat "$bench.out"
  status=1
done
[ ! -e build/test/fuzz.out ] || cat build/test/fuzz.out
exit "$status"
