#!/usr/bin/env bash
# Runs the game headless on the packed sample data with an input file and
# checks that its key and pad-button events reach the frame's input record
# at their frames, that bad lines are logged and skipped, and that a file
# that cannot be read fails the run before it starts.
set -euo pipefail
exe="$1"; data="$2"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cat >"$root/turns.txt" <<'TURNS'
# frame, down or up, key
5 down Right
6 up Right
8 down Button 2   # a pad button
9 up Button 2
9 down Jump
TURNS
# A run that fails says how, with the end of its log: a silent exit under a
# loaded machine (the time limit, a sanitizer's report) is otherwise hard to tell.
run() {
  local status=0
  timeout 300 "$exe" --headless "$@" 2>"$root/err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the run with $* ended with status $status$([ "$status" -eq 124 ] && echo " (time limit)")"
    cat "$root/err"
    find "$root/data" -name '*.log' -exec tail -n 30 {} + 2>/dev/null || true
    exit 1
  fi
}
run --frames 12 --input "$root/turns.txt"
log=$(find "$root/data" -name '*.log' | head -1)
[ -n "$log" ] || { echo "no log file written"; exit 1; }
grep -q 'line 6: unknown key "Jump" (skipped)' "$log" || { echo "the bad line was not logged"; cat "$log"; exit 1; }
got=$(grep '^input: frame' "$log" | tr -d '\r')
want='input: frame 5 down Right arrived
input: frame 6 up Right arrived
input: frame 8 down Button 2 arrived
input: frame 9 up Button 2 arrived'
[ "$got" = "$want" ] || { echo "the events did not arrive as they should:"; echo "$got"; exit 1; }
grep -q '^input: 4 of 4 events replayed' "$log" || { echo "not every event was replayed"; cat "$log"; exit 1; }
# A file that cannot be read is logged and said on stderr; the run ends with 1.
status=0; timeout 300 "$exe" --headless --frames 2 --input "$root/missing.txt" 2>"$root/err" || status=$?
[ "$status" = 1 ] && grep -q "^solmarch: the input file cannot be read \"$root/missing.txt\"" "$root/err" ||
  { echo "a missing input file ended $status"; cat "$root/err"; exit 1; }
grep -q "input: the file \"$root/missing.txt\" could not be read" "$log" || { echo "the missing file was not logged"; exit 1; }
echo "input replay: ok"
