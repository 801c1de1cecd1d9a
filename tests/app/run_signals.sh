#!/usr/bin/env bash
# Ends the game from outside as a user or a script would: SIGTERM quits as the
# menu's quit does (settings kept, the crash marker cleared, status 0), a
# second signal ends at once; the log of the run holds the lines from before
# it existed and a missing picture once; a named display that cannot be opened is said
# on stderr with status 1, and no display at all runs headless.
# The checks fall in three parts, each with runs of its own, so that ctest
# runs them side by side: "quit", "second signal" and "display", named as the
# third argument; without one every part runs in turn.
set -euo pipefail
exe="$1"; data="$2"; only="${3:-}"
part() { [ -z "$only" ] || [ "$only" = "$1" ]; }
root=$(mktemp -d)
game=
cleanup() { [ -n "$game" ] && kill -KILL "$game" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
log="$root/data/VorleskWorks/solmarch_21_pc/solmarch_21.log"
settings="$root/config/VorleskWorks/solmarch_21_pc/main"

# Starts the game with no frame limit and waits for its first frame.
start() {
  "$exe" --headless 2>"$root/err" &
  game=$!
  for _ in $(seq 1200); do
    grep -qs '^Startup: ' "$log" && return 0
    kill -0 "$game" 2>/dev/null || { echo "the game ended before its first frame"; cat "$root/err"; exit 1; }
    sleep 0.1
  done
  echo "no first frame in two minutes"; exit 1
}
finish() { status=0; wait "$game" || status=$?; game=; }

if part quit; then
# A settings file that cannot be read is renamed aside before the log
# exists; its line still reaches this run's log.
mkdir -p "$(dirname "$settings")"
echo "not settings" >"$settings"
start
grep -q 'settings file unusable.*renamed to' "$log" || { echo "the renamed settings file was not logged"; cat "$log"; exit 1; }
grep -q '"SafetyQuit" 01000000' "$settings" || { echo "the run is not marked as in progress"; exit 1; }
kill -TERM "$game"
finish
[ "$status" = 0 ] || { echo "SIGTERM ended with $status"; cat "$root/err"; exit 1; }
grep -q '^Quit: signal 15' "$log" || { echo "the quit was not logged"; cat "$log"; exit 1; }
grep -q '"SafetyQuit" 00000000' "$settings" || { echo "the crash marker was left set"; cat "$settings"; exit 1; }
# A missing picture asked for every frame is logged once.
[ "$(grep -c 'File not found.*balloon\.jpg' "$log")" -le 1 ] || { echo "a missing picture logged every frame"; exit 1; }
fi

if part "second signal"; then
# Two signals at once: the second does not wait for the quit.
# A signal sent while the same one is still pending is merged with it: on a
# busy machine the game may not have run between the two kills, so the
# second goes once the first is taken.
start
kill -TERM "$game"
term_pending() {
  local mask
  for mask in $(awk '/^(ShdPnd|SigPnd):/ { print $2 }' "/proc/$game/status" 2>/dev/null); do
    (( 0x$mask & 0x4000 )) && return 0
  done
  return 1
}
for _ in $(seq 500); do term_pending || break; sleep 0.01; done
kill -TERM "$game"
finish
[ "$status" = 143 ] || { echo "a second SIGTERM ended with $status"; exit 1; }
fi

if part display; then
# A display named but not there: one line and status 1, no hang.
status=0
env -u SOLMARCH_HEADLESS -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:99 timeout -s KILL 60 "$exe" --frames 1 2>"$root/err" || status=$?
[ "$status" = 1 ] && grep -q '^solmarch: the display ":99" cannot be opened' "$root/err" ||
  { echo "an unopenable display ended $status"; cat "$root/err"; exit 1; }
# No display at all: headless, as before.
env -u SOLMARCH_HEADLESS -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL 120 "$exe" --frames 1 2>"$root/err" ||
  { echo "a run without a display failed"; cat "$root/err"; exit 1; }
fi
echo "signals and displays${only:+ ($only)}: ok"
