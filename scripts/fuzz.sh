#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) in the test build (build/test, see
# scripts/configure-test.sh) and runs each for the given seconds (default 30)
# from its seed corpus in fuzz/corpus/<name>/, as many at once as there are
# cores. Exits non-zero on any finding; the input that caused it is left in
# build/test/fuzz/findings/.
#
# scripts/fuzz.sh SECONDS PID: beside the process PID (./test.sh's runs of the
# benchmarks), whose targets are built already; a target starts only while
# PID's running children and the targets running leave a core free, so the
# targets fill the cores the benchmarks leave idle, and none shares a core.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
beside="${2:-}"
build=build/test

if [ -z "$beside" ]; then
  ./scripts/setup.sh
  if [ ! -f "$build/build.ninja" ]; then ./scripts/configure-test.sh "$build"; fi
  cmake --build "$build" --target solmarch_fuzz_all
fi

export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out="$build/fuzz"
mkdir -p "$out/findings"

name_of() {
  local name
  name="$(basename "$1")"
  echo "${name#fuzz_}"
}

# One target: new inputs go to a work corpus in the build folder (the seeds
# stay as they are); the exit status is left in <name>.status.
run_one() {
  local target="$1" name
  name="$(name_of "$target")"
  local work="$out/corpus/$name"
  mkdir -p "$work"
  local seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  local status=0
  # The same suppressions as the tests: leaks inside system libraries only.
  # No "NEW_FUNC" lines: naming a newly reached function starts the symbolizer
  # over the whole program, a third of a second of processor time a target
  # for a line nobody reads (a finding's stack is still symbolized).
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -print_funcs=0 \
    -artifact_prefix="$out/findings/${name}-" "$work" "${seeds[@]}" \
    >"$out/$name.log" 2>&1 || status=$?
  echo "$status" > "$out/$name.status"
}

targets=()
for target in "$out"/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
jobs_max="$(nproc)"
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, ${jobs_max} at a time"
# The wait below looks five times a second and starts no process to look:
# forks and programs at each look, over the minute a wave can last, cost as
# much processor time as five of the targets. Its counts come from the
# kernel's lists and the shell's own globbing, and it sleeps on a pipe that
# never delivers.
shopt -s nullglob
# The cores PID's running children hold (none without PID or once it ended),
# in busy_count.
busy() {
  busy_count=0
  if [ -z "$beside" ] || [ ! -d "/proc/$beside" ]; then return; fi
  local lists=("/proc/$beside"/task/*/children) list kids
  if [ ${#lists[@]} -eq 0 ]; then  # a kernel without the lists
    busy_count=$(pgrep -c -P "$beside" || true)
    return
  fi
  for list in "${lists[@]}"; do
    read -r -a kids 2>/dev/null <"$list" || true
    busy_count=$((busy_count + ${#kids[@]}))
  done
}
# A target has ended once its status is written.
ended() {
  local statuses=("$out"/*.status)
  ended_count=${#statuses[@]}
}
exec {never}<> <(:)
rm -f "$out"/*.status
started=0
for target in "${targets[@]}"; do
  while busy && ended && [ $((started - ended_count + busy_count)) -ge "$jobs_max" ]; do
    read -r -t 0.2 -u "$never" _ || true
  done
  run_one "$target" &
  started=$((started + 1))
done
wait

failed=()
passed=0
for target in "${targets[@]}"; do
  name="$(name_of "$target")"
  if [ "$(cat "$out/$name.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    echo "fuzz: FINDING in $name (log: $out/$name.log)"
    tail -n 40 "$out/$name.log"
    failed+=("$name")
  fi
done

# What each target reached: the edges (cov) and features (ft) of its last
# report, for a change to the build flags to be checked against.
reached=()
for target in "${targets[@]}"; do
  name="$(name_of "$target")"
  reached+=("$name $(grep -o 'cov: [0-9]* ft: [0-9]*' "$out/$name.log" | tail -n 1 | awk '{print $2 "/" $4}')")
done
echo "fuzz: edges/features reached: $(IFS=,; echo "${reached[*]}" | sed 's/,/, /g')"
[ ${#failed[@]} -eq 0 ] || echo "fuzz: findings in ${failed[*]}"
echo "fuzz: ${passed} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
