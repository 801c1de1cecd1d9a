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
# exist, the thumbnail a picture of the town and not blank, and the slot
# the town's name as the start script (written in UTF-8) gives it; and that
# a second run writes the same log, times and folders aside.
# The two runs are apart from each other: named as the third argument
# ("first" or "second") one run alone plays and keeps its log and save folder
# in the folder named fourth, and "check" checks what they left there, so
# that ctest runs them side by side; without one the two run side by side
# here and are checked.
set -euo pipefail
. "$(dirname "$0")/play_setup.sh" "$@"
# The town's places stand in a column under the title's first item, the way
# to the dungeon at its top: Up, pressed until it stands on the topmost place,
# then Down reaches a place (the camp's menus leave the pointer where their
# cursor was). The first move of the pointer from afar glides longer than
# the next ones. On the title Up, pressed until it stands on "はじめから",
# then Down reaches the other items. A key is held two frames.
keys() { local f=$1 key; shift; for key in "$@"; do echo "$f down $key"; echo "$((f + 2)) up $key"; f=$((f + 8)); done; }
{ awk '!/^#/ && $1 < 130' "$(dirname "$0")/prelude.txt"
  # Over the story the preferences open on their message page (F9).
  keys 45 F9
  # The shop: Buy, the herb, one of it, then Esc out of the lists and the shop.
  keys 134 Up; keys 154 Up Up Up Up Up Up Down Down Enter
  keys 263 Enter; keys 283 Down; keys 295 Enter; keys 313 Enter; keys 343 Esc Esc Esc
  # The camp: its second command, the configuration, and its battle options,
  # whose first row turns the battle skip on; Esc twice back to the commands,
  # whose next one saves, and the save screen opens on slot 1.
  keys 403 Up; keys 423 Up Up Up Up Up Up Down; keys 483 Enter
  keys 506 Down Enter Down Enter Enter Esc Esc Down Enter; keys 594 Enter; keys 614 Esc
  # Over the town the preferences open on their other options (F10), the
  # sound (F8) and the voices (F11).
  keys 626 F10 F8 F11
  # The camp again: its fourth command opens the load screen; Esc closes it.
  keys 656 Up; keys 676 Up Up Up Up Up Up Down; keys 736 Enter
  keys 759 Down Down Down Enter; keys 814 Esc
  # Back to the title ("はい" to its question), where the preferences open on
  # the system page (F7); "つづきから", slot 1 and Yes.
  keys 839 Up; keys 859 Up Up Up Up Up Up Down Down Down Down Down Down Enter; keys 975 Enter
  keys 999 F7; keys 1007 Up; keys 1027 Up Up Up Down Enter
  keys 1092 Enter; keys 1107 Enter
  # The loaded town: back to the title ("はい"); "スタッフロール".
  keys 1137 Up; keys 1157 Up Up Up Up Up Up Down Down Down Down Down Down Enter; keys 1273 Enter
  keys 1305 Up; keys 1325 Up Up Up Down Down Enter; } >"$root/title_play.txt"
# The staff roll runs on the frames it draws: it is over by frame 1670.
frames=1680
# The restart after the first run: the program starts again on that run's
# settings, and over the title F10 opens the preferences on their other
# options, which store the battle options as they read them.
printf '30 down F10\n32 up F10\n' >"$root/restart.txt"
# One run in its own folders; its log is kept as $kept/<name>.log and its
# save folder as $kept/<name>.save (what an earlier run left there is removed
# first). The first run is restarted once it is over; that log is kept as
# $kept/restart.log.
play() {
  local name="$1"; shift
  local home="$root/$name"
  rm -rf "$kept/$name.log" "$kept/$name.save" "$kept/$name.settings"
  [ "$name" != first ] || rm -f "$kept/restart.log"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    timeout 900 "$exe" --headless --seed 1 --input "$root/title_play.txt" --frames "$frames" 2>"$root/$name.err" ||
    { echo "run $name failed"; cat "$root/$name.err"; exit 1; }
  local log
  log=$(find "$home/data" -name '*.log' | head -1)
  [ -n "$log" ] || { echo "run $name wrote no log"; exit 1; }
  cp "$log" "$kept/$name.log"
  cp -r "$(dirname "$log")/save" "$kept/$name.save"
  cp "$home/config/VorleskWorks/solmarch_21_pc/main" "$kept/$name.settings"
  [ "$name" = first ] || return 0
  rm -f "$log"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    timeout 300 "$exe" --headless --seed 1 --input "$root/restart.txt" --frames 40 2>"$root/restart.err" ||
    { echo "the restart failed"; cat "$root/restart.err"; exit 1; }
  [ -f "$log" ] || { echo "the restart wrote no log"; exit 1; }
  cp "$log" "$kept/restart.log"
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
grep -q '^input: 222 of 222 events replayed' "$log" || { echo "not every event was replayed"; cat "$log"; exit 1; }
# The lines in order: the choice, the purchase, the save, the load, the town
# after the load, the roll's end.
before=$(sed -n '/^save: slot 1 saved/q; /^town: money /p' "$log" | tail -1)
after=$(sed -n '/^load: slot 1 loaded/,$p' "$log" | grep -m1 '^town: money ' || true)
[ -n "$before" ] && [ "$before" = "$after" ] ||
  { echo "the loaded town's money and belongings ($after) are not those before the save ($before)"; cat "$log"; exit 1; }
order=$(grep -a -e '^story: answered Result 0' -e '^town: bought for [0-9]*' -e '^save: slot 1 saved' -e '^load: slot 1 loaded' \
          -e "^$before\$" -e '^title: the staff roll is over' "$log" | sed 's/^\([a-z]*: [a-z]*\).*/\1/' | uniq | tr '\n' '|')
[ "$order" = "story: answered|town: bought|town: money|save: slot|town: money|load: slot|town: money|title: the|" ] ||
  { echo "the lines are not in order: $order"; cat "$log"; exit 1; }
grep -q '^title: the staff roll is over' "$log" || { echo "the staff roll did not end"; cat "$log"; exit 1; }
# A load brings back the companions and the script's variables (the town's
# visits) with the money and the belongings: the loaded town's line is the
# one before the save, after the way back to the title had let the party go.
before=$(sed -n '/^save: slot 1 saved/q; /^town: companions /p' "$log" | tail -1 | tr -d '\r')
after=$(sed -n '/^load: slot 1 loaded/,$p' "$log" | grep -m1 '^town: companions ' | tr -d '\r' || true)
case "$before" in "town: companions none"* | *"visits 0") before="" ;; esac
[ -n "$before" ] && [ "$before" = "$after" ] ||
  { echo "the loaded town's companions and visits ($after) are not those before the save ($before)"; cat "$log"; exit 1; }
# The camp's load command ("Result" 2) opens the load screen over the town:
# the first screen opened after it is the load screen. (At a pipe's end grep
# reads to the end: -q would leave at the first match and fail the writer on
# the closed pipe.)
awk '/^camp: the camp closed, Result 2/ { after = 1 } after && /^town: the .* screen opened/ { print; exit }' "$log" |
  grep '^town: the load screen opened true' >/dev/null ||
  { echo "the camp's load command did not open the load screen"; cat "$log"; exit 1; }
# The preferences open over the story (F9), the town (F10, F8, F11) and the
# title (F7); the battle skip turned on in the camp is what the options page
# over the town stores, and after a restart the page reads it back.
prefs=$(grep -a -e '^preferences: ' -e '^camp: the battle option ' -e '^town: back to the title' "$log" | tr -d '\r' | tr '\n' '|')
stored='preferences: the battle options stored: skip 1, unit text 1, surprise 1, sort 2'
# The town is the title screen's mode 1, the title its mode 0.
over() { echo "preferences: page $1 opened over \"$2\"${3:+ in mode $3}"; }
expected=$( { over 41013 Script; echo 'camp: the battle option "BtlSkipEnable" is now 1'; over 41014 Title 1
              echo "$stored"; over 41012 Title 1; over 41015 Title 1; echo 'town: back to the title'; over 41011 Title 0
              echo 'town: back to the title'; } | tr '\n' '|')
[ "$prefs" = "$expected" ] || { echo "the preferences did not open where they were asked for: $prefs"; cat "$log"; exit 1; }
grep -q '"BtlSkipEnable" 01000000' "$kept/first.settings" || { echo "the battle skip was not kept"; exit 1; }
[ -f "$kept/restart.log" ] || { echo "the first run was not restarted"; exit 1; }
grep -q '^preferences: page 41014 opened over ' "$kept/restart.log" && tr -d '\r' <"$kept/restart.log" | grep -x "$stored" >/dev/null ||
  { echo "after a restart the battle skip is not read back"; cat "$kept/restart.log"; exit 1; }
# Slot 1's file and its thumbnail, a picture of the thumbnail's size that
# shows the town: not blank (one colour, black in a run that drew nothing),
# most of it lit and of many colours.
[ -s "$kept/first.save/save001.dat" ] || { echo "slot 1 has no file"; ls -la "$kept/first.save"; exit 1; }
[ -s "$kept/first.save/save001.bmp" ] || { echo "slot 1 has no thumbnail"; ls -la "$kept/first.save"; exit 1; }
"$py" - "$kept/first.save/save001.bmp" <<'PY' || { echo "slot 1's thumbnail is no picture of the town"; exit 1; }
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
# The save point's name, written in UTF-8 in the start script, is the text
# the save screen shows: the build packed the script in the program's code
# page, so the slot (one packed block) holds the name in it.
"$(dirname "$exe")/solmarch-tool" zf-unpack "$kept/first.save/save001.dat" "$root/save001.image" ||
  { echo "slot 1 does not unpack"; exit 1; }
"$py" - "$root/save001.image" <<'PY' || { echo "slot 1 does not hold the town's name as the save screen shows it"; exit 1; }
import sys
sys.exit(0 if open(sys.argv[1], "rb").read().find("ソルマーチの町".encode("cp932")) >= 0 else 1)
PY
grep -a 'File not found' "$log" && { echo "the title play reads a file the sample does not ship"; exit 1; }
# Times, sizes of the machine and the runs' own folders aside, the two logs
# are the same.
. "$(dirname "$0")/same_logs.sh"
same_logs "$kept/first.log" "$kept/second.log" "$root/diff" ||
  { echo "the same seed and input gave two logs:"; cat "$root/diff"; exit 1; }
echo "title play: ok"
