#!/usr/bin/env bash
# Plays the packed sample headless with a fixed seed and an input file: the
# shared prelude pages through the opening story; once the first floor's
# caption has gone, the player walks three cells east onto the stairs down
# the start script puts there and answers their question with Y. Checks
# that the way out hands the run back to the start script, which releases the
# first floor and runs the second.
set -euo pipefail
exe="$1"; data="$2"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Frames count from the floor's start and are shifted past the prelude, as
# in the sample play; Right is held for a few frames a step.
cat >"$root/own.txt" <<'TURNS'
100 down Right
105 up Right
125 down Right
130 up Right
150 down Right
155 up Right
185 down Y
190 up Y
TURNS
prelude_frames=209
{ cat "$(dirname "$0")/prelude.txt"; awk -v s="$prelude_frames" '{ $1 += s; print }' "$root/own.txt"; } >"$root/turns.txt"
status=0
timeout 600 "$exe" --headless --seed 1 --input "$root/turns.txt" --frames $((260 + prelude_frames)) 2>"$root/err" || status=$?
log=$(find "$root/data" -name '*.log' | head -1)
[ "$status" = 0 ] && [ -n "$log" ] || { echo "the run ended with status $status"; cat "$root/err"; exit 1; }
for line in '^battle: the player took the stairs' '^data: then Mossy Cave 2F' '^battle: the next floor built true' \
            '^battle: the next floor runs true'; do
  grep -q "$line" "$log" || { echo "missing after the stairs: $line"; cat "$log"; exit 1; }
done
echo "sample stairs: ok"
