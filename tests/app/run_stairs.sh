#!/usr/bin/env bash
# Plays the packed sample headless with a fixed seed and an input file: the
# shared prelude pages through the opening story; once the first floor's
# caption has gone, the player walks three cells east onto the stairs down
# the start script puts there and answers their question with Y. On the way
# the player picks up the herb lying one cell east and steps into the pit
# after it, which opens. Checks those lines, and that the way out hands the
# run back to the start script, which releases the first floor and runs the
# second. There the stairs back to the town stand beside the player (east
# with seed 1): once that floor's caption has gone the player steps onto
# them and answers Y, and the town comes back with its line.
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
300 down Right
305 up Right
340 down Y
345 up Y
445 down Right
450 up Right
480 down Y
485 up Y
TURNS
prelude_frames=158
{ cat "$(dirname "$0")/prelude.txt"; awk -v s="$prelude_frames" '{ $1 += s; print }' "$root/own.txt"; } >"$root/turns.txt"
status=0
timeout 600 "$exe" --headless --seed 1 --input "$root/turns.txt" --frames $((490 + prelude_frames)) 2>"$root/err" || status=$?
log=$(find "$root/data" -name '*.log' | head -1)
[ "$status" = 0 ] && [ -n "$log" ] || { echo "the run ended with status $status"; cat "$root/err"; exit 1; }
for line in '^battle: on the way 薬草 true, 落とし穴 true' '^battle log: 薬草を拾った。' \
            '^battle log: 落とし穴を踏んだ。' '^battle log: 旅人は1のダメージを受けた。'; do
  grep -q "$line" "$log" || { echo "missing on the way: $line"; cat "$log"; exit 1; }
done
for line in '^battle: the player took the stairs' '^data: then 苔むした洞窟 2階' '^battle: the next floor built true' \
            '^battle: the next floor runs true'; do
  grep -q "$line" "$log" || { echo "missing after the stairs: $line"; cat "$log"; exit 1; }
done
grep -q '^battle: 町への階段 placed beside the player, east' "$log" ||
  { echo "the second floor's stairs are not east of the player"; cat "$log"; exit 1; }
# The second floor's foe, the frost slime, stands near the player. (At a
# pipe's end grep reads to the end: -q would leave at the first match and
# fail the writer on the closed pipe.)
sed -n '/^battle: the player took the stairs/,$p' "$log" | grep '^battle: 氷スライム waits at -\?[0-9]*, -\?[0-9]*, [0-9]* cells from the player' >/dev/null ||
  { echo "the frost slime was not placed near the player"; cat "$log"; exit 1; }
# The second floor's stairs lead back to the town: they are the dungeon's
# exit (its way out 80000003, whose question asks whether to leave for the
# town, not whether to go down), and the party rests there (its HP, MP and
# TP full again, as a new game's), which shows its line again.
sed -n '/^battle: the next floor runs true/,$p' "$log" >"$root/after"
for line in "^battle: the player took the floor's way out 80000003" \
            "^battle: the last floor's stairs lead back to the town" '^town: the party rests, the player at level [1-9]' \
            '^town: money [0-9]*, belongings [0-9]*' \
            '^town: the town is shown, items true'; do
  grep -q "$line" "$root/after" || { echo "missing after the second stairs: $line"; cat "$log"; exit 1; }
done
echo "sample stairs: ok"
