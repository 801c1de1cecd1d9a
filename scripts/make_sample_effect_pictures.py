#!/usr/bin/env python3
"""Draws the sample game's effect pictures (soft white shapes; the effects
tint them) into sample/bmp/effect/. Run again to remake them."""
import math
import os

import sample_png

OUT = os.path.join(os.path.dirname(__file__), "..", "sample", "bmp", "effect")


def write_png(path, size, alpha_of):
    def pixel(x, y):
        a = max(0.0, min(1.0, alpha_of((x + 0.5) / size, (y + 0.5) / size)))
        return (255, 255, 255, int(round(a * 255)))

    sample_png.write_png(path, size, size, pixel)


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
