#!/usr/bin/env bash
# Counted figures of the benchmarks whose timed ratios swing with the host:
# each benchmark named runs on a simulated machine (callgrind with its cache
# simulation), which counts the same instructions and last-level cache
# misses on every run of one binary, however busy the host is. Only the
# timed stretches count: the benchmark tells the simulator where they are
# (bench/counted.h) and ends each side's part of a round with a dump named
# after the side, which this script adds up by side. It prints, for each
# benchmark, each side's counts and their counts per unit of work, then
# instr_ratio= and ll_miss_ratio= (the subject's per unit over the
# baseline's) and each counted goal the benchmark states, met or not (a goal
# not met yet is held under the ceiling the benchmark names beside it). The
# start-up benchmark follows its children instead: each start is counted
# whole, the game's as the subject and the least first draw's as the
# baseline; it also runs once on the real machine first, for the system's
# count of each start's page faults (fault_ratio=).
#
# The simulated caches are fixed (a 32 KiB first level for instructions and
# for data, an 8 MiB last level of 16 ways, 64-byte lines), so that the
# counts do not depend on what the host reports; Mesa's software rasteriser
# draws in the calling thread (LP_NUM_THREADS=0), so that no helper thread's
# waits count; and its shader cache is off (MESA_SHADER_CACHE_DISABLE), so
# that every start compiles its shaders as a first start on a new machine
# does, whatever earlier runs left in the cache (the simulated processor is
# not the real one, so the real runs' entries would not serve anyway).
#
# Usage: scripts/bench-counts.sh [--short] [--build DIR] NAME...
#   --short      each benchmark's short form (./test.sh's guards)
#   --build DIR  the build holding bench/NAME (default build/release, a
#                Release build: cmake -S . -B build/release -G Ninja
#                -DCMAKE_BUILD_TYPE=Release)
# Exits 1 when a benchmark fails or a counted figure is past its goal (past
# its ceiling, for a goal the benchmark names one for).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '/^# Usage:/,/^# Exits/s/^# \{0,1\}//p' "$0"; }

build=build/release
short=()
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=(--short); shift ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build="$2"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "bench-counts: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { usage >&2; exit 2; }
if ! command -v valgrind >/dev/null; then
  echo "bench-counts: valgrind is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi

export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
# Names each program's counts: the start-up benchmark gives its children
# "subject" and "baseline"; the benchmark itself is "bench".
export SOLMARCH_COUNTED_SIDE=bench
simulator=(valgrind --tool=callgrind --cache-sim=yes --I1=32768,8,64 --D1=32768,8,64 --LL=8388608,16,64)

# The counts of the dumps in a folder, a line a side: "<side> <instructions>
# <last-level misses>". A dump's side is the name the benchmark gave it, or,
# for a whole program's, the side its file is named after.
sides() {
  awk '
    FNR == 1 { side = FILENAME; sub(/.*\/callgrind\./, "", side); sub(/\..*/, "", side) }
    /^desc: Trigger: Client Request: / { side = $5 }
    /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i }
    /^summary:/ {
      ir[side] += $column["Ir"]
      ll[side] += $column["ILmr"] + $column["DLmr"] + $column["DLmw"]
      seen[side] = 1
    }
    END { for (s in seen) printf "%s %.0f %.0f\n", s, ir[s], ll[s] }
  ' "$1"/callgrind.*
}

status=0
for name; do
  program="$build/bench/$name"
  if [ ! -x "$program" ]; then
    echo "$name: $program is not built"
    status=1
    continue
  fi
  work="$(mktemp -d)"
  options=(--instr-atstart=no --collect-atstart=no)
  fault_ratio=""
  if [ "$name" = startup ]; then
    if ! "$program" "${short[@]}" >"$work/native.out" 2>&1; then
      echo "$name: the run on the real machine failed:"
      cat "$work/native.out"
      status=1
      rm -rf "$work"
      continue
    fi
    fault_ratio="$(sed -n 's/^fault_ratio=//p' "$work/native.out")"
    grep '^minor page faults' "$work/native.out" || true
    options=(--trace-children=yes)
  fi
  if ! "${simulator[@]}" "${options[@]}" --log-file="$work/valgrind.%p.log" \
    --callgrind-out-file="$work/callgrind.%q{SOLMARCH_COUNTED_SIDE}.%p" "$program" "${short[@]}" >"$work/counted.out" 2>&1; then
    echo "$name: the counted run failed:"
    cat "$work/counted.out"
    tail -n 20 "$work"/valgrind.*.log
    status=1
    rm -rf "$work"
    continue
  fi
  read -r subject_units baseline_units unit < <(sed -n 's/^counted_units=//p' "$work/counted.out") || true
  goals="$(sed -n 's/^counted_goals=//p' "$work/counted.out")"
  counts="$(sides "$work")"
  rm -rf "$work"
  if [ -z "${unit:-}" ] || ! grep -q '^subject ' <<<"$counts" || ! grep -q '^baseline ' <<<"$counts"; then
    echo "$name: the counted run gave no counts of both sides"
    status=1
    continue
  fi
  echo "== $name${short:+ (short form)}: counted on the simulated machine, only the timed stretches"
  # Each side's counts, the ratios, the page faults and the goals; 1 when a
  # goal is not met.
  awk -v su="$subject_units" -v bu="$baseline_units" -v unit="$unit" -v goals="$goals" -v faults="$fault_ratio" '
    { ir[$1] = $2; ll[$1] = $3 }
    END {
      units["subject"] = su; units["baseline"] = bu
      for (k = 1; k <= 2; ++k) {
        s = k == 1 ? "subject" : "baseline"
        printf "%-9s %15.0f instructions, %12.0f last-level misses over %.0f: %.1f instructions and %.3f misses a %s\n",
          s ":", ir[s], ll[s], units[s], ir[s] / units[s], ll[s] / units[s], unit
      }
      figure["instr_ratio"] = (ir["subject"] / su) / (ir["baseline"] / bu)
      figure["ll_miss_ratio"] = ll["baseline"] > 0 ? (ll["subject"] / su) / (ll["baseline"] / bu) : 0
      printf "instr_ratio=%.3f\nll_miss_ratio=%.3f\n", figure["instr_ratio"], figure["ll_miss_ratio"]
      if (faults != "") { figure["fault_ratio"] = faults; printf "fault_ratio=%.3f\n", faults }
      failed = 0
      n = split(goals, list, " ")
      for (i = 1; i <= n; ++i) {
        parts = split(list[i], goal, ":")
        if (!(goal[1] in figure)) { printf "goal: %s <= %.2f (no such figure)\n", goal[1], goal[2]; failed = 1; continue }
        if (figure[goal[1]] <= goal[2] + 0) { printf "goal: %s <= %.2f (met)\n", goal[1], goal[2]; continue }
        if (parts < 3) { printf "goal: %s <= %.2f (not met)\n", goal[1], goal[2]; failed = 1; continue }
        held = figure[goal[1]] <= goal[3] + 0
        printf "goal: %s <= %.2f (not met; %s its ceiling of %.2f)\n", goal[1], goal[2], held ? "held under" : "past", goal[3]
        if (!held) failed = 1
      }
      exit failed
    }' <<<"$counts" || status=1
done
exit "$status"
