#!/usr/bin/env bash
# Remakes the archive, ZF, table, game data and sound seed corpora (all but the
# sound ones with the data tool):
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

# The key configuration file: the defaults as the game saves them (a test
# checks this seed against the save), and a single pair.
mkdir -p "$here/corpus/keycfg_file"
printf '[-1, -791820085, -2, 0, 1, 541, 2, 284, 3, 825, 4, 1322, 5, 1039, 5, 1039, 6, 825, 7, 199, 8, 1743, 9, 1993, 10, 209, 11, 210, 12, 211, 13, 0, 100, 2, 101, 3, 102, 4, 103, 5, 104, 6, 105, 7, 106, 8, 107, 9, 108, 10, 109, 11]' \
  > "$work/keycfg.json"
"$tool" odl-build "$work/keycfg.json" "$here/corpus/keycfg_file/default.dat"
printf '[1, 529]' > "$work/keycfg_pair.json"
"$tool" odl-build "$work/keycfg_pair.json" "$here/corpus/keycfg_file/one_pair.dat"

# A saved unit's memories: a player record, an AI record with every optional
# value present, and one cut short.
mkdir -p "$here/corpus/unit_memory"
printf '{"pc": [1, true, 0, false, [5, -1], true, 4294967295, 1311768467463790320, -1, 4294934528, 1]}' \
  > "$work/pc.json"
"$tool" odl-build "$work/pc.json" "$here/corpus/unit_memory/pc.dat"
cat > "$work/ai.json" <<'JSON'
{"ai": [1, true, -1, false, true, 4294967295, 81985529216486895, 2, [3, 4], [9, 8, -1], 5, 7, true, false, true,
        268435460, 99, 2, 3, -4, true, 2147483647, 10, true, false, 1, [18364758544493064720, 16777221], 12, true,
        -1, 40, null, 11, -3, false, 41, [570425345, -1], 12, 7, 6, 4294967295, 3, 4, true, [30, 10, 20],
        2147483649]}
JSON
"$tool" odl-build "$work/ai.json" "$here/corpus/unit_memory/ai.dat"
printf '{"ai": [1, true, "x", null, [1]], "pc": [2]}' > "$work/cut.json"
"$tool" odl-build "$work/cut.json" "$here/corpus/unit_memory/cut_short.dat"

# Saved units and floor objects: an enemy with a full block (conditions,
# three carried items, a form and a stock) that holds another unit, a player
# with its memory, an enemy with a block of the old five-element form, a trap
# and an item lying on the floor.
mkdir -p "$here/corpus/unit_records"
printf '[[[603979780], [1], [2.5]], 6, 6, 17.5, 0, 501, ["", [[21, 5, 3]], [[22, 0, 4]], [[23, 0, 1]]], 6, 4]' \
  > "$work/npc.json"
"$tool" odl-build "$work/npc.json" "$work/npc.dat"
npc_hex="$(od -An -v -tx1 "$work/npc.dat" | tr -d ' \n')"
printf '{"unit": 536870917, "race": 500, "x": 3, "z": 4, "dir": 2, "seeds": 81985529216486895, "type": 256,
 "general": [9], "hug2": [536870918, 536870917, 2, 3, 4, 3, 4, 4, 4], "npc": {"binary": "%s"}}' "$npc_hex" \
  > "$work/enemy.json"
"$tool" odl-build "$work/enemy.json" "$here/corpus/unit_records/enemy.dat"
printf '{"unit": 536870913, "race": 1, "x": 5, "z": 6, "dir": 7, "seeds": 12345, "type": 1, "general": [0],
 "pc": [1, true, 0, false, [5, -1], true, 4294967295, 1311768467463790320, -1, 4294934528, 1]}' > "$work/player.json"
"$tool" odl-build "$work/player.json" "$here/corpus/unit_records/player.dat"
printf '[[], 2, 2, 9.0, 44]' > "$work/old.json"
"$tool" odl-build "$work/old.json" "$work/old.dat"
old_hex="$(od -An -v -tx1 "$work/old.dat" | tr -d ' \n')"
printf '{"unit": 536870919, "race": 500, "type": 256, "npc": {"binary": "%s"}}' "$old_hex" > "$work/old_enemy.json"
"$tool" odl-build "$work/old_enemy.json" "$here/corpus/unit_records/old_block.dat"
printf '{"unit": 536870920, "race": 600, "x": 2, "z": 3, "no": 3, "ext": true, "rem": 2}' > "$work/trap.json"
"$tool" odl-build "$work/trap.json" "$here/corpus/unit_records/trap.dat"
printf '{"unit": 536870921, "race": 700, "x": 6, "z": 7, "item": [[700, 0, 4, 1.5]]}' > "$work/item.json"
"$tool" odl-build "$work/item.json" "$here/corpus/unit_records/item.dat"

# Sound files: a mode byte (limit and gain choice) before each file; the Ogg
# and MP3 ones are the sound tests' committed tone fixtures.
sound="$here/corpus/sound_decode"
fixtures="$here/../tests/platform/sound/fixtures"
mkdir -p "$sound"
python3 - "$sound" "$fixtures" <<'PY'
import struct, sys
out, fixtures = sys.argv[1], sys.argv[2]
def wav(samples, ch=1, rate=8000, bits=16):
    data = b''.join(struct.pack('<h', s) for s in samples) if bits == 16 else bytes(samples)
    align = ch * bits // 8
    return (b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, ch, rate, rate * align, align, bits) +
            b'data' + struct.pack('<I', len(data)) + data)
open(out + '/wav16.bin', 'wb').write(b'\x00' + wav([0, 1000, -1000, 32767, -32768, 5, 6, 7]))
open(out + '/wav8_limit.bin', 'wb').write(b'\x05' + wav([128, 200, 10, 255], 1, 8000, 8))
ogg = open(fixtures + '/tone.ogg', 'rb').read()
mp3 = open(fixtures + '/tone.mp3', 'rb').read()
open(out + '/tone_ogg.bin', 'wb').write(b'\x00' + ogg)
open(out + '/tone_mp3.bin', 'wb').write(b'\x01' + mp3)
tag = b'ID3\x03\x00\x00\x00\x00\x00\x0a' + b'\x00' * 10
open(out + '/id3_mp3.bin', 'wb').write(b'\x04' + tag + mp3[:1500])
PY

# Sprite-animation files: plane and spatial, counted groups, part records, and
# animation texts with ranges, letters, cues, moves and a dropped text.
mkdir -p "$here/corpus/sprite_file"
python3 - "$here/corpus/sprite_file" <<'PY'
import struct, sys
out = sys.argv[1]
def sprite(magic, groups, cells, parts, animations, texture=b'cells.png'):
    v = magic[3]
    head = magic.encode() + struct.pack('<4h', 1, len(cells), len(groups), len(animations))
    tex = texture.ljust(252, b'\0') + struct.pack('<i', 2)
    grp = b''
    for g in groups:
        if v == '3': grp += struct.pack('<2i', *(g + [0x7FFF7FFF] * 2)[:2])
        elif v in '45': grp += struct.pack('<i', len(g)) + struct.pack('<%di' % len(g), *g)
    cel = b''.join(struct.pack('<2H6h', *c) for c in cells)
    prt = struct.pack('<i', len(parts)) + b''.join(struct.pack('<hH6f', *p) for p in parts) if parts else b''
    table = 36 if v == '5' else 12
    offs = [24, table, table + len(tex), table + len(tex) + len(grp)]
    offs.append(offs[3] + len(cel) if prt else 0)
    offs.append(offs[3] + len(cel) + len(prt))
    text_at = offs[5] + 36 * len(animations)
    ent, txt = b'', b''
    for name, t in animations:
        ent += name.encode().ljust(32, b'\0') + struct.pack('<2H', text_at + len(txt), len(t))
        txt += t.encode()
    body = tex + grp + cel + prt + ent + txt
    return head + (struct.pack('<6I', *offs) if v == '5' else b'') + body
cells = [(0, n, 16 * (n - 1), 0, 16, 16, -8, -16) for n in range(1, 5)]
anims = [('walk', 's50p1-4m8,0'), ('Wave', 'p1,3a(se01)5 p-2m1,2,3'), ('loop', 'P1-2\r\nS30p3--1b'),
         ('drop', 'p1-3n')]
with open(out + '/plane4.spr', 'wb') as f: f.write(sprite('SPA4', [[1, 2]], cells, [], anims))
with open(out + '/plane5.spr', 'wb') as f:
    f.write(sprite('SPA5', [[3]], cells, [(2, 0, 0.5, 0.25, 0.125, 2, 1, 1)], anims))
with open(out + '/spatial0.spr', 'wb') as f: f.write(sprite('SPX0', [], cells, [], anims))
with open(out + '/spatial3.spr', 'wb') as f: f.write(sprite('SPX3', [[5, 0x7FFF7FFF]], cells, [], anims))
# Refused: ranges over frames the program never lists, and a texture that
# climbs out of the data folder.
with open(out + '/long_ranges.spr', 'wb') as f:
    f.write(sprite('SPA4', [], cells, [], [('walk', 'p' + '70000-2147483647,' * 40)]))
with open(out + '/climbing_texture.spr', 'wb') as f:
    f.write(sprite('SPA4', [], cells, [], anims, b'../../../outside.png'))
PY

# The operation guide's share of the free height (a float), and one with a
# scale and a drawing rectangle: far, endless and not a number.
mkdir -p "$here/corpus/operation_guide"
python3 - "$here/corpus/operation_guide" <<'PY'
import math, struct, sys
out = sys.argv[1]
for name, v in [('far', 5e6), ('far_up', -5e6), ('huge', 1e10), ('endless', math.inf), ('not_a_number', math.nan),
                ('default', 0.55)]:
    with open(out + '/' + name + '.bin', 'wb') as f: f.write(struct.pack('<f', v))
with open(out + '/scaled.bin', 'wb') as f: f.write(struct.pack('<fd4i', 7e6, 1.5, 0, 0, 1920, 1080))
PY

# Puppet definitions: a default definition, steps of every flag, timing
# points, events of each kind and broken ones, a motion that is no map.
mkdir -p "$here/corpus/puppet_definitions"
cat > "$work/puppet.json" <<'JSON'
{"s": {"": {"hit": {".A": [[8, "hit"]], ".H": 0.1}},
       "hero": {".l": ["Head", "Hand"], ".s": [0, 1, 5],
                "stand": {".A": [[8, "stand"]]},
                "attack": {".A": [[1, 0.0], [1, 0.0], [10, 2, "swing"], [14, 3, 0.5, "swing"], [8, "idle"]],
                           ".L": -0.2, ".H": 0.3, ".D": 0.3, ".P": 2.0, ".V": "stand",
                           ".E": [[0, 0.1, "se_hit", 0.5], [1, 0.2, 7, 1.5], [2, 0.3, 1, 2.0, true], [1], [3, 0.1]]},
                "jump": [[9, 0.5, "jump"]]}},
 "m": {"boss": {"roar": {".A": [[2, 3], [4, 1e308]], ".L": 0.2}}},
 "x": {"item": {".s": 2}}, "long": 5}
JSON
"$tool" odl-build "$work/puppet.json" "$here/corpus/puppet_definitions/sample.dat"

# The range table: patterns with and without facings, references (one
# removing the own cells, a cycle, a missing target) and the valet and
# modifier flags.
mkdir -p "$here/corpus/range_table"
cat > "$work/range.json" <<'JSON'
{"100": {"1": [0, [0, -1, 0, -2]], "2": [512, [0, -1, 1, -1], [1, -1]]},
 "101": {"1": {"id": 100, "volume": 2, "option": 3}},
 "102": {"1": {"id": 103}}, "103": {"1": {"id": 102}}, "104": {"1": {"id": 999, "volume": 1}},
 "105": {"1": [4096, [0, -1]], "3": [133120, [0, -1], [2, -1], "x"]},
 "106": {"1": [65536, [1, 2, 3]], "2": [7]}, "x": 5}
JSON
"$tool" odl-build "$work/range.json" "$here/corpus/range_table/sample.dat"

# The motion table: a record per unit, sections, flags, an end item, and
# entries of the wrong shape.
mkdir -p "$here/corpus/motion_table"
cat > "$work/motions.json" <<'JSON'
{"587202561": {"0": ["ATTACK0", [3, "se001", 1.0], [1024, 0.2], [5, 12], [2], [128]],
               "900": ["ATTACK", [256, 0.3], [1, 0.5, 0.2, 0.1, NaN, 0.25, 3, 0.45], [4194322, 0.5, 1.0, 0.25, 0.25],
                       [1536, 0.4], [16, 0.1, true, false], [196736]]},
 "07": {"0": [null, [21, 2.0, 1.0, -0.25, -0.25], [24, 0.5, 0.3], [385], [14, 1, 0.0, false]]},
 "x": 5, "8": {"1": [], "2": "no", "3": [[], 7, [6, 1, 2]]}}
JSON
"$tool" odl-build "$work/motions.json" "$here/corpus/motion_table/sample.dat"

# The articulated project: the sample's figure, its files named as the
# target writes them (f.ssae, f.ssce and the picture p.png), one behind the
# other with a line "#" between them.
mkdir -p "$here/corpus/articulated_project"
python3 "$here/../scripts/make_sample_articulated.py" "$work/articulated"
figure="$work/articulated/articulated/UNIT"
{
  sed 's/CH002\.ss/f.ss/g' "$figure/CH002.sspj"
  printf '#\n'
  sed 's/CH002\.ssce/f.ssce/' "$figure/CH002.ssae"
  printf '#\n'
  sed 's/CH002\.png/p.png/' "$figure/CH002.ssce"
} > "$here/corpus/articulated_project/sample.txt"
# Slot files: a record image (and one from before the replay part), the same
# image packed as a slot file; a thumbnail of slot 3 (the first byte names
# the slot the target expects).
mkdir -p "$here/corpus/save_image" "$here/corpus/thumbnail"
python3 - "$here/corpus" <<'PY'
import struct, sys, zlib
base = sys.argv[1]
def text(s, n):
    b = s.encode()
    return b + b'\0' * (n - len(b))
def image(body, replay, version=5):
    h = struct.pack('<IIII', 0, version, 0xFFFFFFFF, 0x01000000) + text('solmarch_21', 64) + text('save', 64)
    h += text('start', 32) + text('top', 32)
    img = h + struct.pack('<I', len(body)) + body + struct.pack('<I', len(replay)) + replay
    return struct.pack('<I', len(img)) + img[4:]
chunk = b'SCR ' + struct.pack('<II', 1, 32) + b'a\0' + struct.pack('<q', 5) + b'b\0' + struct.pack('<d', 2.5)
body = chunk + b'\x01\x02\x03'
replay = struct.pack('<IiI', 1, 3, 2) + struct.pack('<ii', 0, 7) + struct.pack('<ii', -1, -1)
img = image(body, replay)
open(base + '/save_image/image.bin', 'wb').write(img)
open(base + '/save_image/version1.bin', 'wb').write(image(body, b'', 1))
c = zlib.compressobj(6, zlib.DEFLATED, -15)
raw = c.compress(img) + c.flush()
open(base + '/save_image/slot_file.bin', 'wb').write(b'ZF' + struct.pack('<HII', 1, len(img), len(raw)) + raw)
w, h = 4, 2
row = (w * 3 + 3) // 4 * 4
pix = b'\x10\x20\x30' * w
pix = (pix + b'\0' * (row - len(pix))) * h
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pix), 2835, 2835, 0, 0)
block = b'VWSS' + struct.pack('<IIII', 132, 2, 3, 1) + text('{base/read}page', 108)
block += struct.pack('<I', zlib.crc32(block) & 0xffffffff)
fh = b'BM' + struct.pack('<IHHI', 14 + 40 + 132 + len(pix), 0, 0, 54 + 132)
open(base + '/thumbnail/slot3.bin', 'wb').write(bytes([3]) + fh + info + block + pix)
PY
