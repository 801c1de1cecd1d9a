#!/usr/bin/env python3
"""Checks a screenshot of the sample's battle for the units' footers: pixels
of the enemies' gauge colour and of the player's gauge colour (the pictures
scripts/make_sample_hud.py draws). Prints both counts; exits 1 when the
player's footer is missing (the camera looks at the player, and may keep
every enemy out of the picture). Usage: footer_pixels.py SHOT.png"""
import struct
import sys
import zlib

ENEMY_GAUGE = (240, 200, 70)
PLAYER_GAUGE = (90, 220, 120)
TOLERANCE = 24
# A footer's gauge is 40 x 4 virtual pixels: even shrunk to a 4:3 window a
# few dozen pixels of its fill remain.
AT_LEAST = 20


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
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, bpp, rows


def count(width, bpp, rows, colour):
    n = 0
    for line in rows:
        for x in range(width):
            o = x * bpp
            if all(abs(line[o + i] - colour[i]) <= TOLERANCE for i in range(3)):
                n += 1
    return n


def main():
    width, bpp, rows = read_png(sys.argv[1])
    enemy = count(width, bpp, rows, ENEMY_GAUGE)
    player = count(width, bpp, rows, PLAYER_GAUGE)
    print("footer pixels: enemies %d, player %d" % (enemy, player))
    return 0 if player >= AT_LEAST else 1


if __name__ == "__main__":
    sys.exit(main())
