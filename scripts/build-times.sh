#!/usr/bin/env bash
# Measures and prints the build's speed figures, each on a fresh clone of the
# committed HEAD in a temporary folder:
#   1. a cold build of the test configuration (scripts/configure-test.sh) on
#      two cores (taskset -c 0,1) with an empty ccache;
#   2. a warm rebuild from another fresh clone in another folder, served by
#      the cache the cold build filled (ccache's statistics show the hits);
#   3. the whole ./test.sh on a third fresh clone with that warm cache (goal:
#      180 s on an idle machine), with its five slowest tests (goal: none
#      over 45 s).
# The temporary cache keeps the developer's own cache (~/.cache/ccache) as it
# is. Lines are counted over all tracked .cpp, .h and .c files (tests, tools,
# fuzz targets and benchmarks included). The last line is
# cold_2core_s_per_10k_lines=<seconds per 10,000 lines>.
# Other work on the machine slows every figure: each step says the load
# average it began at; repeat when one looks off.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
./scripts/setup.sh

lines="$(git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 cat | wc -l)"
echo "lines: $lines in $(git ls-files '*.cpp' '*.h' '*.c' | wc -l) tracked .cpp/.h/.c files"

work="$(mktemp -d /tmp/solmarch-times.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"
clone() { git clone --quiet --no-hardlinks "$repo" "$work/$1"; }
now() { date +%s.%N; }
seconds() { echo "$1 $2" | awk '{printf "%.1f", $2 - $1}'; }
load() { echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

clone cold
echo "cold build begins at $(load)"
start="$(now)"
(cd "$work/cold" && taskset -c 0,1 ./scripts/configure-test.sh build/test &&
  taskset -c 0,1 cmake --build build/test >"$work/cold.log")
cold="$(seconds "$start" "$(now)")"
echo "cold build, 2 cores, empty cache: ${cold} s"

clone warm
ccache --zero-stats >/dev/null
echo "warm rebuild begins at $(load)"
start="$(now)"
(cd "$work/warm" && ./scripts/configure-test.sh build/test && cmake --build build/test >"$work/warm.log")
warm="$(seconds "$start" "$(now)")"
echo "warm rebuild, fresh clone, $(nproc) cores: ${warm} s"
ccache --show-stats | sed -n '/^Cacheable calls/,/^Uncacheable/p'

clone full
echo "./test.sh begins at $(load)"
start="$(now)"
(cd "$work/full" && ./test.sh >"$work/test.log" 2>&1) || { tail -n 60 "$work/test.log"; exit 1; }
full="$(seconds "$start" "$(now)")"
echo "./test.sh, fresh clone, warm cache, $(nproc) cores: ${full} s"
grep -E '^(100% tests passed|[0-9]+% tests passed)|^fuzz: [0-9]+ passed' "$work/test.log"
# The five slowest tests of that run, from ctest's lines
# "12/345 Test #67: name ....   Passed   1.23 sec".
echo "five slowest tests (ends at $(load)):"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: (.*[^ .]) \.+ *(\*\*\*)?[A-Za-z ]*[A-Za-z] +([0-9.]+) sec$/\3 \1/p' \
  "$work/test.log" | sort -rn | head -5 | awk '{ t = $1; $1 = ""; printf "  %8.1f s%s\n", t, $0 }'

echo "cold_2core_s_per_10k_lines=$(echo "$cold $lines" | awk '{printf "%.1f", $1 * 10000 / $2}')"
