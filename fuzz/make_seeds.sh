#!/usr/bin/env bash
# Remakes the archive, ZF and game data seed corpora with the data tool:
#   fuzz/make_seeds.sh path/to/solmarch-tool
set -euo pipefail
tool="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/a/script/sub" "$work/a/empty" "$work/b/表"
printf 'print("start")\n' > "$work/a/script/start.lua"
printf 'x = 1\nx = x + 1\n' > "$work/a/script/sub/two.lua"
: > "$work/a/blank.txt"
printf 'trail byte names\n' > "$work/b/表/ソ.txt"

mkdir -p "$here/corpus/pak_directory" "$here/corpus/zf_block"
"$tool" pak-create "$work/a" "$here/corpus/pak_directory/folders.pak"
"$tool" pak-create "$work/b" "$here/corpus/pak_directory/trail_bytes.pak"
"$tool" zf-pack "$work/a/script/sub/two.lua" "$here/corpus/zf_block/text.zf"
"$tool" zf-pack "$work/a/blank.txt" "$here/corpus/zf_block/empty.zf"

# The battle text table: the sample's, and one with variants, nulls and a
# group that is no map.
mkdir -p "$here/corpus/bt_text"
"$tool" odl-build "$here/../sample/tables/btText.json" "$here/corpus/bt_text/sample.dat"
printf '{"2": {"0": ["<w$1>x<item><item2>", null, 5, 1.5]}, "3": 7, "x": {"y": [[]]}}' > "$work/text.json"
"$tool" odl-build "$work/text.json" "$here/corpus/bt_text/variants.dat"

mkdir -p "$here/corpus/load_sections"
printf '{"ivalue":[0,7],"inf":{"kind":2}}' > "$work/small.json"
"$tool" gamedata-build "$work/small.json" "$here/corpus/load_sections/small.dat"
cat > "$work/every.json" <<'JSON'
{"inf": {"kind": 1, "level": 2, "value": 5, "flag": true}, "ivalue": [0, 7, 0, 3], "fvalue": [2.5, NaN, 0.1],
 "svalue": ["abc", "", "日本"], "pc": {"level": 3, "best_level": 4, "experience": 50}, "exist": [1, 3],
 "dvalet": [{"id": 16777221, "level": 2, "best_level": 3, "experience": 10, "youkon": [1, 2, 3]}],
 "cvalet": [[1, 2]], "rdrp": [{"last": true, "run": 2, "state": 12345678901234}, {"state": 7}],
 "items": {"limit": 15, "items": [{"id": 117440513, "flags": 17, "holder": 5, "level": -1, "appends": [0, 41]},
                                   {"id": 167772162, "flags": 0, "count": 3, "float": 0.5}]},
 "delivery": {"items": []}, "build": [{"key": 12, "values": [1, 2, 3, 4, 5, 6, 7]}],
 "shortcut": [117440527, 0, 0, 0, 0, 0, 0, 0, 0, 18446744069582356481],
 "status": {"hit_points": 12.5, "magic_points": 3, "conditions": [{"id": 603979780, "variant": 1, "remaining": 2.5}],
            "valets": [{"id": 16777221, "hit_points": 40}]},
 "dungeon": {"first_value": 4, "streams": [1, 2, 3], "identification": [[117440513, 2]], "keyed_pairs": [[4, 77, -5]],
             "extra": {"members": [3, 9]}, "music_number": 12},
 "dung2": {"first_value": 9, "pairs": [[5, 7]], "word_queue": [12], "keyed_entries": [[6, 30, 1]]},
 "result": {"result": 1, "value": 2, "flags": 3, "boss_alive": true}, "battle": {"bytes": "0880"}}
JSON
"$tool" gamedata-build "$work/every.json" "$here/corpus/load_sections/every_section.dat"
