#!/usr/bin/env bash
# Sets up, builds and runs every test headless under AddressSanitizer and
# UBSan, the fuzz targets after them and every benchmark once in its short
# form; exits non-zero on any failure. One clang build (build/test, see
# scripts/configure-test.sh) serves the tests, the fuzz targets and the
# benchmarks' short runs; a gcc Release build (build/gcc) checks the
# same sources once more; the README's Release build (build/release) makes
# the benchmarks whose counted figures are guarded; every compile goes
# through ccache.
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
# warm run costs no more than ninja's check. Its unity files take thirty-two
# sources each instead of eight: reading the headers is most of a check, and
# the larger files read them a quarter as often (a cold check took 1,090 s of
# processor time with sixteen, 830 with thirty-two; two sources that define
# the same file-local name fail one grouping or the other). The same build
# compiles every header of the areas alone (SOLMARCH_HEADER_CHECK,
# cmake/headers.cmake), each in a file of its own that includes it and
# nothing else, so a header that leans on its includer's includes fails the
# run, named in the error's path: its 846 files took 960 s of processor time
# cold, 14 s when ccache answered them all. Every object that fails is
# reported, not only the first. A folder configured otherwise starts afresh.
# A warning fails the check as an error does (SOLMARCH_WERROR), in every
# source the Release build compiles, the tests' and benchmarks' too, so the
# README's Release build stays silent; -fstrict-aliasing lets the front end
# see the type puns the optimised build warns of. The warnings that come
# only with code made (the optimiser's -Wrestrict and -Wstringop-overflow, a
# file-scope variable left unused) the check cannot see.
gcc_check_rule='<DEFINES> <INCLUDES> <FLAGS> -fsyntax-only -o <OBJECT> -c <SOURCE> && touch <OBJECT>'
gcc_settings=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLMARCH_SAMPLE=OFF -DSOLMARCH_UNITY_BATCH=32
  -DSOLMARCH_HEADER_CHECK=ON -DSOLMARCH_WERROR=ON
  "-DCMAKE_C_FLAGS_RELEASE=-O0 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O0 -DNDEBUG -fstrict-aliasing"
  "-DCMAKE_C_COMPILE_OBJECT=<CMAKE_C_COMPILER> $gcc_check_rule"
  "-DCMAKE_CXX_COMPILE_OBJECT=<CMAKE_CXX_COMPILER> $gcc_check_rule")
# Called in a list, where a failing command does not end a function by itself.
gcc_configure() {
  [ -f build/gcc/build.ninja ] && [ "$(cat build/gcc/configure.settings 2>/dev/null)" = "${gcc_settings[*]}" ] && return
  rm -rf build/gcc
  cmake -S . -B build/gcc "${gcc_settings[@]}" >/dev/null || return 1
  echo "${gcc_settings[*]}" >build/gcc/configure.settings
}
gcc_objects() {
  ninja -C build/gcc build.ninja >/dev/null  # the object list below is then the current one
  ninja -C build/gcc -k 0 $(ninja -C build/gcc -t targets all | awk -F: '/_COMPILER__/ {print $1}')
}
# The check's answer depends on nothing but the sources, its settings and the
# compiler with the system's headers and CMake's modules, so a tree that
# passed is not checked again, as ccache would answer each of its files from
# the cache anyway: the key of every file git sees (tracked or not, as it is
# on disk), the settings (with the compiler variables CMake reads), the
# compiler's and CMake's versions and every installed package's is kept in
# the user's cache beside the fuzz corpora. A tree that changed while it was
# checked keeps no key; outside a git work tree the check always runs.
gcc_passed="${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/solmarch/gcc-check"
gcc_key() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  {
    echo "${gcc_settings[*]}" "${CC:-}" "${CXX:-}" "${CFLAGS:-}" "${CXXFLAGS:-}" "${LDFLAGS:-}"
    g++ --version
    cmake --version
    dpkg-query -W -f='${Package} ${Version}\n'
    # A file listed but deleted is left out of the list, which still differs.
    git ls-files -z -co --exclude-standard | xargs -0 sha256sum 2>/dev/null || true
  } | sha256sum | cut -c1-64
}
gcc_check() {
  local key
  key="$(gcc_key)" || key=""
  if [ -n "$key" ] && [ -e "$gcc_passed/$key" ]; then
    echo "the gcc check passed on these very sources, settings and compiler before"
    return 0
  fi
  gcc_configure && renice -n 19 -p "$BASHPID" >/dev/null && gcc_objects || return 1
  [ -n "$key" ] && [ "$(gcc_key)" = "$key" ] || return 0
  { mkdir -p "$gcc_passed" && touch "$gcc_passed/$key"; } 2>/dev/null || return 0
  # The fifty latest keys are enough for the trees one goes back and forth between.
  ls -t "$gcc_passed" | tail -n +51 | sed "s|^|$gcc_passed/|" | xargs -r rm -f || true
}
# Each stage has the cores to itself: the whole test build, then the tests,
# then the benchmarks' short runs and the fuzz wave. Side by side, the later
# ones at a lower priority, they slowed each other down (the machine's cores
# do when all are busy, whatever the priorities) by more than the cores the
# tests leave idle at their end were worth: a fresh clone's run took 180-183 s
# and 1,280 s of processor time side by side, 162-165 s and 1,115 s in stages.
# The gcc check configures on a core of its own beside the test build's
# configuration (which takes longer) and checks its objects, mostly cache
# hits, on the cores that configuration leaves idle; at the lowest priority,
# so that what is left of them takes as little as it can from the test
# build.
mkdir -p build
gcc_check >build/gcc.out 2>&1 &
gcc_built=$!
./scripts/configure-test.sh build/test
status=0
# A step that fails to build fails the run, but the build goes on with the
# rest, and the tests and programs that did build still run.
build_failed=0
cmake --build build/test -- -k 0 || build_failed=1
# The counted benchmarks' Release programs (configured as ./run.sh does, so
# the two share the folder without configuring it anew), built after the
# test build so that neither slows the other: with ccache warm, ninja's
# check. Their short forms then run on the simulated machine
# (scripts/bench-counts.sh) and fail when a counted figure rises past its
# goal (or the ceiling of a goal not met yet). The simulator is some fifty
# times slower than the machine, and the start-up's two starts take it about
# a minute, longer than the tests: the four run beside the tests and the
# queue below, at the lowest priority, as the gcc check does; their counts
# do not depend on the load.
counted_benches=(startup effects_heavy table_lookup ai_turn)
counted_check() {
  renice -n 19 -p "$BASHPID" >/dev/null
  local bench
  for bench in "${counted_benches[@]}"; do
    ./scripts/bench-counts.sh --short "$bench" >"build/release/bench/$bench.counted.out" 2>&1 ||
      touch "build/release/bench/$bench.counted.failed" &
  done
  wait
}
counted_running=""
if { [ -f build/release/build.ninja ] ||
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLMARCH_TESTS=OFF >/dev/null; } &&
  cmake --build build/release --target solmarch gl_probe "${counted_benches[@]}" -- -k 0; then
  rm -f build/release/bench/*.counted.*
  counted_check &
  counted_running=$!
else
  echo "the Release build of the counted benchmarks failed"
  status=1
fi
# The effect gallery's sheet (label sheet) and the effect sweep (label sweep)
# are run on their own: ctest -L sheet, ctest -L sweep.
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300 -LE "sheet|sweep" || status=$?
if ! wait "$gcc_built"; then
  echo "the gcc check failed:"
  cat build/gcc.out
  status=1
fi
# Every benchmark once in its short form, so that none stops running unseen
# (they time nothing), with the software rasteriser drawing in the calling
# thread, as in the game's runs: its thread a core, in eight runs side by
# side, cost the drawing benchmarks a third more processor time for nothing
# they check. The fuzz targets run in the same queue, as many at once as
# there are cores: the longest steps first, so that the short ones fill the
# cores at the end. The benchmarks that replay the sample's busiest frames on
# GL take 4 to 9 s each, a fuzz target 2 to 6 (bound by time, not by work),
# the other benchmarks a second or two. A fuzz target runs six seconds from
# its seeds alone (that reaches 99 % of the edges that eleven seconds do),
# and two once it has run before, replaying first the corpus its earlier runs
# kept (scripts/fuzz.sh): that reaches the edges of six from the seeds.
# Each run writes its output to a file, shown when it fails.
long_benches=" fight_frame scenario_frame text_draw main_frame field_frame camp_frame "
queue_first=() queue_fuzz=() queue_last=()
for bench in build/test/bench/*; do
  if [ ! -f "$bench" ] || [ ! -x "$bench" ]; then continue; fi
  case "$long_benches" in
    *" ${bench##*/} "*) queue_first+=(bench "$bench") ;;
    *) queue_last+=(bench "$bench") ;;
  esac
done
while IFS= read -r target; do queue_fuzz+=(fuzz "$target"); done < <(./scripts/fuzz.sh --list)
rm -f build/test/bench/*.failed build/test/fuzz/*.status build/test/fuzz.out
queue=("${queue_first[@]}" "${queue_fuzz[@]}" "${queue_last[@]}")
[ ${#queue[@]} -eq 0 ] || printf '%s\0' "${queue[@]}" |
  xargs -0 -r -n 2 -P "$(nproc)" sh -c '
    if [ "$1" = fuzz ]; then exec ./scripts/fuzz.sh --one 6/2 "$2"; fi
    LP_NUM_THREADS=0 "$2" --short >"$2.out" 2>&1 || touch "$2.failed"' run ||
  { echo "the benchmarks' and fuzz targets' runs did not all start"; status=1; }
./scripts/fuzz.sh --report >build/test/fuzz.out 2>&1 || status=1
for failed in build/test/bench/*.failed; do
  [ -e "$failed" ] || continue
  bench="${failed%.failed}"
  echo "benchmark failed: $bench --short"
  cat "$bench.out"
  status=1
done
if [ -n "$counted_running" ]; then
  wait "$counted_running" || true
  for bench in "${counted_benches[@]}"; do
    [ -e "build/release/bench/$bench.counted.failed" ] || continue
    echo "counted benchmark failed: scripts/bench-counts.sh --short $bench"
    cat "build/release/bench/$bench.counted.out"
    status=1
  done
fi
[ ! -e build/test/fuzz.out ] || cat build/test/fuzz.out
if [ "$build_failed" = 1 ]; then
  echo "the test build failed: its errors are above the tests' output"
  status=1
fi
exit "$status"
