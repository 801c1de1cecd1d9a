#!/usr/bin/env bash
# Plays the packed sample headless with a fixed seed and an input file: the
# shared prelude chooses a new game on the title, pages through the opening
# story and takes the town's way to the dungeon; once the first floor's
# caption has gone, the player walks three cells toward the foe
# the start script puts four cells away, then strikes it until it falls.
# Checks that every event was replayed, that the log holds the damage, defeat
# and experience lines in that order, that the screenshot after the fight is
# drawn (no black frame) and differs from the frame before the input, and
# that the same seed and input write the same log twice.
# The three runs are apart from each other: named as the third argument
# ("before", "first" or "second") one run alone plays and keeps its log and
# screenshot in the folder named fourth, and "check" checks what the three
# left there, so that ctest runs them side by side; without one the three run
# side by side here and are checked.
set -euo pipefail
. "$(dirname "$0")/play_setup.sh" "$@"
# The clock steps 1/30 s a frame while the file replays: the floor's caption
# holds the player for its first three seconds, and a direction counts once
# it is held for a few frames. With seed 1 the foe stands west of the player;
# Enter is the default configuration's attack key, and the foe falls to the
# strikes of the player and its companions; the strikes are spaced so that
# the bats' and the companions' strikes of each turn have played out.
# The run's own events, after the prelude that pages through the opening
# story to the first floor: their frames count from the floor's start and
# are shifted past the prelude.
cat >"$root/own.txt" <<'TURNS'
100 down Left
105 up Left
115 down Left
120 up Left
130 down Left
135 up Left
150 down Enter
153 up Enter
200 down Enter
203 up Enter
250 down Enter
253 up Enter
TURNS
prelude_frames=158
{ cat "$(dirname "$0")/prelude.txt"; awk -v s="$prelude_frames" '{ $1 += s; print }' "$root/own.txt"; } >"$root/turns.txt"
# The foe falls to the third strike; its experience is given by frame 252.
frames=$((258 + prelude_frames))
# One run of a number of frames in its own folders; its log is kept as
# $kept/<name>.log and the picture of its last frame as $kept/<name>/shot.png
# (what an earlier run left there is removed first). Only that frame is
# drawn: a shot frame writes its pixels in a run whose other frames nobody
# sees, which costs the run a tenth of drawing them all. The second run keeps
# its picture too, so that the two logs stay the same.
play() {
  local name="$1" frames="$2"
  local home="$root/$name"
  rm -rf "$kept/$name.log" "$kept/$name"
  mkdir -p "$kept/$name"
  { cat "$root/turns.txt"; echo "$frames shot shot"; } >"$kept/$name/turns.txt"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    timeout 1200 "$exe" --headless --seed 1 --input "$kept/$name/turns.txt" --frames "$frames" 2>"$root/$name.err" ||
    { echo "run $name failed"; cat "$root/$name.err"; exit 1; }
  local log
  log=$(find "$home/data" -name '*.log' | head -1)
  [ -n "$log" ] || { echo "run $name wrote no log"; exit 1; }
  cp "$log" "$kept/$name.log"
}
runs=""
if [ -z "$only" ] || [ "$only" = before ]; then
  play before $((99 + prelude_frames)) &
  runs="$runs $!"
fi
if [ -z "$only" ] || [ "$only" = first ]; then
  play first "$frames" &
  runs="$runs $!"
fi
if [ -z "$only" ] || [ "$only" = second ]; then
  play second "$frames" &
  runs="$runs $!"
fi
status=0
for run in $runs; do wait "$run" || status=1; done
[ "$status" = 0 ] || exit 1
if [ -n "$only" ] && [ "$only" != check ]; then
  echo "sample play ($only): played"
  exit 0
fi
log="$kept/first.log"
# The way to the floor: the title, the story and the town, in that order.
way=$(grep -a -n -e '^title: a new game begins' -e '^story: the opening story is over' -e '^town: the town is shown, items true' \
        -e '^town: to the dungeon' -e '^battle: run started' "$log" | cut -d: -f2- | cut -c1-12 | uniq | tr '\n' '|')
[ "$way" = "title: a new|story: the o|town: the to|town: to the|battle: run |" ] ||
  { echo "the floor was not reached through the title, the story and the town: $way"; cat "$log"; exit 1; }
grep -q '^battle: run started true, active true' "$log" || { echo "the first floor did not run"; cat "$log"; exit 1; }
grep -q '^input: 36 of 36 events replayed' "$log" || { echo "not every event was replayed"; cat "$log"; exit 1; }
grep -q '^battle: .* waits at .*, 4 cells from the player' "$log" || { echo "no foe four cells away"; cat "$log"; exit 1; }
# The fight with the foe as the battle log showed it: damage, then the
# defeat, then the experience (the bats' and the companions' blows elsewhere
# on the floor are left out).
foe=$(sed -n 's/^battle: \(.*\) waits at .*, 4 cells from the player.*/\1/p' "$log" | head -1)
fight=$(grep -a -n -e "^battle log: ${foe}は[0-9]*のダメージを受けた" -e "^battle log: ${foe}は倒れた" \
          -e '^battle log: .*経験値を得た' "$log" || true)
order=$(printf '%s\n' "$fight" | sed -n -e 's/.*ダメージ.*/damage/p' -e 's/.*倒れた.*/defeated/p' -e 's/.*経験値.*/experience/p' | uniq | tr '\n' ' ')
[ "$order" = "damage defeated experience " ] ||
  { echo "the fight's lines are not damage, defeat and experience in order: $order"; cat "$log"; exit 1; }
# The foe's sting poisons whom it strikes: once the enemies have acted, the
# poison's damage of each turn shows with its line.
grep -Eq '^battle log: (旅人|フェルン|ルーク)は毒で[0-9]+のダメージを受けた。' "$log" ||
  { echo "the foe's sting poisoned nobody"; cat "$log"; exit 1; }
# A black frame inflates to nothing but filter bytes (0 to 4) and zeros.
drawn() {
  "$py" - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
sys.exit(0 if any(b > 4 for b in zlib.decompress(idat)) else 1)
PY
}
drawn "$kept/first/shot.png" || { echo "the frame after the fight is black"; exit 1; }
cmp -s "$kept/before/shot.png" "$kept/first/shot.png" && { echo "the fight changed nothing on screen"; exit 1; }
# Times, sizes of the machine and the runs' own folders aside, the two logs
# are the same.
. "$(dirname "$0")/same_logs.sh"
same_logs "$kept/first.log" "$kept/second.log" "$root/diff" ||
  { echo "the same seed and input gave two logs:"; cat "$root/diff"; exit 1; }
echo "sample play: ok"
