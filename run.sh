#!/usr/bin/env bash
# Sets up, builds (Release) and runs the game on the bundled sample data.
# Options are passed to the game: --headless, --frames N, --screenshot FILE.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLMARCH_TESTS=OFF >/dev/null
cmake --build build/release --target solmarch
export SOLMARCH_DATA_DIR="${SOLMARCH_DATA_DIR:-$PWD/build/release}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display: run without a window, as CI and scripted runs do.
  export SOLMARCH_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
fi
# A child process, not exec: the game logs its start-up time from its own start.
status=0
./build/release/solmarch "$@" || status=$?
exit "$status"
