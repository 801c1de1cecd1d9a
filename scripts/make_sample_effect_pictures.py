#!/usr/bin/env python3
"""Draws the sample game's effect pictures (soft white shapes; the effects
tint them) into sample/bmp/effect/. Run again to remake them."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "sample", "bmp", "effect")


def write_png(path, size, alpha_of):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            u = (x + 0.5) / size
            v = (y + 0.5) / size
            a = max(0.0, min(1.0, alpha_of(u, v)))
            row += bytes([255, 255, 255, int(round(a * 255))])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def glow(u, v):
    d = math.hypot(u - 0.5, v - 0.5) * 2
    return (1 - d) ** 2 if d < 1 else 0


def band(t):
    d = abs(t - 0.5) * 2
    return (1 - d) ** 1.5 if d < 1 else 0


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "ball_02.png"), 64, glow)
    write_png(os.path.join(OUT, "thunder_00.png"), 32, lambda u, v: band(u))
    write_png(os.path.join(OUT, "effect06.png"), 32, lambda u, v: band(v))
