#!/usr/bin/env bash
# Runs the game headless on the packed sample data and checks that the opening
# story shows its first page, that start-up wrote its log and ran the start
# script from the archive (the story paged through with the shared prelude
# input, its message box dismissed, its backlog opened and closed, its choice
# answered, then its battle on a furnished first floor; once more with the
# choice's other answer, whose detour ends on a map link picked by the keys,
# waiting there for the player), that a page read in an earlier run shows in
# the read colour, then that the command-line
# screenshot and an unusable write folder are reported, and that failures of
# the command line and of the start end with a status that says so.
# The checks fall in twenty-one parts, each with runs of its own, so that ctest
# runs them side by side: "story", "title", "roll" (the staff roll), "buttons", "backlog", "battle",
# "hunters", "scatter", "drop", "detour", "town", "camp", "command line",
# "write folder" (a screenshot or a write folder that cannot be written),
# "start", "home" (a run without HOME),
# "disguise" (F1's black screen), "exclamation" (an enemy met in a
# corridor), "wake" (a sleeping mole woken), "title quit" (the title's
# 終了 in a scripted run) and "new game" (a purchase,
# then a second new game from the title), named as the third
# argument; without one every part runs in turn. The game opens on its
# title, whose new-game item the prelude's first keys choose. In "hunters"
# three bats come for the waiting party and knock it back with their blows,
# a companion mends the hurt and a thief steals from the party, while the
# player regenerates at each turn's end, and after eight turns the floor warns;
# the run's battle log and the sample's texts are read for English where
# Japanese is expected.
set -euo pipefail
exe="$1"; data="$2"; only="${3:-}"
part() { [ -z "$only" ] || [ "$only" = "$1" ]; }
# Every run is allowed four minutes: on a busy machine a run of one frame
# alone can take more than one. KEEP_ROOT names a folder to keep the runs'
# files in for a look afterwards.
root=${KEEP_ROOT:-$(mktemp -d)}; [ -n "${KEEP_ROOT:-}" ] || trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
prelude="$(dirname "$0")/prelude.txt"
# The checks' interpreter: the one the tests name, else python3 on the path.
py="${SOLMARCH_PYTHON:-python3}"
log="$root/data/VorleskWorks/solmarch_21_pc/solmarch_21.log"
settings="$root/config/VorleskWorks/solmarch_21_pc/main"
if part story; then
# The opening story's first page, its text shown (the title's keys are the
# prelude's, which presses nothing more before frame 30): the window, the
# name on its plate, the face and the text are on screen in frame 25, kept as
# story.png beside the input. Velinda's Live2D stand on the first page: she
# smiles (seen in the gallery), talks by herself after a second without
# input, her lips move with her "Vl" line, and the keys that page on later
# (after the second page's message) have her eyes follow the pointer.
cat >"$root/story.txt" <<'VELINDA'
2 down Down
3 up Down
4 down Enter
5 up Enter
25 shot story
70 down Enter
72 up Enter
100 down Enter
102 up Enter
VELINDA
timeout 240 "$exe" --headless --frames 105 --input "$root/story.txt"
log=$(find "$root/data" -name '*.log' | head -1)
[ -n "$log" ] || { echo "no log file written"; exit 1; }
grep -q '^story: page 1 shown' "$log" || { echo "the story did not begin"; cat "$log"; exit 1; }
grep -q '^input: frame 25: shot "story" kept' "$log" || { echo "the story's page was not kept"; cat "$log"; exit 1; }
"$py" "$(dirname "$0")/story_pixels.py" "$root/story.png" || { echo "the story's page is not on screen"; exit 1; }
# Behind the window the story's stage: its background picture (layers drawn
# by the scene draw pass), the window over its lower part.
"$py" "$(dirname "$0")/stage_pixels.py" "$root/story.png" || { echo "the story's stage is not on screen"; exit 1; }
grep -q '^story: Velinda smiles, seen true' "$log" || { echo "Velinda's smile was not seen"; cat "$log"; exit 1; }
grep -q '^Live2D: "s_velinda01" talks by itself (motion "Nod")' "$log" || { echo "Velinda did not talk by herself"; cat "$log"; exit 1; }
grep -q '^Live2D: "s_velinda01" moves its lips with "Vl_' "$log" || { echo "Velinda's lips did not move"; cat "$log"; exit 1; }
grep -q '^Live2D: "s_velinda01" looks at the cursor' "$log" || { echo "Velinda's eyes did not follow the pointer"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the story reads a file the sample does not ship"; exit 1; }
fi
if part title; then
# The game opens on its title: the background and the four items, which have
# slid in by the fortieth frame (an input file that presses nothing in time
# puts the run on the replay's clock, 1/30 s a frame), so the title waits.
# Only the last frame is drawn, kept as title.png beside the input.
printf '40 shot title\n1000 down Left\n' >"$root/none.txt"
timeout 240 "$exe" --headless --frames 40 --input "$root/none.txt"
grep -q '^title: the title is shown, items true' "$log" || { echo "the title was not shown"; cat "$log"; exit 1; }
grep -q '^story: page 1 shown' "$log" && { echo "the story began without a choice on the title"; exit 1; }
"$py" "$(dirname "$0")/title_pixels.py" "$root/title.png" || { echo "the title is not on screen"; exit 1; }
# The prelude's first keys choose the new-game item, which begins the story.
timeout 240 "$exe" --headless --frames 30 --input "$prelude"
grep -q '^title: item 1 chosen' "$log" && grep -q '^title: a new game begins' "$log" &&
  grep -q '^story: page 1 shown' "$log" || { echo "the new-game item did not begin the story"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the title reads a file the sample does not ship"; exit 1; }
fi
if part "title quit"; then
# 終了 asks first; nobody sits at a scripted run, so the scripted answerer
# answers the question, and the run ends long before its last frame.
keys() { local f=$1 key; shift; for key in "$@"; do echo "$f down $key"; echo "$((f + 1)) up $key"; f=$((f + 3)); done; }
keys 2 Down Down Down Down Enter >"$root/quit.txt"
timeout 120 "$exe" --headless --frames 100000 --input "$root/quit.txt" ||
  { echo "the title's 終了 did not end the run"; cat "$log"; exit 1; }
grep -q '^title: item 4 chosen' "$log" && grep -q '^quit: the scripted answerer answered the quit question yes' "$log" ||
  { echo "the quit question was not answered by the scripted answerer"; cat "$log"; exit 1; }
fi
if part roll; then
# The third item plays the staff roll (the first roll cannot be skipped);
# once it has scrolled out and the screen has faded, the title comes again.
# One run serves both checks: the roll's beginning and its end.
cat >"$root/roll.txt" <<'ROLL'
2 down Down
3 up Down
5 down Down
6 up Down
8 down Down
9 up Down
11 down Enter
12 up Enter
ROLL
# The roll runs on the frames it draws: it is over and the title back by
# frame 325.
timeout 240 "$exe" --headless --frames 330 --input "$root/roll.txt"
grep -q '^title: item 3 chosen' "$log" && grep -q '^title: the staff roll begins true' "$log" ||
  { echo "the staff roll did not begin"; cat "$log"; exit 1; }
grep -q '^title: the staff roll is over' "$log" && [ "$(grep -c '^title: the title is shown, items true' "$log")" = 2 ] ||
  { echo "the staff roll did not end on the title"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the staff roll reads a file the sample does not ship"; exit 1; }
fi
if part buttons; then
# The bar of eight buttons under the lower window (skip, auto, backlog, system
# menu, save, quick save, load, quick load), sliding in with "MsgBtnAutoHide".
# Past the title, on the first page, Right takes the pointer from where the
# title's cursor left it, gliding, to the nearest button; each Right after it
# moves one button on, and Enter presses the button under the pointer.
[ -z "$only" ] || timeout 240 "$exe" --headless --frames 1
cp "$settings" "$root/main.saved"
awk '/^end / { print "value 4 \"MsgBtnAutoHide\" 01000000"; print "end " $2 + 1; next } { print }' "$settings" >"$root/main.new"
cp "$root/main.new" "$settings"
# Writes the prelude's title keys, then `rights` Rights and Enter, to
# $root/buttons.txt; prints the last frame the run needs.
buttons() {
  local rights=$1 frame=30 i
  { awk '!/^#/ && $1 < 10' "$prelude"
    for ((i = 0; i < rights; i++)); do
      echo "$frame down Right"; echo "$((frame + 1)) up Right"
      # The first glide, from the title's item, is the long one.
      [ "$i" = 0 ] && frame=$((frame + 20)) || frame=$((frame + 8))
    done
    echo "$frame down Enter"; echo "$((frame + 1)) up Enter"; } >"$root/buttons.txt"
  echo $((frame + 40))
}
# The third Right stands on auto: the page-end mark turns to its auto mode.
timeout 240 "$exe" --headless --frames "$(buttons 3)" --input "$root/buttons.txt"
grep -q '^message: the page-end mark shows auto mode' "$log" ||
  { echo "the auto button did not turn auto mode on"; cat "$log"; exit 1; }
# Four buttons on, quick save writes the quick slot without a question, with
# the scene's thumbnail.
rm -f "$(dirname "$log")/save/save001.dat" "$(dirname "$log")/save/save001.bmp"
timeout 240 "$exe" --headless --frames "$(buttons 7)" --input "$root/buttons.txt"
[ -s "$(dirname "$log")/save/save001.dat" ] || { echo "the quick save button wrote no save"; cat "$log"; exit 1; }
[ -s "$(dirname "$log")/save/save001.bmp" ] || { echo "the quick save has no thumbnail"; exit 1; }
grep -a 'File not found' "$log" && { echo "the button bar reads a file the sample does not ship"; exit 1; }
cp "$root/main.saved" "$settings"
fi
if part backlog; then
# On the third page the prelude's Up opens the backlog over the scene: the
# first three pages and the message box of the second, a row each, with the
# speakers' name plates, the voice marks and the newest row highlighted.
timeout 240 "$exe" --headless --frames 79 --input "$prelude" --screenshot "$root/backlog.png"
"$py" "$(dirname "$0")/backlog_pixels.py" "$root/backlog.png" || { echo "the backlog is not on screen"; exit 1; }
grep -a 'File not found' "$log" && { echo "the backlog reads a file the sample does not ship"; exit 1; }
fi
if part battle; then
# The prelude pages through the story to the first floor; then enough frames
# for its run to start on screen and its units' footers to show. From about
# the twentieth frame of the run on the battle's screen is drawn by the
# software rasteriser, whose first frames compile their shaders: on a loaded
# machine this run takes longer than the others. The picture is the last
# frame's, kept by a shot line: the frames before it draw no pixel (a
# screenshot of the command line would have every frame drawn).
{ cat "$prelude"; echo "219 shot battle"; } >"$root/battle.txt"
timeout 240 "$exe" --headless --frames 219 --input "$root/battle.txt"
grep -q '^input: frame 219: shot "battle" kept' "$log" || { echo "the battle's last frame was not kept"; cat "$log"; exit 1; }
# The guide's question is answered with its first answer: its place and its value.
grep -q '^story: answered Result 0 Code 0' "$log" || { echo "the story's choice was not answered"; cat "$log"; exit 1; }
grep -q '^story: the opening story is over' "$log" || { echo "the story did not end"; cat "$log"; exit 1; }
grep -q '^input: 24 of 24 events replayed' "$log" || { echo "the prelude was not replayed"; cat "$log"; exit 1; }
# The way to the dungeon: the title's new game, the story, the party made,
# the town shown with its money and belongings, and its way to the dungeon,
# in that order.
way=$(grep -a -e '^title: a new game begins' -e '^story: the opening story is over' -e '^start: the sample scenario' \
        -e '^town: money 1000, belongings 5' -e '^town: the town is shown, items true' -e '^town: place 6 chosen' \
        -e '^town: to the dungeon' -e '^data: entering 苔むした洞窟 1階' -e '^battle: run started' "$log" | cut -c1-14 | tr '\n' '|')
[ "$way" = "title: a new g|story: the ope|start: the sam|town: money 10|town: the town|town: place 6 |town: to the d|data: entering|battle: run st|" ] ||
  { echo "the dungeon was not reached through the title, the story and the town: $way"; cat "$log"; exit 1; }
[ -n "$log" ] || { echo "no log file written"; exit 1; }
grep -q '^LogPath:' "$log" || { echo "log header missing"; cat "$log"; exit 1; }
grep -q 'start: the sample scenario' "$log" || { echo "start script did not run"; cat "$log"; exit 1; }
grep -q 'master data: belongings capacity 20, item level limit 50 (btConfig); 18 units (btUnit)' "$log" ||
  { echo "the sample tables were not read"; cat "$log"; exit 1; }
grep -q 'data: entering 苔むした洞窟 1階' "$log" && grep -q 'data: 旅人 wears ショートソード+2' "$log" &&
  grep -q '^data: the belongings gain 1 x 石灰玉' "$log" && grep -q '^data: the belongings gain 1 x 復活のお守り' "$log" &&
  grep -q '^data: the belongings gain 2 x 火炎瓶' "$log" ||
  { echo "the start script did not set up the party"; cat "$log"; exit 1; }
grep -q 'battle: floor built true' "$log" && grep -q 'battle: run started true, active true' "$log" ||
  { echo "the start script did not run a battle"; cat "$log"; exit 1; }
# As the floor opens a kotodama rises over the player, its picture shipped.
grep -q '^battle: a kotodama rises over the player' "$log" || { echo "no kotodama rose"; cat "$log"; exit 1; }
# The operation guide's texts name the default keys.
grep -q '^keys: attack with Enter, stay with Ctrl / スペース + Enter, move right with →' "$log" ||
  { echo "the start script did not name the keys"; cat "$log"; exit 1; }
# Every row of the table of controls names its control and its keys ("-" is
# a cell with nothing in it); the pad column names a button wherever the
# default bindings give one (the quick uses have none).
[ "$(grep -c '^keys: .*: .* | ' "$log")" = 10 ] || { echo "the table of controls has not ten rows"; cat "$log"; exit 1; }
grep -E '^keys: (-|nil): |^keys: .*: (-|nil) \| ' "$log" &&
  { echo "a row of the table of controls names no key"; exit 1; }
grep '^keys: ' "$log" | grep -v '^keys: クイック使用: ' | grep -E ' \| (-|nil)[[:space:]]*$' &&
  { echo "a row of the table of controls names no pad button"; exit 1; }
# The floor is furnished before the run: the player, the enemies, traps and
# items of the floor row and the drop tables, and two units asked for by id.
grep -q '^battle: 旅人 placed true' "$log" &&
  grep -q "^battle: the floor's enemies placed true, traps true, items true" "$log" &&
  grep -q '^battle: placed by name: コウモリ true, 落とし穴 true' "$log" &&
  grep -q '^battle: 下り階段 placed true' "$log" ||
  { echo "the start script did not furnish the floor"; cat "$log"; exit 1; }
grep -E 'File not found.*\\bt(Floor|Unit|Grow|Image|Dropped[a-z]*|Actor|Puppet)\.dat' "$log" && { echo "a table of the floor is missing"; exit 1; }
# The figures of the floor's units and items are sprite files the sample makes.
grep -Ei 'File not found.*sprite\\' "$log" && { echo "a figure's sprite file is missing"; exit 1; }
# The first companion is an articulated figure the sample makes.
grep -a 'articulated::' "$log" && { echo "the companion's articulated figure did not load"; exit 1; }
# The battle's last frame shows the player's HP footer under their feet (the
# camera looks at the player; the floor's enemies may all be out of sight).
"$py" "$(dirname "$0")/footer_pixels.py" "$root/battle.png" || { echo "the units show no footers"; exit 1; }
# The first floor waits for the player: nobody took its stairs, so the
# script has not gone on to the next floor.
grep -q 'battle: the player took the stairs\|data: then 苔むした洞窟 2階' "$log" &&
  { echo "the run left the first floor by itself"; cat "$log"; exit 1; }
# The sample ships every file its run reads.
grep -a 'File not found' "$log" && { echo "the run reads a file the sample does not ship"; exit 1; }
grep -q 'mismatch config id' "$log" && { echo "btConfig checkers failed"; cat "$log"; exit 1; }
# The devices start in order, and the start-up time is logged once.
order=$(grep -n -e '^\[DirectSound\]' -e '^\[Direct3D\]' -e '^\[DirectInput\]' "$log" | cut -d: -f2 | tr -d '\r' | tr '\n' ' ')
[ "$order" = "[DirectSound] [Direct3D] [DirectInput] " ] || { echo "devices out of order: $order"; exit 1; }
[ "$(grep -c '^Startup: [0-9]* ms to the first frame' "$log")" = 1 ] || { echo "no start-up time"; cat "$log"; exit 1; }
# A clean end clears the crash marker.
grep -q '"SafetyQuit" 00000000' "$settings" || { echo "crash marker left set"; cat "$settings"; exit 1; }
fi
if part hunters; then
# The hunting bats: three stand north or south of the player, off the foe's
# side and the way east. The player stays (Space held, Enter) turn after
# turn with a fixed seed (10, whose companions hurt one bat below two thirds
# within these turns, and whose bats knock the party back: a bat strikes
# with its knocking tail one blow in five); the bats notice the party, come
# and strike it, and the companions strike back, so the log holds an enemy's
# blow on the party and a companion's on a bat (the player strikes nobody).
awk '!/^#/' "$prelude" >"$root/hunters.txt"
for turn in $(seq 0 12); do
  f=$((258 + 25 * turn))
  printf '%d down Space\n%d down Enter\n%d up Enter\n%d up Space\n' "$f" $((f + 1)) $((f + 4)) $((f + 5)) >>"$root/hunters.txt"
done
# Thirteen turns: the bats have called their reinforcements by the fourth
# and knocked the party back twice by the seventh.
timeout 600 "$exe" --headless --seed 10 --frames 566 --input "$root/hunters.txt"
grep -q '^input: 76 of 76 events replayed' "$log" || { echo "the stays were not replayed"; cat "$log"; exit 1; }
grep -q '^battle: 3 hunting コウモリ placed' "$log" || { echo "the hunting bats were not placed"; cat "$log"; exit 1; }
grep -Eq '^battle log: (旅人|フェルン|ルーク)は[0-9]+のダメージを受けた' "$log" ||
  { echo "no enemy struck the party"; cat "$log"; exit 1; }
grep -Eq '^battle log: コウモリは[0-9]+のダメージを受けた' "$log" || { echo "no companion struck a bat"; cat "$log"; exit 1; }
# A bat's blow is its tail blow, which knocks the one it hits back a cell.
grep -Eq '^battle log: (旅人|フェルン|ルーク)は吹き飛ばされた' "$log" ||
  { echo "no bat's blow knocked the party back"; cat "$log"; exit 1; }
# A companion mends a hurt member of the party with its Mend, and the thief
# from the room's corner comes and steals one of the party's belongings.
grep -q '^battle: a 盗賊 waits at ' "$log" || { echo "the thief was not placed"; cat "$log"; exit 1; }
grep -Eq '^battle log: (旅人|フェルン|ルーク)のHPが[0-9]+回復した' "$log" ||
  { echo "no companion mended the party"; cat "$log"; exit 1; }
grep -Eq '^battle log: .+を盗まれた！' "$log" || { echo "the thief stole nothing"; cat "$log"; exit 1; }
# The first bat beside the party sets a tripwire around itself; a bat hurt
# below two thirds calls two more units to its side, once on the floor.
grep -q '^battle log: コウモリは近くに糸を張った。' "$log" || { echo "no bat set a tripwire"; cat "$log"; exit 1; }
grep -q '^battle log: 仲間が駆けつけた！' "$log" || { echo "no bat called for help"; cat "$log"; exit 1; }
# The player's own passive keeps it regenerating: each turn's end heals a
# twentieth of its maximum HP, with its line and pop-up.
[ "$(grep -Ec '^battle log: 旅人の体力が[0-9]+再生した' "$log")" -ge 5 ] ||
  { echo "the player did not regenerate each turn"; cat "$log"; exit 1; }
# Eight turns on the floor and it warns: the log shows the floor's first
# warning, once.
[ "$(grep -c '^battle log: ひんやりとした風が、フロアの奥から吹いてきた……' "$log")" = 1 ] ||
  { echo "the floor gave no turn warning in its log"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the hunters' run reads a file the sample does not ship"; exit 1; }
# The sample speaks one language: the texts of its text files (the table in
# sample_language.py: the battle texts, the story, the words drawn into its
# pictures) and this run's battle log and floor names are Japanese.
"$py" "$(dirname "$0")/sample_language.py" "$(dirname "$0")/../../sample" "$log" ||
  { echo "the sample shows English where Japanese is expected"; exit 1; }
fi
if part scatter; then
# A snare lies beside the player on the first floor (seed 1): once the
# floor's caption has gone the player steps onto it, and the belongings that
# are not worn scatter onto the cells around; the battle log names them.
snare_dir=Down
cat >"$root/own.txt" <<'STEP'
100 down DIR
105 up DIR
STEP
{ cat "$prelude"; awk -v s=158 -v d="$snare_dir" '{ $1 += s; sub("DIR", d); print }' "$root/own.txt"; } >"$root/scatter.txt"
# The step lands in frame 263 and the herbs fall at once.
timeout 240 "$exe" --headless --seed 1 --frames 275 --input "$root/scatter.txt"
grep -q '^battle: くくり罠 placed 1 cell(s) south of the player' "$log" ||
  { echo "the snare is not south of the player"; cat "$log"; exit 1; }
grep -q '^battle log: くくり罠を踏んだ。' "$log" || { echo "the player did not step on the snare"; cat "$log"; exit 1; }
grep -q '^battle log: 一行の持ち物が散らばった！' "$log" ||
  { echo "the snare scattered nothing"; cat "$log"; exit 1; }
grep -q '^battle log: 薬草 x3が近くに落ちた。' "$log" || { echo "the herbs did not fall nearby"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the scatter reads a file the sample does not ship"; exit 1; }
fi
if part drop; then
# Inside the dungeon Esc opens the camp's command menu on the running battle;
# Enter opens the belongings (the list starts on its tidy row), two Downs
# reach the herbs and Enter opens their actions. Four Downs pass the use
# actions (use, throw, offer, read) to "Put down", and Enter drops the whole
# stack at the player's feet: the battle log says so. Four Escs close the
# menus. The floor is kept as it was before the camp opened, and once the
# actions describe their first row the description box stands on its
# see-through panel over the floor.
awk '!/^#/' "$prelude" >"$root/drop.txt"
cat >>"$root/drop.txt" <<'DROP'
268 shot floor
269 down Esc
271 up Esc
289 down Enter
291 up Enter
301 down Down
303 up Down
309 down Down
311 up Down
319 down Enter
321 up Enter
333 shot described
334 down Down
336 up Down
342 down Down
344 up Down
350 down Down
352 up Down
357 down Down
359 up Down
364 down Enter
366 up Enter
379 down Esc
381 up Esc
389 down Esc
391 up Esc
399 down Esc
401 up Esc
409 down Esc
411 up Esc
DROP
timeout 240 "$exe" --headless --seed 1 --frames 415 --input "$root/drop.txt"
grep -q '^input: 52 of 52 events replayed' "$log" || { echo "the drop's keys were not replayed"; cat "$log"; exit 1; }
grep -q '^battle log: 薬草 x3を足元に置いた。' "$log" || { echo "the herbs were not put down"; cat "$log"; exit 1; }
"$py" "$(dirname "$0")/balloon_pixels.py" "$root/floor.png" "$root/described.png" ||
  { echo "the description box has no panel over the dungeon"; exit 1; }
grep -a 'File not found' "$log" && { echo "the drop reads a file the sample does not ship"; exit 1; }
fi
if part detour; then
# The story once more with the question's second answer: its detour ends on
# a map with two links (the cave and the way to the training field). The
# input walks to the field's link with the arrow keys (the first Right
# reaches a link, the second the one to its right) and Enter chooses it: its
# code comes back as "Code", and the party visits the barn. The guide and the wanderer stand on the stage
# meanwhile as stand pictures that come in, change pose and move.
awk '!/^#/ && $1 < 100' "$prelude" >"$root/detour.txt"
cat >>"$root/detour.txt" <<'DETOUR'
110 down Down
112 up Down
120 down Enter
122 up Enter
150 down Enter
152 up Enter
190 down Enter
192 up Enter
220 down Right
222 up Right
230 down Right
232 up Right
245 down Enter
247 up Enter
265 down Enter
267 up Enter
270 down Down
278 up Down
279 down Left
284 up Left
286 down Esc
287 up Esc
310 down Enter
312 up Enter
330 down Enter
332 up Enter
350 down Enter
352 up Enter
372 down Esc
374 up Esc
392 down Esc
394 up Esc
400 down Down
402 up Down
408 down Enter
410 up Enter
418 down Enter
420 up Enter
428 down Enter
430 up Enter
438 down Enter
440 up Enter
446 down Down
448 up Down
452 down Down
454 up Down
458 down Down
460 up Down
466 down Enter
468 up Enter
478 down Up
480 up Up
486 down Enter
488 up Enter
510 down Enter
512 up Enter
532 down Esc
534 up Esc
540 down Esc
542 up Esc
548 down Down
550 up Down
556 down Enter
558 up Enter
566 down Enter
568 up Enter
576 down Enter
578 up Enter
600 down Esc
602 up Esc
615 down Esc
617 up Esc
630 down Esc
632 up Esc
645 down Esc
647 up Esc
DETOUR
# The rank is bought by frame 577; Esc leaves the lists and the barn, and
# the town shows by frame 655.
timeout 240 "$exe" --headless --frames 665 --input "$root/detour.txt"
grep -q '^story: answered Result 1 Code 1' "$log" || { echo "the question's second answer was not taken"; cat "$log"; exit 1; }
grep -q "^story: the map's way chosen, Code 2" "$log" || { echo "the map's link was not chosen"; cat "$log"; exit 1; }
# The training field's way opens the field itself after its page: the
# wanderer walks the yard (Down, then Left) beside a stone block, and Esc
# hands back to the story with "Result" 1.
grep -q '^field: the training field made true' "$log" && grep -q '^field: a stone block placed true' "$log" &&
  grep -q '^field: the training field begins true' "$log" ||
  { echo "the training field did not open"; cat "$log"; exit 1; }
grep -q '^field: left the training field, Result 1' "$log" || { echo "the training field was not left"; cat "$log"; exit 1; }
# The way of the training field leads to the barn first: Enter opens its
# build-up list (command 68), the first companion's step list (the cursor on
# one level) and buys that level, which the report then tells.
grep -q '^camp: the barn opened true' "$log" || { echo "the barn did not open"; cat "$log"; exit 1; }
grep -q '^camp: フェルン built up by 1, to level 2' "$log" || { echo "the companion was not built up"; cat "$log"; exit 1; }
# Then its youkon command (73): the companion's sub menu, the distribute grid
# (Enter adds 5 to the first part, three Downs reach the confirm button, the
# question answered yes), the report; and its youriki command (80): the rank
# list's first rank bought.
grep -q '^camp: フェルン takes 5 youkon (5, 0, 0), the pool holds 15' "$log" ||
  { echo "the companion was given no youkon"; cat "$log"; exit 1; }
grep -q '^camp: フェルン reached youriki rank 1' "$log" || { echo "the companion's youriki rank was not bought"; cat "$log"; exit 1; }
# The level bought is the companion's own: the town shows it.
grep -q '^town: companions フェルン level 2, ' "$log" || { echo "the town does not show the level bought"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the detour reads a file the sample does not ship"; exit 1; }
fi
if part town; then
# The town's places in turn: Up, pressed until it stands on the topmost
# place (the way to the dungeon), then Down to the place and Enter; Esc
# leaves each without a trade. The camp, the shop and the refinery report
# their "Result", the storage and the delivery counter none; the town comes
# back after each, with its money and belongings. Then the way back to the
# title, which asks first: "いいえ" (Down, Enter) keeps the town, which shows
# again; the way once more, and Enter answers "はい": the title is shown again.
awk '!/^#/ && $1 < 130' "$prelude" >"$root/town.txt"
keys() { local f=$1 key; shift; for key in "$@"; do echo "$f down $key"; echo "$((f + 2)) up $key"; f=$((f + 12)); done; }
f=134
for place in 0 1 2 3 4 5; do
  keys $f Up Up Up Up Up Up Up; f=$((f + 84))
  for ((i = 0; i <= place; i++)); do keys $f Down; f=$((f + 12)); done
  keys $f Enter
  if [ "$place" = 5 ]; then keys $((f + 25)) Down Enter; else keys $((f + 25)) Esc; fi
  f=$((f + 70))
done >>"$root/town.txt"
{ keys $f Up Up Up Up Up Up Up; f=$((f + 84))
  for ((i = 0; i <= 5; i++)); do keys $f Down; f=$((f + 12)); done
  keys $f Enter; keys $((f + 25)) Enter; f=$((f + 70)); } >>"$root/town.txt"
# The title is back within a few frames of the answer.
timeout 240 "$exe" --headless --frames $((f - 30)) --input "$root/town.txt"
grep -q '^camp: the camp closed, Result 0' "$log" && grep -q '^camp: the shop closed, Result 0' "$log" &&
  grep -q '^camp: the refinery closed, Result 0' "$log" && grep -q '^camp: the storage closed' "$log" &&
  grep -q '^camp: the delivery counter closed' "$log" ||
  { echo "the town's places did not open and close in turn"; cat "$log"; exit 1; }
[ "$(grep -c '^town: money 1000, belongings 5' "$log")" = 7 ] || { echo "the town did not come back after each place"; cat "$log"; exit 1; }
[ "$(grep -c '^town: asked before the way back to the title' "$log")" = 2 ] && grep -q '^town: the town stays' "$log" &&
  grep -q '^town: back to the title' "$log" &&
  [ "$(grep -c '^title: the title is shown, items true' "$log")" = 2 ] ||
  { echo "the town's way back did not show the title"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the town reads a file the sample does not ship"; exit 1; }
fi
if part camp; then
# In the town the camp (Down twice from the title's first item, and Enter)
# opens its command menu: the belongings list (command 47)
# puts its first item into shortcut 1 (the key 1); the configuration
# (command 88) turns the battle skip on in the battle options, then binds the
# attack (the decide, the first row of the keyboard's key list) to the key
# A: the capture takes the first key pressed. Esc leaves the lists and the
# camp, and the town comes back; Up, pressed until it stands on the way to
# the dungeon at the top (the camp's menus leave the pointer where their cursor was),
# and Enter go down. In the dungeon the key 1 opens the shortcuts on slot 1
# and Enter uses it; the battle's menu key (Esc) opens the camp, whose skill
# list (command 50) lists the player's skills. The key file and the
# settings keep both, and the battle's operation guide and its table of
# controls (F2) name A.
awk '!/^#/ && $1 < 130' "$prelude" >"$root/camp.txt"
keys() { local f=$1 key; shift; for key in "$@"; do echo "$f down $key"; echo "$((f + 2)) up $key"; f=$((f + 8)); done; }
{ keys 134 Down; keys 154 Down Enter
  keys 200 Enter Down 1 Esc Down Enter Down Enter Enter Esc Up Enter Enter Enter
  keys 324 A
  keys 344 Esc Esc Esc Esc
  for f in 400 410 420 430; do keys $f Up; done
  keys 442 Enter
  # The first floor's run starts in frame 443.
  keys 555 1 Enter
  keys 655 Esc Down Down Enter; } >>"$root/camp.txt"
# The dungeon's frames are drawn by the software rasteriser: slow on a loaded
# machine. The skill list is listed in frame 679.
timeout 600 "$exe" --headless --frames 686 --input "$root/camp.txt"
grep -q '^town: place 1 chosen' "$log" && grep -q '^camp: the camp opened true' "$log" ||
  { echo "the town's camp did not open"; cat "$log"; exit 1; }
grep -q '^town: to the dungeon' "$log" || { echo "the town's way to the dungeon was not taken"; cat "$log"; exit 1; }
grep -q '^camp: the battle option "BtlSkipEnable" is now 1' "$log" || { echo "the battle skip was not turned on"; cat "$log"; exit 1; }
grep -q '"BtlSkipEnable" 01000000' "$settings" || { echo "the battle skip was not kept"; cat "$settings"; exit 1; }
grep -q '^camp: 攻撃 is bound to A on the keyboard' "$log" || { echo "the attack was not bound to A"; cat "$log"; exit 1; }
grep -q '^camp: the camp closed, Result 0' "$log" || { echo "the camp was not left"; cat "$log"; exit 1; }
grep -q '^camp: shortcut 1 holds ' "$log" || { echo "no item went into shortcut 1"; cat "$log"; exit 1; }
grep -q '^camp: the shortcuts open on slot 1' "$log" || { echo "the key 1 did not open the shortcuts"; cat "$log"; exit 1; }
grep -q '^camp: shortcut 1 used' "$log" || { echo "shortcut 1 was not used"; cat "$log"; exit 1; }
grep -q '^camp: the skill list holds [1-9][0-9]* skills' "$log" || { echo "the skills were not listed"; cat "$log"; exit 1; }
grep -q '^keys: attack with A,' "$log" || { echo "the guide does not name the new key"; cat "$log"; exit 1; }
grep -Eq '^keys: [^:]*: ([^|]*[ /])?A( [^|]*)? \| ' "$log" || { echo "the table of controls does not name the new key"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the camp reads a file the sample does not ship"; exit 1; }
# The next parts start from the default keys and options.
find "$root/data" -name '*910*' -delete
sed -i 's/"BtlSkipEnable" 01000000/"BtlSkipEnable" 00000000/' "$settings"
fi
if part backlog; then
# The pages read are kept across runs (file 900 of the save folder); with the
# read colour switched on, the first page shows in it the next time.
[ -s "$(dirname "$log")/save/save900.dat" ] || { echo "no read-text record written"; exit 1; }
awk '/^end / { print "value 4 \"MsgAlreadyColor\" 01000000"; print "end " $2 + 1; next } { print }' "$settings" >"$root/main.new"
cp "$root/main.new" "$settings"
# The page is kept by a shot line, as the battle's is.
{ cat "$prelude"; echo "25 shot read"; } >"$root/read.txt"
timeout 240 "$exe" --headless --frames 25 --input "$root/read.txt"
"$py" "$(dirname "$0")/story_pixels.py" "$root/read.png" read || { echo "the page read before is not in the read colour"; exit 1; }
fi


if part "command line"; then
# On its own this part begins with a run that writes the settings and the log.
[ -z "$only" ] || timeout 240 "$exe" --headless --frames 1
# After an unclean end the safety notice comes first; headless, its default
# button starts the game, which clears the marker and runs as before.
sed -i 's/"SafetyQuit" 00000000/"SafetyQuit" 01000000/' "$settings"
timeout 240 "$exe" --headless --frames 3
grep -q '^title: the title is shown' "$log" || { echo "no run after the notice"; cat "$log"; exit 1; }
grep -q '"SafetyQuit" 00000000' "$settings" || { echo "crash marker left set after the notice"; exit 1; }

# A screenshot into folders that do not exist yet makes them.
shot="$root/shots/new/last.png"
timeout 240 "$exe" --headless --frames 2 --screenshot "$shot" 2>"$root/err" || { echo "screenshot run failed"; cat "$root/err"; exit 1; }
[ -s "$shot" ] || { echo "no screenshot written"; exit 1; }

fi

if part "write folder"; then
# A screenshot that cannot be written fails the run with a line on stderr.
mkdir -p "$root/taken.png"
status=0; timeout 240 "$exe" --headless --frames 2 --screenshot "$root/taken.png" 2>"$root/err" || status=$?
[ "$status" -ne 0 ] || { echo "a failed screenshot ended with status 0"; exit 1; }
grep -q '^solmarch: the screenshot could not be saved' "$root/err" || { echo "no line on stderr"; cat "$root/err"; exit 1; }

# A write folder that cannot be made is said on stderr, though it is no terminal.
touch "$root/file"
XDG_DATA_HOME="$root/file" timeout 240 "$exe" --headless --frames 1 2>"$root/err" || true
grep -q '^solmarch: no log for this run' "$root/err" || { echo "no line on stderr"; cat "$root/err"; exit 1; }
fi

if part start; then
# On its own this part begins with a run that writes the settings and the log.
[ -z "$only" ] || timeout 240 "$exe" --headless --frames 1
# Failures of the command line and the start end with a status that says so.
# The help lists the options; bad arguments are named and refused.
"$exe" --help >"$root/out" || { echo "--help failed"; exit 1; }
grep -q '^  --frames N ' "$root/out" || { echo "--help lists no options"; cat "$root/out"; exit 1; }
status=0; "$exe" --frames '' 2>"$root/err" || status=$?
[ "$status" = 2 ] && grep -q -- '--frames takes a whole number' "$root/err" || { echo "--frames '' ended $status"; cat "$root/err"; exit 1; }
status=0; "$exe" --frames 0 --screenshot "$root/black.png" 2>"$root/err" || status=$?
[ "$status" = 2 ] && [ ! -e "$root/black.png" ] || { echo "a screenshot of no frame ended $status"; exit 1; }
status=0; "$exe" --fullscreen 2>"$root/err" || status=$?
[ "$status" = 2 ] && grep -q 'unknown option "--fullscreen"' "$root/err" || { echo "unknown option ended $status"; cat "$root/err"; exit 1; }
# A data folder that is not there stops the run before it starts.
status=0; SOLMARCH_DATA_DIR="$root/nowhere" timeout 240 "$exe" --headless --frames 1 2>"$root/err" || status=$?
[ "$status" = 1 ] && [ "$(wc -l <"$root/err")" = 1 ] && grep -q "^solmarch: SOLMARCH_DATA_DIR names no folder \"$root/nowhere\"" "$root/err" ||
  { echo "a missing data folder ended $status"; cat "$root/err"; exit 1; }
# A data folder without the archives says which one is missing.
mkdir -p "$root/empty"
status=0; SOLMARCH_DATA_DIR="$root/empty" timeout 240 "$exe" --headless --frames 1 2>"$root/err" || status=$?
[ "$status" = 1 ] && [ "$(wc -l <"$root/err")" = 1 ] && grep -q "^solmarch: the data folder holds no game00.pak \"$root/empty/\"" "$root/err" ||
  { echo "a data folder without archives ended $status"; cat "$root/err"; exit 1; }
fi
if part home; then
# Without HOME the settings and the log go below the user's home from the
# password database; the run's own XDG folders keep this run apart from it.
env -u HOME timeout 240 "$exe" --headless --frames 1 2>"$root/err" || { echo "a run without HOME failed"; cat "$root/err"; exit 1; }
fi
if part start; then
# A second instance, while another holds the lock, takes no screenshot and
# says so with status 1; without a screenshot asked, it ends quietly with 0.
lock="$root/config/VorleskWorks/solmarch_21.lock"
status=0; flock "$lock" timeout 240 "$exe" --headless --frames 1 --screenshot "$root/second.png" 2>"$root/err" || status=$?
[ "$status" = 1 ] && grep -q '^solmarch: already running' "$root/err" && [ ! -e "$root/second.png" ] ||
  { echo "a second instance asked for a screenshot ended $status"; cat "$root/err"; exit 1; }
flock "$lock" timeout 240 "$exe" --headless --frames 1 2>"$root/err" || { echo "a second instance failed"; cat "$root/err"; exit 1; }
# An input file that is missing or a folder fails the run before it starts.
for input in "$root/no-such-input.txt" "$root"; do
  status=0; timeout 240 "$exe" --headless --frames 1 --input "$input" 2>"$root/err" || status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$root/err")" = 1 ] && grep -q "^solmarch: the input file cannot be read \"$input\"" "$root/err" ||
    { echo "an unreadable --input \"$input\" ended $status"; cat "$root/err"; exit 1; }
done
# A stored full-screen setting starts full screen: every size up to the
# desktop's shows full screen (the back buffer scaled to the desktop's mode).
setting() {
  if grep -q "\"$1\"" "$settings"; then
    sed -i "s/\"$1\" [0-9A-Fa-f]*/\"$1\" $2/" "$settings"
  else
    awk -v name="$1" -v value="$2" '/^end / { print "value 4 \"" name "\" " value; print "end " $2 + 1; next } { print }' \
      "$settings" >"$root/main.new"
    cp "$root/main.new" "$settings"
  fi
}
setting Fullscreen 01000000
status=0; timeout 240 "$exe" --headless --frames 5 --screenshot "$root/full.png" 2>"$root/err" || status=$?
[ "$status" = 0 ] && [ -s "$root/full.png" ] || { echo "a stored full screen ended $status"; cat "$root/err"; exit 1; }
grep -q '^Changed fullscreen mode: ' "$log" || { echo "the stored full screen did not start full screen"; cat "$log"; exit 1; }
# In 16-bit colour no display mode is offered: a scripted run has nobody to
# answer the launcher's question and starts in a window, with its frames and
# picture.
setting Fullcolor 00000000
status=0; timeout 240 "$exe" --headless --frames 5 --screenshot "$root/full.png" 2>"$root/err" || status=$?
[ "$status" = 0 ] && [ -s "$root/full.png" ] || { echo "a stored full screen ended $status"; cat "$root/err"; exit 1; }
grep -q '^launcher: no full-screen mode to start in; this run starts in a window' "$log" ||
  { echo "the window start is not logged"; cat "$log"; exit 1; }
fi
if part disguise; then
# F1 on the title with "WindowDisguiseType" 5 hides the game behind the black
# screen (any unknown type gives it), the title bar blank; the second F1 asks
# "戻しますか？", whose headless answer is No, so the black screen stays.
[ -f "$settings" ] || timeout 240 "$exe" --headless --frames 1
awk '/^end / { print "value 4 \"WindowDisguiseType\" 05000000"; print "end " $2 + 1; next } { print }' "$settings" >"$root/main.new"
cp "$root/main.new" "$settings"
# Only the last frame is drawn, kept as disguise.png beside the input.
printf '10 down F1\n11 up F1\n20 down F1\n21 up F1\n40 shot disguise\n' >"$root/f1.txt"
timeout 240 "$exe" --headless --frames 40 --input "$root/f1.txt"
grep -q '^disguise: the black screen is shown (type 5)' "$log" && grep -q '^disguise: kept' "$log" ||
  { echo "F1 did not bring the black screen, or No did not keep it"; cat "$log"; exit 1; }
"$py" "$(dirname "$0")/black_pixels.py" "$root/disguise.png" || { echo "the black screen is not on screen"; exit 1; }
fi
if part exclamation; then
# Enemies out of sight and the exclamation mark (seed 1). The player leaves
# its room by the way east: three steps north-east (Shift with Up and Right)
# and one east put it in the corridor, where the floor's enemies farther
# than its sight are hidden. It waits there four turns (Space held, Enter) while a bat
# comes up through the room; the bat coming into sight is a meeting in the
# corridor: the exclamation mark pops up over the player, and the log says so.
awk '!/^#/' "$prelude" >"$root/exclamation.txt"
for f in 258 283 308; do
  printf '%d down Shift\n%d down Up\n%d down Right\n%d up Right\n%d up Up\n%d up Shift\n' \
    "$f" "$f" "$f" $((f + 5)) $((f + 5)) $((f + 6)) >>"$root/exclamation.txt"
done
printf '333 down Right\n338 up Right\n' >>"$root/exclamation.txt"
for f in 358 383 408 433; do
  printf '%d down Space\n%d down Enter\n%d up Enter\n%d up Space\n' "$f" $((f + 1)) $((f + 4)) $((f + 5)) >>"$root/exclamation.txt"
done
# Only the last frame is drawn, kept as exclamation.png beside the input.
echo "440 shot exclamation" >>"$root/exclamation.txt"
timeout 240 "$exe" --headless --seed 1 --frames 440 --input "$root/exclamation.txt"
grep -q '^input: 60 of 60 events replayed' "$log" || { echo "the walk was not replayed"; cat "$log"; exit 1; }
# The floor's mole starts asleep (its race's chance), away from the walk.
grep -q '^battle: モグラ starts asleep' "$log" && grep -q '^battle: a sleeping モグラ placed true' "$log" ||
  { echo "the mole did not start asleep"; cat "$log"; exit 1; }
grep -Eq '^battle: the player spots [0-9]+ enem(y|ies), an exclamation over it' "$log" ||
  { echo "no enemy came into sight with the exclamation"; cat "$log"; exit 1; }
"$py" "$(dirname "$0")/exclamation_pixels.py" "$root/exclamation.png" || { echo "the exclamation mark is not on screen"; exit 1; }
grep -a 'File not found' "$log" && { echo "the walk reads a file the sample does not ship"; exit 1; }
fi
if part wake; then
# The sleeping mole wakes when the player comes next to it (seed 7: the mole
# sleeps three cells north of the player, in its room). Two steps north put
# the player beside it; the enemies' turn end of that round wakes it, and the
# log says so.
awk '!/^#/' "$prelude" >"$root/wake.txt"
printf '258 down Up\n263 up Up\n283 down Up\n288 up Up\n' >>"$root/wake.txt"
timeout 240 "$exe" --headless --seed 7 --frames 292 --input "$root/wake.txt"
grep -q '^input: 28 of 28 events replayed' "$log" || { echo "the steps were not replayed"; cat "$log"; exit 1; }
grep -q '^battle: モグラ starts asleep' "$log" || { echo "the mole did not start asleep"; cat "$log"; exit 1; }
grep -q '^battle: モグラ wakes up' "$log" || { echo "the mole did not wake beside the player"; cat "$log"; exit 1; }
# The first step leaves it two cells off: it sleeps through that turn's end
# and wakes only after the second step.
second_step=$(grep -n '^input: frame 283 down Up arrived' "$log" | head -1 | cut -d: -f1)
woken=$(grep -n '^battle: モグラ wakes up' "$log" | head -1 | cut -d: -f1)
[ -n "$second_step" ] && [ "$second_step" -lt "$woken" ] || { echo "the mole woke before the player came next to it"; cat "$log"; exit 1; }
grep -a 'File not found' "$log" && { echo "the walk to the mole reads a file the sample does not ship"; exit 1; }
fi
if part "new game"; then
# A new game after the town's way back to the title starts as the first. The
# first game buys a short sword in the shop (Buy, the sword, "Buy 1" with
# Enter: paid for once, and the count list closes; Esc leaves the goods and
# the shop), takes the way back to the title (Up, pressed until it stands on
# the way to the dungeon, then Down to the last place, and "はい" to its
# question) and begins a new game (Up to "はじめから"), whose story the
# shared prelude plays again.
before=$( [ -f "$log" ] && wc -l <"$log" || echo 0)
keys() { local f=$1 key; shift; for key in "$@"; do echo "$f down $key"; echo "$((f + 2)) up $key"; f=$((f + 12)); done; }
{ awk '!/^#/ && $1 < 130' "$prelude"
  keys 134 Down; keys 154 Down Down Enter
  keys 225 Enter; keys 250 Enter; keys 270 Enter; keys 300 Esc Esc Esc
  keys 380 Up; keys 400 Up Up Up Up Up Up Down Down Down Down Down Down Enter; keys 576 Enter
  keys 596 Up; keys 616 Up Up Up Enter
  awk '!/^#/ && $1 >= 30 && $1 < 130 { print $1 + 648, $2, $3 }' "$prelude"; } >"$root/new_game.txt"
# The second game's town shows by frame 780.
timeout 240 "$exe" --headless --frames 790 --input "$root/new_game.txt"
tail -n +"$((before + 1))" "$log" | tr -d '\r' >"$root/new_game.log"
grep -q '^town: bought for [1-9][0-9]*, the belongings hold ' "$root/new_game.log" ||
  { echo "the sword was not paid for"; cat "$root/new_game.log"; exit 1; }
[ "$(grep -c '^camp: the shop closed' "$root/new_game.log")" = 1 ] || { echo "the shop was not left"; cat "$root/new_game.log"; exit 1; }
starts=$(grep '^start: a new game, ' "$root/new_game.log" | uniq)
[ "$(grep -c '^start: a new game, ' "$root/new_game.log")" = 2 ] && [ "$(echo "$starts" | wc -l)" = 1 ] ||
  { echo "the second new game did not start as the first: $starts"; cat "$root/new_game.log"; exit 1; }
towns=$(grep '^town: money ' "$root/new_game.log")
[ "$(echo "$towns" | head -1)" = "$(echo "$towns" | tail -1)" ] && [ "$(echo "$towns" | sort -u | wc -l)" -gt 1 ] ||
  { echo "the second game's town does not hold what the first's did: $towns"; cat "$root/new_game.log"; exit 1; }
fi
echo "sample run${only:+ ($only)}: ok"
