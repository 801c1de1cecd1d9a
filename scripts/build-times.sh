#!/usr/bin/env bash
# Measures and prints the build's speed figures, each on a fresh clone of the
# committed HEAD in a temporary folder:
#   1. a cold build of the test configuration (scripts/configure-test.sh) on
#      two cores (taskset -c 0,1) with an empty ccache;
#   2. a warm rebuild from another fresh clone in another folder, served by
#      the cache the cold build filled (ccache's statistics show the hits);
#   3. the whole ./test.sh on a third fresh clone with that warm cache.
# The temporary cache keeps the developer's own cache (~/.cache/ccache) as it
# is. Lines are counted over all tracked .cpp, .h and .c files (tests, tools,
# fuzz targets and benchmarks included). The last line is
# cold_2core_s_per_10k_lines=<seconds per 10,000 lines>.
# Other work on the machine slows every figure: repeat when one looks off.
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

clone cold
start="$(now)"
(cd "$work/cold" && taskset -c 0,1 ./scripts/configure-test.sh build/test &&
  taskset -c 0,1 cmake --build build/test >"$work/cold.log")
cold="$(seconds "$start" "$(now)")"
echo "cold build, 2 cores, empty cache: ${cold} s"

clone warm
ccache --zero-stats >/dev/null
start="$(now)"
(cd "$work/warm" && ./scripts/configure-test.sh build/test && cmake --build build/test >"$work/warm.log")
warm="$(seconds "$start" "$(now)")"
echo "warm rebuild, fresh clone, $(nproc) cores: ${warm} s"
ccache --show-stats | sed -n '/^Cacheable calls/,/^Uncacheable/p'

clone full
start="$(now)"
(cd "$work/full" && ./test.sh >"$work/test.log" 2>&1) || { tail -n 60 "$work/test.log"; exit 1; }
full="$(seconds "$start" "$(now)")"
echo "./test.sh, fresh clone, warm cache, $(nproc) cores: ${full} s"
grep -E '^(100% tests passed|[0-9]+% tests passed)|^fuzz: [0-9]+ passed' "$work/test.log"

echo "cold_2core_s_per_10k_lines=$(echo "$cold $lines" | awk '{printf "%.1f", $1 * 10000 / $2}')"
