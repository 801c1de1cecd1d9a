#!/usr/bin/env python3
"""Checks a screenshot of the sample's battle for the units' footers: pixels
of the enemies' gauge colour and of the player's gauge colour (the pictures
scripts/make_sample_hud.py draws). Prints both counts; exits 1 when the
player's footer is missing (the camera looks at the player, and may keep
every enemy out of the picture). Usage: footer_pixels.py SHOT.png"""
import struct
import sys
import zlib
from functools import lru_cache

ENEMY_GAUGE = (240, 200, 70)
PLAYER_GAUGE = (90, 220, 120)
TOLERANCE = 24
# A footer's gauge is 40 x 4 virtual pixels: even shrunk to a 4:3 window a
# few dozen pixels of its fill remain.
AT_LEAST = 20


@lru_cache(maxsize=None)
def _lanes(stride, bpp):
    """For rows of stride bytes read as little-endian integers: the masks of
    every byte's low seven bits and of its top bit, and the shifts (in bits)
    by one pixel of bpp bytes, two, four and so on up to the row's width."""
    low = int.from_bytes(b"\x7f" * stride, "little")
    high = int.from_bytes(b"\x80" * stride, "little")
    shifts = []
    step = bpp
    while step < stride:
        shifts.append(8 * step)
        step *= 2
    return low, high, shifts


def _add_bytes(x, y, low, high):
    """Two rows as integers added byte by byte, each sum modulo 256: the low
    seven bits of each pair are added with no carry out of their byte, and
    the top bit of each sum is that addition's carry into it XOR the pair's
    top bits."""
    return ((x & low) + (y & low)) ^ ((x ^ y) & high)


def _paeth(raw, above, above_left):
    """One channel of a Paeth row, its bytes one pixel apart, undone."""
    out = bytearray(len(raw))
    a = 0
    for i, (r, b, c) in enumerate(zip(raw, above, above_left)):
        # p - a, p - b and p - c of the predictor p = a + b - c.
        pa, pb = b - c, a - c
        pc = abs(pa + pb)
        pa, pb = abs(pa), abs(pb)
        a = (r + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[i] = a
    return out


def _average(raw, above):
    """One channel of an Average row, its bytes one pixel apart, undone."""
    out = bytearray(len(raw))
    a = 0
    for i, (r, b) in enumerate(zip(raw, above)):
        a = (r + (a + b) // 2) & 255
        out[i] = a
    return out


def _unfilter(kind, line, prev, bpp):
    """Undoes a row's filter in place, channel by channel: the left
    neighbour of a byte is the byte of its channel one pixel before."""
    if kind == 1:  # Sub: a running sum along each channel
        # The row as one integer, every channel at once: each step adds to
        # every byte the one a pixel before it, then the one two pixels
        # before, four and so on, until each holds the sum of its channel up
        # to it (a loop over the bytes of the game's screenshots, all of them
        # Sub rows, was most of a check's time).
        low, high, shifts = _lanes(len(line), bpp)
        x = int.from_bytes(line, "little")
        for shift in shifts:
            x = _add_bytes(x, x << shift, low, high)
        line[:] = x.to_bytes(len(line), "little")
    elif kind == 2:  # Up
        low, high, _ = _lanes(len(line), bpp)
        x = _add_bytes(int.from_bytes(line, "little"), int.from_bytes(prev, "little"), low, high)
        line[:] = x.to_bytes(len(line), "little")
    elif kind == 3:
        for ch in range(bpp):
            line[ch::bpp] = _average(line[ch::bpp], prev[ch::bpp])
    elif kind == 4:
        for ch in range(bpp):
            above = prev[ch::bpp]
            line[ch::bpp] = _paeth(line[ch::bpp], above, b"\0" + above[:-1])


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("an 8-bit RGB or RGBA picture is expected")
        elif kind == b"IDAT":
            idat += body
    bpp = 4 if colour == 6 else 3
    stride = width * bpp
    raw = zlib.decompress(idat)
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        _unfilter(kind, line, prev, bpp)
        rows.append(line)
        prev = line
    return width, bpp, rows


def near(colour, tolerance):
    """Per channel, a table giving 1 for the bytes within tolerance of the
    colour's channel and 0 for the others, for bytes.translate."""
    return [bytes(1 if abs(v - c) <= tolerance else 0 for v in range(256)) for c in colour]


def matches(width, bpp, rows, tables):
    """One byte a pixel, row after row: 1 where each of its first three
    channels passes its table, else 0."""
    out = bytearray()
    for line in rows:
        flags = int.from_bytes(line[0::bpp].translate(tables[0]), "big")
        for ch in (1, 2):
            flags &= int.from_bytes(line[ch::bpp].translate(tables[ch]), "big")
        out += flags.to_bytes(width, "big")
    return bytes(out)


def count(width, bpp, rows, colour):
    return matches(width, bpp, rows, near(colour, TOLERANCE)).count(1)


def main():
    width, bpp, rows = read_png(sys.argv[1])
    enemy = count(width, bpp, rows, ENEMY_GAUGE)
    player = count(width, bpp, rows, PLAYER_GAUGE)
    print("footer pixels: enemies %d, player %d" % (enemy, player))
    return 0 if player >= AT_LEAST else 1


if __name__ == "__main__":
    sys.exit(main())
