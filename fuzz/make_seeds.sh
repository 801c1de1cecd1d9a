#!/usr/bin/env bash
# Remakes the archive and ZF seed corpora with the data tool:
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
