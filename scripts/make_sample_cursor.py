#!/usr/bin/env python3
"""Writes the sample game's cursor table, data/mainCursor.dat: records of 360
bytes, little-endian, no header. Each record is a cursor kind: its name (64
bytes, Shift-JIS, zero-padded), its image sheet (32 bytes, a picture of the
bmp folder; a name starting with "*" keeps the system's cursor), the cell
width and height, a hot spot per state column (16 x 2 int32) and an
animation per state column (16 x (frames int32, milliseconds uint32)).

The sample has one kind, "Standard", that keeps the system's cursor.
usage: make_sample_cursor.py OUT"""
import struct
import sys

KINDS = [("Standard", "*arrow")]


def record(name, image):
    out = name.encode("cp932").ljust(64, b"\0")[:64]
    out += image.encode("cp932").ljust(32, b"\0")[:32]
    out += struct.pack("<ii", 0, 0)
    out += b"\0" * (16 * 2 * 4)  # hot spots
    out += b"\0" * (16 * 8)      # animations
    assert len(out) == 360
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1])
    with open(sys.argv[1], "wb") as f:
        for name, image in KINDS:
            f.write(record(name, image))


if __name__ == "__main__":
    main()
