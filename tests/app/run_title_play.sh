#!/usr/bin/env bash
# Plays the sample from its title headless with a fixed seed and an input
# file: Enter on "はじめから"; the story paged, its first answer (the shared
# prelude); in the town the shop, one purchase (a healing herb), Esc back;
# the camp, its save command, slot 1 on the save screen; the way back to the
# title; "つづきから", slot 1 and Yes; in the loaded town the way back to the
# title again; "スタッフロール" to its end. Checks that the log holds, in
# order, the choice's "Result", the purchase, the save's slot line, the
# load's, a town line whose money and belongings equal those the town logged
# before the save, and the roll's end; that slot 1's file and its thumbnail
# exist, the thumbnail a picture of the town and not blank; and that a
# second run writes the same log, times and folders aside.
# The two runs are apart from each other: named as the third argument
# ("first" or "second") one run alone plays and keeps its log and save folder
# in the folder named fourth, and "check" checks what they left there, so
# that ctest runs them side by side; without one the two run side by side
# here and are checked.
set -euo pipefail
. "$(dirname "$0")/play_setup.sh" "$@"
# The town's places stand in a column, the way to the dungeon below it: Up,
# pressed until it stands on the topmost place (the camp), then Down reaches
# a place (the camp's menus leave the pointer where their cursor was). The
# first move of the pointer from afar glides longer than the next ones. On
# the title Up, pressed until it stands on "はじめから", then Down reaches the
# other items. A key is held two frames.
keys() { local f=$1 key; shift; for key in "$@"; do echo "$f down $key"; echo "$((f + 2)) up $key"; f=$((f + 8)); done; }
{ awk '!/^#/ && $1 < 130' "$(dirname "$0")/prelude.txt"
  # The shop: Buy, the herb, one of it, then Esc out of the lists and the shop.
  keys 134 Up; keys 154 Up Up Up Up Up Up Down Enter
  keys 255 Enter; keys 275 Down; keys 287 Enter; keys 305 Enter; keys 335 Esc Esc Esc
  # The camp: its third command saves, and the save screen opens on slot 1.
  keys 395 Up; keys 415 Up Up Up Up Up Up; keys 467 Enter
  keys 490 Down Down Enter; keys 530 Enter; keys 550 Esc
  # Back to the title; "つづきから", slot 1 and Yes.
  keys 570 Up; keys 590 Up Up Up Up Up Up Down Down Down Down Down Enter
  keys 710 Up; keys 730 Up Up Up Down Enter
  keys 795 Enter; keys 810 Enter
  # The loaded town: back to the title; "スタッフロール".
  keys 840 Up; keys 860 Up Up Up Up Up Up Down Down Down Down Down Enter
  keys 980 Up; keys 1000 Up Up Up Down Down Enter; } >"$root/title_play.txt"
frames=1400
# One run in its own folders; its log is kept as $kept/<name>.log and its
# save folder as $kept/<name>.save (what an earlier run left there is removed
# first).
play() {
  local name="$1"; shift
  local home="$root/$name"
  rm -rf "$kept/$name.log" "$kept/$name.save"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    timeout 900 "$exe" --headless --seed 1 --input "$root/title_play.txt" --frames "$frames" 2>"$root/$name.err" ||
    { echo "run $name failed"; cat "$root/$name.err"; exit 1; }
  local log
  log=$(find "$home/data" -name '*.log' | head -1)
  [ -n "$log" ] || { echo "run $name wrote no log"; exit 1; }
  cp "$log" "$kept/$name.log"
  cp -r "$(dirname "$log")/save" "$kept/$name.save"
}
runs=""
for name in first second; do
  if [ -z "$only" ] || [ "$only" = "$name" ]; then
    play "$name" &
    runs="$runs $!"
  fi
done
status=0
for run in $runs; do wait "$run" || status=1; done
[ "$status" = 0 ] || exit 1
if [ -n "$only" ] && [ "$only" != check ]; then
  echo "title play ($only): played"
  exit 0
fi
log="$kept/first.log"
grep -q '^input: 160 of 160 events replayed' "$log" || { echo "not every event was replayed"; cat "$log"; exit 1; }
# The lines in order: the choice, the purchase, the save, the load, the town
# after the load, the roll's end.
before=$(sed -n '/^save: slot 1 saved/q; /^town: money /p' "$log" | tail -1)
after=$(sed -n '/^load: slot 1 loaded/,$p' "$log" | grep -m1 '^town: money ' || true)
[ -n "$before" ] && [ "$before" = "$after" ] ||
  { echo "the loaded town's money and belongings ($after) are not those before the save ($before)"; cat "$log"; exit 1; }
order=$(grep -a -e '^story: answered Result 0' -e '^town: bought for [0-9]*' -e '^save: slot 1 saved' -e '^load: slot 1 loaded' \
          -e "^$before\$" -e '^title: the staff roll is over' "$log" | sed 's/^\([a-z]*: [a-z]*\).*/\1/' | uniq | tr '\n' '|')
[ "$order" = "story: answered|town: bought|town: money|save: slot|load: slot|town: money|title: the|" ] ||
  { echo "the lines are not in order: $order"; cat "$log"; exit 1; }
grep -q '^title: the staff roll is over' "$log" || { echo "the staff roll did not end"; cat "$log"; exit 1; }
# Slot 1's file and its thumbnail, a picture of the thumbnail's size that
# shows the town: not blank (one colour, black in a run that drew nothing),
# most of it lit and of many colours.
[ -s "$kept/first.save/save001.dat" ] || { echo "slot 1 has no file"; ls -la "$kept/first.save"; exit 1; }
[ -s "$kept/first.save/save001.bmp" ] || { echo "slot 1 has no thumbnail"; ls -la "$kept/first.save"; exit 1; }
python3 - "$kept/first.save/save001.bmp" <<'PY' || { echo "slot 1's thumbnail is no picture of the town"; exit 1; }
import struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack("<I", data[10:14])
width, height = struct.unpack("<ii", data[18:26])
bits, = struct.unpack("<H", data[28:30])
if data[:2] != b"BM" or (width, abs(height)) != (256, 144) or bits not in (24, 32):
    print("no BMP of 256 x 144 at 24 or 32 bits: %r %dx%d, %d bits" % (data[:2], width, height, bits))
    sys.exit(1)
size, stride = bits // 8, (width * bits // 8 + 3) & ~3
pixels = [data[offset + y * stride + x * size:offset + y * stride + x * size + 3]
          for y in range(abs(height)) for x in range(width)]
lit = sum(1 for p in pixels if max(p) >= 16)
colours = len(set(pixels))
if lit < len(pixels) // 2 or colours < 16:
    print("blank: %d of %d pixels lit, %d colours" % (lit, len(pixels), colours))
    sys.exit(1)
PY
grep -a 'File not found' "$log" && { echo "the title play reads a file the sample does not ship"; exit 1; }
# Times, sizes of the machine and the runs' own folders aside, the two logs
# are the same.
. "$(dirname "$0")/same_logs.sh"
same_logs "$kept/first.log" "$kept/second.log" "$root/diff" ||
  { echo "the same seed and input gave two logs:"; cat "$root/diff"; exit 1; }
echo "title play: ok"
