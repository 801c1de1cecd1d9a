#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang in build/fuzz and runs
# each for the given seconds (default 30) from its seed corpus in
# fuzz/corpus/<name>/. Exits non-zero on any finding; the input that caused it
# is left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

./scripts/setup.sh

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
install() {
  echo "fuzz: installing $*"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

if ! command -v clang++ >/dev/null; then install clang; fi
# libFuzzer ships in the compiler-rt package of the installed clang's version.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' > "$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  version="$(clang++ -dumpversion | cut -d. -f1)"
  install "libclang-rt-${version}-dev"
fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSOLMARCH_FUZZ=ON -DSOLMARCH_TESTS=OFF -DSOLMARCH_BENCH=OFF >/dev/null
cmake --build build/fuzz --target solmarch_fuzz_all

export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p build/fuzz/findings
failed=()
passed=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  name="${name#fuzz_}"
  # New inputs go to a work corpus in the build folder; the seeds stay as they are.
  work="build/fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="build/fuzz/findings/${name}-" "$work" "${seeds[@]}" \
       >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz: FINDING in $name (log: build/fuzz/$name.log)"
    tail -n 40 "build/fuzz/$name.log"
    failed+=("$name")
  else
    passed=$((passed + 1))
  fi
done

[ ${#failed[@]} -eq 0 ] || echo "fuzz: findings in ${failed[*]}"
echo "fuzz: ${passed} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
