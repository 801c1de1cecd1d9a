#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) in the test build (build/test, see
# scripts/configure-test.sh) and runs each for the given seconds (default 30)
# from its seed corpus in fuzz/corpus/<name>/, as many at once as there are
# cores. Exits non-zero on any finding; the input that caused it is left in
# build/test/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build/test

./scripts/setup.sh
# ./test.sh has configured and built the folder already; the build below is
# then a no-op.
if [ ! -f "$build/build.ninja" ]; then ./scripts/configure-test.sh "$build"; fi
cmake --build "$build" --target solmarch_fuzz_all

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
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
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
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs_max" ]; then
    wait -n
    running=$((running - 1))
  fi
  rm -f "$out/$(name_of "$target").status"
  run_one "$target" &
  running=$((running + 1))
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

[ ${#failed[@]} -eq 0 ] || echo "fuzz: findings in ${failed[*]}"
echo "fuzz: ${passed} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
