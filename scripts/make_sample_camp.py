#!/usr/bin/env python3
"""Makes the sounds and frame pictures of the sample's menus (the camp's
menus, panels and balloon, and the message boxes) into the staged sample
folder (the one argument):

  sound/se001.wav  decide: a short rising blip;
  sound/se002.wav  cancel: a short falling blip;
  sound/se003.wav  refused: a low double buzz;
  sound/se005.wav  a screenshot: a short shutter click;
  sound/se087.wav  a trade: two bright coin pings;
  bmp/frame0.png   a menu's fill, tiled: deep blue, opaque, so that nothing
                   behind a list (the town's places) shows through it;
  bmp/frame1.png   the left and right edges (left and right halves);
  bmp/frame2.png   the top and bottom edges (upper and lower halves);
  bmp/frame3.png   the four corners (the four quarters);
  bmp/frame4.png, bmp/frame5.png  the scroll bar and the buttons;
  bmp/balloon.png  the description balloon's 4 x 4 cells, parchment, opaque
                   (the dungeon's description box is see-through by its own
                   opacity, btConfig 214 and 215);
  data/mainFrame.dat  the frame set's metrics: sixteen zeros, the defaults.

The output depends on nothing but this script and sample_png.py."""
import math
import os
import struct
import sys

import sample_png

RATE = 22050


def tone(parts, volume=9000):
    """Each part (start Hz, end Hz, seconds, square) a sweep with soft edges."""
    samples = []
    for start, end, seconds, square in parts:
        n = int(RATE * seconds)
        phase = 0.0
        for i in range(n):
            f = start + (end - start) * i / max(1, n - 1)
            phase += 2 * math.pi * f / RATE
            v = math.sin(phase)
            if square:
                v = 1.0 if v >= 0 else -1.0
            envelope = min(1.0, i / (0.005 * RATE), (n - i) / (0.02 * RATE))
            samples.append(int(v * envelope * volume))
    return samples


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", len(data)) + data)


def main():
    root = sys.argv[1]
    os.makedirs(os.path.join(root, "sound"), exist_ok=True)
    sounds = {
        "se001": tone([(880, 1320, 0.07, False)]),
        "se002": tone([(990, 660, 0.07, False)]),
        "se003": tone([(150, 150, 0.08, True), (0, 0, 0.03, False), (150, 150, 0.08, True)], 5000),
        "se005": tone([(3000, 3000, 0.015, True), (0, 0, 0.03, False), (2200, 2200, 0.02, True)], 4000),
        "se087": tone([(1760, 1760, 0.06, False), (2349, 2349, 0.12, False)]),
    }
    for name, samples in sounds.items():
        write_wav(os.path.join(root, "sound", name + ".wav"), samples)
    write_frames(root)


FILL = (24, 32, 72, 255)
GOLD = (214, 186, 112, 255)
CLEAR = (0, 0, 0, 0)
SIZE = 16
HALF = SIZE // 2


def edge_pixel(d):
    """A pixel d from the outer edge of a frame side (0 outermost): a gold
    line two pixels in, the fill inside it."""
    if d < 3:
        return CLEAR
    if d < 5:
        return GOLD
    return FILL


def write_frames(root):
    bmp = os.path.join(root, "bmp")
    os.makedirs(bmp, exist_ok=True)
    png = sample_png.write_png
    png(os.path.join(bmp, "frame0.png"), SIZE, SIZE, lambda x, y: FILL)
    png(os.path.join(bmp, "frame1.png"), SIZE, SIZE, lambda x, y: edge_pixel(x if x < HALF else SIZE - 1 - x))
    png(os.path.join(bmp, "frame2.png"), SIZE, SIZE, lambda x, y: edge_pixel(y if y < HALF else SIZE - 1 - y))

    def corner(x, y):
        dx = x if x < HALF else SIZE - 1 - x
        dy = y if y < HALF else SIZE - 1 - y
        # A rounded corner: the distance from the quarter's inner point.
        r = math.hypot(HALF - dx, HALF - dy)
        return edge_pixel(int(HALF - r)) if r <= HALF else CLEAR

    png(os.path.join(bmp, "frame3.png"), SIZE, SIZE, corner)
    png(os.path.join(bmp, "frame4.png"), SIZE, SIZE, lambda x, y: GOLD if 2 <= x % HALF <= 5 else CLEAR)
    png(os.path.join(bmp, "frame5.png"), SIZE, SIZE, lambda x, y: GOLD if 2 <= x % HALF <= 5 and 2 <= y % HALF <= 5 else CLEAR)

    cell = 12

    def balloon(x, y):
        cx, cy = x // cell, y // cell
        if cx > 2 or cy > 2:
            return CLEAR
        # The outer rim of the 3 x 3 box of cells.
        d = min(x, y, 3 * cell - 1 - x, 3 * cell - 1 - y)
        if d < 1:
            return CLEAR
        if d < 2:
            return (90, 74, 50, 255)
        return (240, 241, 218, 255)

    png(os.path.join(bmp, "balloon.png"), 4 * cell, 4 * cell, balloon)
    os.makedirs(os.path.join(root, "data"), exist_ok=True)
    with open(os.path.join(root, "data", "mainFrame.dat"), "wb") as f:
        f.write(bytes(64))


if __name__ == "__main__":
    main()
