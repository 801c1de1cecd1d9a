#!/usr/bin/env python3
"""Draws the sample game's radar symbols into sample/bmp/battle/radar.png: a
64 x 64 picture of four white shapes on transparent ground, one per quarter,
which the radar tints with each kind's colour. Top left the ring of a ping,
top right the round mark of units, bottom left a diamond, bottom right a
square. Run again to remake it; the output depends on nothing but this
script."""
import math
import os

import sample_png

OUT = os.path.join(os.path.dirname(__file__), "..", "sample", "bmp", "battle", "radar.png")
SIZE = 64
HALF = SIZE // 2
# Each shape keeps a margin inside its quarter, so linear sampling at a
# quarter's edge never reaches the neighbour.
RADIUS = HALF / 2 - 2.0


def coverage(distance):
    """Alpha of a pixel whose centre lies `distance` inside a shape's edge."""
    return max(0.0, min(1.0, distance + 0.5))


def ring(dx, dy):
    d = math.hypot(dx, dy)
    return min(coverage(RADIUS - d), coverage(d - (RADIUS - 3.0)))


def disc(dx, dy):
    return coverage(RADIUS - math.hypot(dx, dy))


def diamond(dx, dy):
    return coverage((RADIUS - abs(dx) - abs(dy)) / math.sqrt(2.0))


def square(dx, dy):
    return coverage(RADIUS * 0.8 - max(abs(dx), abs(dy)))


SHAPES = [[ring, disc], [diamond, square]]


def pixel(x, y):
    qx, qy = x // HALF, y // HALF
    dx = (x % HALF) + 0.5 - HALF / 2
    dy = (y % HALF) + 0.5 - HALF / 2
    alpha = SHAPES[qy][qx](dx, dy)
    return (255, 255, 255, round(alpha * 255))


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    sample_png.write_png(OUT, SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
