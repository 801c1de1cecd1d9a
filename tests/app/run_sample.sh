#!/usr/bin/env bash
# Runs the game headless on the packed sample data for a few frames and checks
# that start-up wrote its log and ran the start script from the archive, then
# that the command-line screenshot and an unusable write folder are reported.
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
grep -q 'master data: belongings capacity 20, item level limit 50 (btConfig); 6 units (btUnit)' "$log" ||
  { echo "the sample tables were not read"; cat "$log"; exit 1; }
grep -q 'mismatch config id' "$log" && { echo "btConfig checkers failed"; cat "$log"; exit 1; }

# A screenshot into folders that do not exist yet makes them.
shot="$root/shots/new/last.png"
timeout 60 "$exe" --headless --frames 2 --screenshot "$shot" 2>"$root/err" || { echo "screenshot run failed"; cat "$root/err"; exit 1; }
[ -s "$shot" ] || { echo "no screenshot written"; exit 1; }

# A screenshot that cannot be written fails the run with a line on stderr.
mkdir -p "$root/taken.png"
status=0; timeout 60 "$exe" --headless --frames 2 --screenshot "$root/taken.png" 2>"$root/err" || status=$?
[ "$status" -ne 0 ] || { echo "a failed screenshot ended with status 0"; exit 1; }
grep -q '^solmarch: the screenshot could not be saved' "$root/err" || { echo "no line on stderr"; cat "$root/err"; exit 1; }

# A write folder that cannot be made is said on stderr, though it is no terminal.
touch "$root/file"
XDG_DATA_HOME="$root/file" timeout 60 "$exe" --headless --frames 1 2>"$root/err" || true
grep -q '^solmarch: no log for this run' "$root/err" || { echo "no line on stderr"; cat "$root/err"; exit 1; }
echo "sample run: ok"
