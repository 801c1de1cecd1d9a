#!/usr/bin/env python3
"""Makes the pictures of the sample's save and load screens into the staged
sample folder (the one argument):

  bmp/thumbnail_empty.png  an empty slot's picture: a dim slate with a frame;
  bmp/save.png, bmp/load.png  the screens' headings: a tray with an arrow
      going in (save, blue) or coming out (load, rose);
  bmp/bin.png    the waste bin a save is dragged onto;
  bmp/new.png    the mark of the newest saves: a gold star;
  bmp/quick.png  the mark of the quick slot: a cyan bolt.

The output depends on nothing but this script and sample_png.py."""
import os
import sys

import sample_png


def inside_polygon(x, y, points):
    """Even-odd test of the pixel centre against the polygon."""
    px, py = x + 0.5, y + 0.5
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def empty_thumbnail(x, y):
    w, h = 256, 144
    if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
        return (90, 100, 120, 255)
    stripe = ((x + y) // 12) % 2
    v = 38 + stripe * 8
    return (v, v + 4, v + 12, 255)


def heading(colour, arrow_down):
    r, g, b = colour

    def pixel(x, y):
        # The tray: a U of 6-pixel walls at the bottom.
        tray = (14 <= x <= 82 and 50 <= y <= 56) or (14 <= x <= 20 and 34 <= y <= 56) or (76 <= x <= 82 and 34 <= y <= 56)
        if arrow_down:
            arrow = inside_polygon(x, y, [(42, 4), (54, 4), (54, 24), (66, 24), (48, 44), (30, 24), (42, 24)])
        else:
            arrow = inside_polygon(x, y, [(42, 44), (54, 44), (54, 24), (66, 24), (48, 4), (30, 24), (42, 24)])
        if tray or arrow:
            return (r, g, b, 255)
        # A soft glow behind.
        dx, dy = (x - 48) / 48.0, (y - 30) / 30.0
        d = dx * dx + dy * dy
        return (r // 3, g // 3, b // 3, int(max(0.0, 1.0 - d) * 110))

    return pixel


def bin_picture(x, y):
    lid = 6 <= x <= 49 and 8 <= y <= 13
    handle = 20 <= x <= 35 and 3 <= y <= 8 and not (23 <= x <= 32 and y >= 5)
    body = inside_polygon(x, y, [(9, 16), (46, 16), (42, 60), (13, 60)])
    ribs = body and x in (20, 21, 27, 28, 34, 35) and 21 <= y <= 55
    if ribs:
        return (60, 70, 80, 255)
    if lid or handle or body:
        return (170, 185, 200, 255)
    return (0, 0, 0, 0)


def star(x, y):
    import math
    points = []
    for k in range(10):
        radius = 9.5 if k % 2 == 0 else 4.0
        a = -math.pi / 2 + k * math.pi / 5
        points.append((12 + radius * math.cos(a), 12 + radius * math.sin(a)))
    return (255, 210, 60, 255) if inside_polygon(x, y, points) else (0, 0, 0, 0)


def bolt(x, y):
    return (90, 230, 255, 255) if inside_polygon(x, y, [(14, 1), (5, 13), (11, 13), (8, 23), (19, 9), (13, 9), (17, 1)]) else (0, 0, 0, 0)


def main():
    stage = sys.argv[1]
    folder = os.path.join(stage, "bmp")
    os.makedirs(folder, exist_ok=True)
    sample_png.write_png(os.path.join(folder, "thumbnail_empty.png"), 256, 144, empty_thumbnail)
    sample_png.write_png(os.path.join(folder, "save.png"), 96, 60, heading((110, 170, 255), True))
    sample_png.write_png(os.path.join(folder, "load.png"), 96, 60, heading((255, 150, 160), False))
    sample_png.write_png(os.path.join(folder, "bin.png"), 56, 64, bin_picture)
    sample_png.write_png(os.path.join(folder, "new.png"), 24, 24, star)
    sample_png.write_png(os.path.join(folder, "quick.png"), 24, 24, bolt)


if __name__ == "__main__":
    main()
