#!/usr/bin/env bash
# Runs the game headless on the packed sample data with a start script of
# its own beside the executable (a loose file read in place of the packed
# one), once for each case of a table: what the script does, the line the
# log must hold, the status the run ends with and what standard error says.
# A script error stops the scripts, is said on standard error and ends the
# run with status 3; a script that only asks for what is not there (a
# picture, a floor, a label, an item, a row) is logged at its line and plays
# on to status 0. The cases run side by side.
set -euo pipefail
exe="$1"; data="$2"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
py="${SOLMARCH_PYTHON:-python3}"

# case NAME STATUS "LOGGED" "STDERR" < start script's loop body
# (LOGGED and STDERR are fixed texts the log and standard error must hold;
# an empty STDERR means standard error stays empty). A folder NAME/extra
# may hold further files to put beside the start script.
cases=()
case_() {
  local name="$1"
  mkdir -p "$root/$name/data/script" "$root/$name/home"
  ln -s "$data/game00.pak" "$root/$name/data/game00.pak"
  [ -d "$data/doc" ] && ln -s "$data/doc" "$root/$name/data/doc"
  { echo 'function _start_exist_(label) return label == "top" end'
    echo 'function _start_jump_(label) end'
    echo 'local done = false'
    echo 'function _start_loop_(label)'
    echo '  if done then return nil end'
    echo '  done = true'
    cat
    echo 'end'; } >"$root/$name/data/script/start.scb"
  printf '%s\n%s\n%s\n' "$2" "$3" "$4" >"$root/$name/expected"
  cases+=("$name")
}

case_ runtime 3 "\\script\\start.scb:7: attempt to call global '_textt' (a nil value)" \
  "solmarch: a script error stopped the scripts; the run ends with status 3" <<'LUA'
  _textt("x")
LUA
case_ syntax 3 "error: CallScript: script could not be loaded (its error is above)." \
  "solmarch: script error: script\\LuaScript : loading buffer : SCRIPT SYNTAX ERROR" <<'LUA'
  return "c", "other", "a6"
LUA
printf 'function _other_jump_(l) end\nfunction _other_loop_(l)\n  if x then\n return nil\nend\n' \
  >"$root/syntax/data/script/other.scb"
case_ start 3 "error: ExecScript: script could not be loaded (its error is above)." \
  "solmarch: a script error stopped the scripts; the run ends with status 3" <<'LUA'
  if done then
LUA
case_ missing 3 "error: CallScript: script is not found. script\\nowhere.scb[top]" \
  "solmarch: script error: -- Script call stack" <<'LUA'
  return "c", "nowhere", "top"
LUA
case_ picture 0 '\script\start.scb:7: _layer("a6_forrest", "BG", 255, 0, 0, 0, 0, 1, 1): File not found: bmp\visual\a6_forrest.png, bmp\visual\a6_forrest.jpg' \
  "" <<'LUA'
  _layer("a6_forrest", "BG", 255, 0, 0, 0, 0, 1, 1)
LUA
case_ stand 0 '\script\start.scb:7: _stand("s_kia01", 4, 0.5, 0): File not found: bmp\stand\s_kia01.png, bmp\stand\s_kia01.jpg, bmp\stand\s_kia01l.png, bmp\stand\s_kia01l.jpg' \
  "" <<'LUA'
  _stand("s_kia01", 4, 0.5, 0)
LUA
case_ utf8 0 "the text reads as UTF-8, and scripts are read in the program's code page (CP932)" "" <<'LUA'
  _text("こんにちは、旅人さん。")
LUA
case_ floor 0 '\script\start.scb:8: _BTL_InitFloor: error: floor not found. 99 (0x63): btFloor has no row of that id, nor one of that serial' \
  "" <<'LUA'
  _BTL_Initialize()
  _BTL_InitFloor(99, 0, 0, false)
  print("the run answers " .. tostring(_BTL_Run()) .. " and the script goes on")
LUA
case_ ruby 0 '\script\start.scb:7: _text: the ruby "{旅人" at byte 1 has no closing "}": it is shown as written' "" <<'LUA'
  _text("\123\151\183\144\108")
LUA
case_ colour 0 '\script\start.scb:7: _text: the colour tag "[FFFF0000" at byte 4 has no closing "]": it is shown as written' "" <<'LUA'
  _text("red[FFFF0000")
LUA
case_ label 0 'has no label "nowhere" (_other_exist_ answers false); it is entered there all the same' "" <<'LUA'
  return "c", "other", "nowhere"
LUA
printf 'function _other_exist_(l) return l == "top" end\nfunction _other_jump_(l) end\nfunction _other_loop_(l) return "r" end\n' \
  >"$root/label/data/script/other.scb"
case_ shop 0 'shop: lineup 1 of btShop names the item 33554441 (0x02000009), which btUnit has no row of: it is left out' "" <<'LUA'
  print("camp: the shop opened " .. tostring(_DAT_Camp(2, { 1 })))
LUA
# btShop's lineup 1, loose beside the executable, names an item btUnit lacks.
mkdir -p "$root/shop/data/data"
"$py" - "$root/shop/data/data/btShop.dat" <<'PY'
import struct, sys
record = struct.pack("<5i", 1, 50331649, 33554441, 0, 0)
open(sys.argv[1], "wb").write(b"FLD1" + struct.pack("<3I", 16 + len(record), len(record), 1) + record)
PY
case_ twice 0 'btFloor: 2 rows have the key 1 (0x00000001): a look-up finds the first of them and never the others' "" <<'LUA'
  _BTL_InitFloor(1, 0, 0, false)
LUA
mkdir -p "$root/twice/data/data"
"$py" - "$root/twice/data/data/btFloor.dat" <<'PY'
import struct, sys
rows = b"".join(struct.pack("<3i", 1, level, 0x25000001) + bytes(168 - 12) for level in (1, 2))
open(sys.argv[1], "wb").write(b"FLD1" + struct.pack("<3I", 16 + len(rows), 168, 2) + rows)
PY
case_ fine 0 'LoadFileW: the loose file "' "" <<'LUA'
  print("a script without a fault")
LUA

run() {
  local name="$1" status=0
  XDG_DATA_HOME="$root/$name/home/data" XDG_CONFIG_HOME="$root/$name/home/config" XDG_CACHE_HOME="$root/$name/home/cache" \
    SOLMARCH_DATA_DIR="$root/$name/data" timeout 300 "$exe" --headless --frames 20 \
    >"$root/$name/out" 2>"$root/$name/err" || status=$?
  echo "$status" >"$root/$name/status"
}
for name in "${cases[@]}"; do run "$name" & done
wait
failed=0
for name in "${cases[@]}"; do
  { read -r status; read -r logged; read -r said; } <"$root/$name/expected"
  log=$(find "$root/$name/home/data" -name '*.log' | head -1)
  got=$(cat "$root/$name/status")
  problem=""
  [ "$got" = "$status" ] || problem="ended with status $got, not $status"
  [ -n "$problem" ] || [ -n "$log" ] || problem="wrote no log"
  [ -n "$problem" ] || tr -d '\r' <"$log" | grep -qF -- "$logged" || problem="the log lacks: $logged"
  if [ -z "$problem" ]; then
    if [ -z "$said" ]; then
      [ ! -s "$root/$name/err" ] || problem="standard error is not empty"
    else
      grep -qF -- "$said" "$root/$name/err" || problem="standard error lacks: $said"
    fi
  fi
  if [ -n "$problem" ]; then
    echo "case $name: $problem"
    echo "--- standard error"; cat "$root/$name/err"
    echo "--- log (from the start script)"; [ -n "$log" ] && sed -n '/game and start script/,$p' "$log" | head -40
    failed=1
  fi
done
# The runtime error's call stack ends its last line before the closing mark.
tr -d '\r' <"$(find "$root/runtime/home/data" -name '*.log' | head -1)" | grep -A1 'start.scb(7): done=true label="top"$' |
  grep -qx -- '--' || { echo "case runtime: the call stack's last entry runs into the next line"; failed=1; }
# The run of a world whose floor was never built answers false, says why
# at its line, and the script goes on.
floor_log=$(find "$root/floor/home/data" -name '*.log' | head -1)
grep -qF '\script\start.scb:9: _BTL_Run: error: no floor is built (_BTL_LoadStratum or _BTL_LoadRawStratum built none): the battle does not start' "$floor_log" &&
  grep -q '^the run answers false and the script goes on' "$floor_log" ||
  { echo "case floor: _BTL_Run did not answer false, or said nothing, or the script did not go on"; failed=1; }
[ "$failed" = 0 ] || exit 1
echo "script errors: ${#cases[@]} cases ok"
