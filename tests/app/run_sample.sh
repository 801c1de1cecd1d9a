#!/usr/bin/env bash
# Runs the game headless on the packed sample data for a few frames and checks
# that start-up wrote its log and ran the start script from the archive.
set -euo pipefail
exe="$1"; data="$2"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
timeout 60 "$exe" --headless --frames 5
log=$(find "$root/data" -name '*.log' | head -1)
[ -n "$log" ] || { echo "no log file written"; exit 1; }
grep -q '^LogPath:' "$log" || { echo "log header missing"; cat "$log"; exit 1; }
grep -q 'start: the sample scenario' "$log" || { echo "start script did not run"; cat "$log"; exit 1; }
echo "sample run: ok"
