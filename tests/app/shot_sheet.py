#!/usr/bin/env python3
"""Lays screenshots side by side on a contact sheet, four to a row at a
quarter of their size, and compares each picture with its reviewed row: the
mean luminance of each of 16 x 12 blocks, within TOLERANCE per block. A
picture with no row, or a row with no picture, is a difference too. Prints
each picture's result; exits 1 when any differs. With --update the table is
written from the pictures instead.
Usage: shot_sheet.py --sheet SHEET.png --expect TABLE.tsv [--update] SHOT.png..."""
import os
import struct
import sys
import zlib

from footer_pixels import read_png

COLUMNS, ROWS = 16, 12
TOLERANCE = 3
SHRINK = 4
PER_ROW = 4


_LOW_HALF = (0xFFFF).__and__


def block_sums(bw):
    """A function giving an iterator over the sums of a channel's bytes in
    each block of a line. Below 65521 such a sum is the low half of the
    bytes' Adler-32 begun at 0, one call a block in C instead of a loop over
    its bytes: so for blocks up to 256 pixels wide; wider ones are summed."""
    cuts = [slice(bx * bw, (bx + 1) * bw) for bx in range(COLUMNS)]
    if 255 * bw < 65521:
        zeros = [0] * COLUMNS
        return lambda channel: map(_LOW_HALF, map(zlib.adler32, map(channel.__getitem__, cuts), zeros))
    return lambda channel: map(sum, map(channel.__getitem__, cuts))


def signature(width, bpp, rows):
    """Mean luminance (0.299 R + 0.587 G + 0.114 B) of each block, row by row:
    each line adds its part to the blocks' sums in turn."""
    bw, bh = width // COLUMNS, len(rows) // ROWS
    sums_of = block_sums(bw)
    out = []
    for by in range(ROWS):
        sums = [0.0] * COLUMNS
        for line in rows[by * bh:(by + 1) * bh]:
            parts = zip(sums, sums_of(line[0::bpp]), sums_of(line[1::bpp]), sums_of(line[2::bpp]))
            sums = [s + (0.299 * r + 0.587 * g + 0.114 * b) for s, r, g, b in parts]
        out += [round(s / (bw * bh)) for s in sums]
    return out


def write_sheet(path, pictures):
    """Every picture shrunk by SHRINK (one pixel of each square), PER_ROW a
    row, on black, as an 8-bit RGB PNG."""
    cell_w = max(w for _, w, _, _ in pictures) // SHRINK
    cell_h = max(len(r) for _, _, _, r in pictures) // SHRINK
    across = min(PER_ROW, len(pictures))
    down = (len(pictures) + PER_ROW - 1) // PER_ROW
    lines = [bytearray(across * cell_w * 3) for _ in range(down * cell_h)]
    for i, (_, width, bpp, rows) in enumerate(pictures):
        x0, y0 = (i % PER_ROW) * cell_w * 3, (i // PER_ROW) * cell_h
        for y in range(len(rows) // SHRINK):
            line = rows[y * SHRINK]
            small = bytearray((width // SHRINK) * 3)
            for ch in range(3):
                small[ch::3] = line[ch:(width // SHRINK) * SHRINK * bpp:SHRINK * bpp]
            lines[y0 + y][x0:x0 + len(small)] = small

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(line) for line in lines)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", across * cell_w, down * cell_h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def read_table(path):
    table = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, values = line.rstrip("\n").split("\t")
            table[name] = [int(v) for v in values.split()]
    return table


def main(args):
    update = "--update" in args
    args = [a for a in args if a != "--update"]
    if len(args) < 5 or args[0] != "--sheet" or args[2] != "--expect":
        print(__doc__.strip().splitlines()[-1])
        return 2
    sheet, expect, shots = args[1], args[3], args[4:]
    pictures = []
    for shot in shots:
        if not os.path.exists(shot):
            print("missing picture: %s" % shot)
            return 1
        pictures.append((os.path.splitext(os.path.basename(shot))[0],) + read_png(shot))
    write_sheet(sheet, pictures)
    found = {name: signature(width, bpp, rows) for name, width, bpp, rows in pictures}
    if update:
        with open(expect, "w") as f:
            f.write("# picture\tmean luminance of %d x %d blocks, row by row\n" % (COLUMNS, ROWS))
            for name, _, _, _ in pictures:
                f.write("%s\t%s\n" % (name, " ".join(map(str, found[name]))))
        print("wrote %s" % expect)
        return 0
    table = read_table(expect)
    status = 0
    for name, values in found.items():
        want = table.get(name)
        if want is None:
            print("%s: no reviewed row" % name)
            status = 1
            continue
        worst = max(abs(a - b) for a, b in zip(values, want)) if len(want) == len(values) else 256
        print("%s: %s (largest block difference %d)" % (name, "same" if worst <= TOLERANCE else "differs", worst))
        status |= worst > TOLERANCE
    for name in table.keys() - found.keys():
        print("%s: no picture" % name)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
