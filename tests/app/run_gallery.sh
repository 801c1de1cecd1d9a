#!/usr/bin/env bash
# Runs the effect gallery headless over every effect number, turning a page
# every few frames: the log names every number that builds an effect once, on
# its page, the start script never runs, every sound they play is shipped,
# and Esc closes the program. A bad list is refused on the command line.
# The third argument, a range such as 1-180, shows those numbers alone, so
# that ctest runs ranges side by side; without it the gallery shows 1-715.
set -euo pipefail
exe="$1"; data="$2"; numbers="${3:-1-715}"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A page turn every three frames, enough to go round every page of the
# range's numbers, then Esc.
turns=$(( (${numbers#*-} - ${numbers%-*} + 1 + 7) / 8 ))
{
  for ((p = 1; p <= turns; ++p)); do
    echo "$((3 * p)) down Right"
    echo "$((3 * p + 1)) up Right"
  done
  echo "$((3 * turns + 6)) down Esc"
  echo "$((3 * turns + 7)) up Esc"
} >"$root/keys.txt"
# No check looks at the pages' pixels: the run draws them without writing any.
timeout 800 "$exe" --headless --effect-gallery "$numbers" --input "$root/keys.txt" --frames 400
log=$(find "$root/data" -name '*.log' | head -1)
[ -n "$log" ] || { echo "no log file written"; exit 1; }
grep -q 'start: the sample scenario' "$log" && { echo "the start script ran beside the gallery"; exit 1; }
listed=$(sed -n "s/^effect gallery: \([0-9]*\) of the $(( ${numbers#*-} - ${numbers%-*} + 1 )) numbers listed build an effect.*/\1/p" "$log")
[ -n "$listed" ] || { echo "the gallery did not start"; cat "$log"; exit 1; }
pages=$(( (listed + 7) / 8 ))
shown=$(sed -n 's/^effect gallery: page [0-9]* of [0-9]*: //p' "$log" | tr -d '\r' | tr ',' '\n' | tr -d ' ' | sort -un | wc -l)
[ "$shown" = "$listed" ] || { echo "$shown of $listed numbers were shown"; cat "$log"; exit 1; }
grep -q "^effect gallery: page $pages of $pages: " "$log" || { echo "the last page was not reached"; exit 1; }
grep -q '^effect gallery: closed' "$log" || { echo "Esc did not close the gallery"; exit 1; }
grep -q '^input: .* events replayed' "$log" || { echo "the keys were not replayed"; exit 1; }
grep -q '^input: .* frame 400' "$log" && { echo "the gallery did not close on Esc"; exit 1; }
# Every sound the effects play is one the sample ships.
grep -a 'File not found.*\\sound\\' "$log" && { echo "an effect plays a sound the sample does not ship"; exit 1; }
# A list that is not one is refused with the command line's status.
status=0
"$exe" --headless --effect-gallery 0-3 2>"$root/err" || status=$?
[ "$status" = 2 ] && grep -q 'effect-gallery takes effect numbers' "$root/err" ||
  { echo "a bad list was not refused ($status)"; cat "$root/err"; exit 1; }
echo "the gallery showed $shown numbers on $pages pages"
