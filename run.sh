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
# A child process, not exec: the game logs its start-up time from its own
# start. Ctrl+C and SIGTERM reach this script; each is passed to the game as
# SIGTERM (the first quits as the menu does, a second ends it at once), and
# the script ends with the game's status.
./build/release/solmarch "$@" &
game=$!
trap 'kill -TERM "$game" 2>/dev/null || true' INT TERM HUP
while :; do
  status=0
  wait "$game" || status=$?
  # A trapped signal interrupts the wait while the game still runs.
  kill -0 "$game" 2>/dev/null || break
done
exit "$status"
