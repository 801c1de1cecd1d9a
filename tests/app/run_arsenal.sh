#!/usr/bin/env bash
# Plays the packed sample headless with a fixed seed: the shared prelude
# pages through the opening story to the first floor, then one part of
# arsenal.txt uses two of the player's skills or two of the party's items from
# the command menu on the slime in front (or on the player), or takes the
# stairs down to meet the second floor's frost slime, keeping the pictures
# its "shot" lines name. Checks that every event was replayed, every
# picture kept and no file missed.
# Named as the third argument, one part plays and leaves its pictures in the
# folder named fourth; "sheet" lays every part's pictures on a contact sheet
# (contact/arsenal.png in the build folder) and compares each with its
# reviewed row in golden/arsenal.tsv (SOLMARCH_UPDATE_GOLDEN=1 rewrites the
# rows instead).
set -euo pipefail
exe="$1"; data="$2"; part="$3"; kept="$4"
here="$(dirname "$0")"
py="${SOLMARCH_PYTHON:-python3}"
parts=$(awk '/^# part /{print $3}' "$here/arsenal.txt")
mkdir -p "$kept"
if [ "$part" = sheet ]; then
  shots=()
  for p in $parts; do
    for name in $(awk -v p="$p" '/^# part /{on=($3==p); next} on && $2=="shot"{print $3}' "$here/arsenal.txt"); do
      shots+=("$kept/$name.png")
    done
  done
  mkdir -p "$data/contact"
  update=()
  [ "${SOLMARCH_UPDATE_GOLDEN:-}" = 1 ] && update=(--update)
  "$py" "$here/shot_sheet.py" --sheet "$data/contact/arsenal.png" --expect "$here/golden/arsenal.tsv" "${update[@]}" \
    "${shots[@]}" || { echo "the arsenal's pictures differ from their reviewed rows"; exit 1; }
  exit 0
fi
# Not through a pipe: grep -q leaves at the first match, and the shell's
# echo, writing a line at a time, then fails on the closed pipe.
grep -qx "$part" <<<"$parts" || { echo "no part \"$part\" in arsenal.txt"; exit 1; }
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
prelude_frames=158
awk -v p="$part" '/^# part /{on=($3==p); next} on && NF' "$here/arsenal.txt" >"$root/own.txt"
{ cat "$here/prelude.txt"; awk -v s="$prelude_frames" '{ $1 += s; print }' "$root/own.txt"; } >"$root/$part.txt"
last=$(awk '$2=="shot"{f=$1} END{print f}' "$root/own.txt")
names=$(awk '$2=="shot"{print $3}' "$root/own.txt")
for name in $names; do rm -f "$kept/$name.png"; done
timeout 240 "$exe" --headless --seed 1 --frames $((last + prelude_frames + 2)) --input "$root/$part.txt"
log=$(find "$root/data" -name '*.log' | head -1)
[ -n "$log" ] || { echo "no log file written"; exit 1; }
events=$(grep -cE '^[0-9]+ (down|up) ' "$root/$part.txt")
grep -q "^input: $events of $events events replayed" "$log" || { echo "the part's keys were not replayed"; cat "$log"; exit 1; }
for name in $names; do
  grep -q "^input: frame [0-9]*: shot \"$name\" kept" "$log" || { echo "the picture $name was not kept"; cat "$log"; exit 1; }
  cp "$root/$name.png" "$kept/$name.png"
done
grep -a 'File not found' "$log" && { echo "the part reads a file the sample does not ship"; exit 1; }
echo "arsenal $part: played"
