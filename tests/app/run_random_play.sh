#!/usr/bin/env bash
# Plays the sample headless from its title with seeded random keys: EXE DATA
# SEED [FROM [FRAMES]]. FROM "title" (the default) presses random keys from
# the first frame; "dungeon" first plays the shared prelude from the title
# to the first floor and presses random keys from there. The seed makes both
# the key file (Enter and the arrows most often, then Esc, the other menu
# keys, Y and N, and the F-keys but F1, which brings up the stand-in editor
# whose dialogs wait for a person) and the game's own draws, so a failing
# seed plays the same again. The run fails on any sanitizer report, on a hang
# (no end within the time limit), on an exit that is not clean and on an
# error line in the game's log; a failure shows the end of the log and the
# report.
set -euo pipefail
exe="$1"; data="$2"; seed="$3"; from="${4:-title}"; frames="${5:-$([ "$from" = title ] && echo 200 || echo 250)}"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
keys="$root/random_keys_${from}_$seed.txt"
: >"$keys"
# The first floor's run starts in frame 159 of the prelude.
first=2
[ "$from" = title ] || { awk '!/^#/' "$(dirname "$0")/prelude.txt"; } >"$keys"
[ "$from" = title ] || first=159
"${SOLMARCH_PYTHON:-python3}" - "$seed" "$first" "$frames" >>"$keys" <<'PY'
import random, sys
seed, frame, frames = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
draw = random.Random(seed)
weighted = ([("Enter", 30), ("Up", 10), ("Down", 10), ("Left", 8), ("Right", 8), ("Esc", 6),
             ("Space", 3), ("Tab", 2), ("Shift", 2), ("Ctrl", 2), ("Y", 3), ("N", 3), ("Z", 2), ("X", 2),
             ("PageUp", 1), ("PageDown", 1), ("Home", 1), ("End", 1)] +
            [("F%d" % n, 1) for n in range(2, 13)])
names = [name for name, _ in weighted]
weights = [weight for _, weight in weighted]
print("# random keys, seed %d" % seed)
while True:
    frame += draw.randint(1, 8)
    held = draw.randint(1, 3)
    if frame + held >= frames - 2:
        break
    key = draw.choices(names, weights)[0]
    print("%d down %s" % (frame, key))
    print("%d up %s" % (frame + held, key))
    frame += held
PY
status=0
timeout 40 "$exe" --headless --seed "$seed" --input "$keys" --frames "$frames" 2>"$root/err" || status=$?
log=$(find "$root/data" -name '*.log' | head -1)
fail() {
  echo "random play from the $from, seed $seed: $1"
  [ -z "$log" ] || tail -n 40 "$log"
  tail -n 60 "$root/err"
  exit 1
}
[ "$status" -ne 124 ] || fail "no end within 40 s (a hang)"
[ "$status" -eq 0 ] || fail "ended with status $status"
! grep -q -e 'runtime error:' -e 'Sanitizer' "$root/err" || fail "a sanitizer report"
[ -n "$log" ] || fail "no log written"
grep -q "^input: .* events replayed" "$log" || fail "the keys were not replayed"
errors=$(grep -a -i -e 'error' -e 'File not found' "$log" || true)
[ -z "$errors" ] || fail "error lines in the log: $errors"
echo "random play from the $from, seed $seed: $(grep -a -c '' "$log") log lines, clean"
