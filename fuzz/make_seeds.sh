#!/usr/bin/env bash
# Remakes the archive, ZF and sound seed corpora (the first two with the data tool):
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
