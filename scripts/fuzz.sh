#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) in the test build (build/test, see
# scripts/configure-test.sh) and runs each for the given seconds (default 30)
# from its seed corpus in fuzz/corpus/<name>/ and the corpus its earlier runs
# kept, as many at once as there are cores. Exits non-zero on any finding;
# the input that caused it is left in build/test/fuzz/findings/.
#
# The inputs a run finds that reach new code are kept for the next run,
# beside the compiler's cache and for every clone alike, in
# ${XDG_CACHE_HOME:-~/.cache}/solmarch/fuzz/<name>/ (SOLMARCH_FUZZ_CORPUS
# names another folder; without HOME they stay in build/test/fuzz/corpus/).
# A run replays them first, so it starts where the last one stopped: two
# seconds from a kept corpus reach the edges that six from the seeds alone
# do (within a few edges in a thousand, and past them as the corpus grows
# with each run). The corpus is minimized now and then (minimize below), so
# that its replay stays short.
#
# ./test.sh runs the targets, already built, among its benchmarks' runs, one
# at a time through the other forms:
#   scripts/fuzz.sh --list                the targets built, a path a line
#   scripts/fuzz.sh --one SECONDS[/KEPT] TARGET
#                                         runs one target (for KEPT seconds
#                                         instead once it has run before),
#                                         its exit status and seconds left in
#                                         build/test/fuzz/<name>.status
#   scripts/fuzz.sh --report              reports on the runs of every target
#                                         and exits non-zero on any finding
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/test
out="$build/fuzz"
export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# Where the targets' kept corpora live.
kept_root() {
  if [ -n "${SOLMARCH_FUZZ_CORPUS:-}" ]; then
    echo "$SOLMARCH_FUZZ_CORPUS"
  elif [ -n "${XDG_CACHE_HOME:-}" ]; then
    echo "$XDG_CACHE_HOME/solmarch/fuzz"
  elif [ -n "${HOME:-}" ]; then
    echo "$HOME/.cache/solmarch/fuzz"
  else
    echo "$out/corpus"
  fi
}

# Each run adds what it finds to a target's kept corpus, and its replay would
# grow with it. Once the corpus holds twice as many inputs as after it was
# last minimized (at first, past 500), libFuzzer's merge keeps only inputs
# that each reach something the others do not: about a third of them. A
# merge that fails leaves the corpus as it was.
minimize() {
  local target="$1" work="$2" name="$3" count last=250
  count=$(find "$work" -maxdepth 1 -type f | wc -l)
  if [ -f "$work.merged" ]; then read -r last <"$work.merged" || last=250; fi
  [ "$count" -gt $((2 * last)) ] || return 0
  local fresh="$work.merging.$$"
  rm -rf "$fresh"
  mkdir -p "$fresh"
  if LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    "$target" -merge=1 -timeout=10 -rss_limit_mb=2048 "$fresh" "$work" >"$out/$name.merge.log" 2>&1; then
    mv "$work" "$work.old.$$" && mv "$fresh" "$work" && { rm -rf "$work.old.$$" || true; }
    find "$work" -maxdepth 1 -type f | wc -l >"$work.merged"
  else
    rm -rf "$fresh"
  fi
}

# One target: new inputs go to its kept corpus (the seeds stay as they are);
# the exit status and the seconds it ran are left in <name>.status.
run_one() {
  local seconds="${1%%/*}" kept_seconds="${1#*/}" target="$2" name
  name="${target##*/}"
  name="${name#fuzz_}"
  local work
  work="$(kept_root)/$name"
  mkdir -p "$work" "$out/findings"
  # A target that ran to its end before has kept what reached new code
  # beyond its seeds (maybe nothing: some seeds reach all there is).
  local ran="$work.ran"
  if [ -e "$ran" ]; then seconds="$kept_seconds"; fi
  local seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  minimize "$target" "$work" "$name"
  local status=0
  # The same suppressions as the tests: leaks inside system libraries only.
  # No "NEW_FUNC" lines: naming a newly reached function starts the symbolizer
  # over the whole program, a third of a second of processor time a target
  # for a line nobody reads (a finding's stack is still symbolized).
  # libFuzzer stops only once more whole seconds than its limit have passed
  # since its start (a limit of 5 runs six), so it is given one less.
  local limit=$((seconds > 1 ? seconds - 1 : 1))
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
  "$target" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -print_funcs=0 \
    -artifact_prefix="$out/findings/${name}-" "$work" "${seeds[@]}" \
    >"$out/$name.log" 2>&1 || status=$?
  echo "$status $seconds" > "$out/$name.status"
  if [ "$status" = 0 ]; then touch "$ran"; fi
}

# The targets built: the one list every form reads.
targets() {
  local target
  for target in "$out"/fuzz_*; do
    if [ -x "$target" ]; then echo "$target"; fi
  done
}

# Each target's status and what it reached: the edges (cov) and features (ft)
# of its last report, for a change to the build flags to be checked against.
# Read in one awk over every log, not a few programs a target.
report() {
  local target name status seconds
  local listed=() names=() logs=() failed=() passed=0
  local -A runs=()
  mapfile -t listed < <(targets)
  for target in "${listed[@]}"; do
    name="${target##*/}"
    names+=("${name#fuzz_}")
  done
  local line=""
  for name in "${names[@]}"; do
    seconds=""
    { read -r status seconds <"$out/$name.status"; } 2>/dev/null || true
    [ -z "$seconds" ] || runs[$seconds]=$((${runs[$seconds]:-0} + 1))
  done
  for seconds in $(printf '%s\n' "${!runs[@]}" | sort -n); do
    line="${line:+$line, }${runs[$seconds]} for ${seconds}s"
  done
  echo "fuzz: ${#names[@]} targets (${line:-none ran}), $(nproc) at a time, kept corpora in $(kept_root)"
  for name in "${names[@]}"; do
    status=""
    { read -r status seconds <"$out/$name.status"; } 2>/dev/null || true
    if [ "$status" = 0 ]; then
      passed=$((passed + 1))
    else
      echo "fuzz: FINDING in $name (log: $out/$name.log)"
      tail -n 40 "$out/$name.log" 2>/dev/null || true
      failed+=("$name")
    fi
    if [ -f "$out/$name.log" ]; then logs+=("$out/$name.log"); fi
  done
  [ ${#logs[@]} -eq 0 ] || awk '
    BEGIN { for (i = 1; i < ARGC; ++i) { name = ARGV[i]; sub(/.*\//, "", name); sub(/\.log$/, "", name); names[i] = name } }
    match($0, /cov: [0-9]+ ft: [0-9]+/) { split(substr($0, RSTART, RLENGTH), f, " "); reached[FILENAME] = f[2] "/" f[4] }
    END { line = ""; for (i = 1; i < ARGC; ++i) line = line (i > 1 ? ", " : "") names[i] " " reached[ARGV[i]]
          print "fuzz: edges/features reached: " line }' "${logs[@]}" || true
  [ ${#failed[@]} -eq 0 ] || echo "fuzz: findings in ${failed[*]}"
  echo "fuzz: ${passed} passed, ${#failed[@]} failed"
  [ ${#failed[@]} -eq 0 ]
}

case "${1:-}" in
  --list)
    targets
    exit 0
    ;;
  --one)
    run_one "$2" "$3"
    exit 0
    ;;
  --report)
    report
    exit
    ;;
esac

seconds="${1:-30}"
./scripts/setup.sh
if [ ! -f "$build/build.ninja" ]; then ./scripts/configure-test.sh "$build"; fi
cmake --build "$build" --target solmarch_fuzz_all
rm -f "$out"/*.status
targets | xargs -r -P "$(nproc)" -I{} ./scripts/fuzz.sh --one "$seconds" {}
report
