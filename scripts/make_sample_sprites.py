#!/usr/bin/env python3
"""Draws the sample game's unit figures as sprite-animation files (".spr",
version "SPA4") with their picture sheets into a folder, by default the
"sprite" folder of the packed sample: UNIT/CH000 for the units (five
direction images, two frames each), UNIT/CH001 for the items (one image),
UNIT/CH003 for the stairs down, UNIT/CH004 for the snare and UNIT/CH005 for
the tripwire (one image each), and tupa, the story's page-end mark (below).
The output depends on nothing but this script.

A direction image d of a motion is the animation "STAND_<d>": 0 shows the
figure's back, 4 its front, 1 to 3 the turns between them facing left; the
sprite part mirrors them for the other side. Every frame is a 64 x 128 cell
standing on its anchor (its bottom middle).

The page-end mark shows which read mode runs by its seven animations: a
white arrow bobbing down ("STANDARD"), a green play sign ("AUTO") and an
orange double arrow ("SKIP"), each mode opened by a growing sign
("AUTO_BEGIN", "SKIP_BEGIN") and closed by a shrinking one ("AUTO_END",
"SKIP_END"); its 32 x 32 cells are centred on the mark's point."""
import math
import os
import struct
import sys

import sample_png

CELL_W, CELL_H = 64, 128
SHEET_W, SHEET_H = 512, 256
FRAME_MS = 250


def spa4(texture, cells, animations, size=(CELL_W, CELL_H), anchor=(-CELL_W // 2, -CELL_H)):
    """The file's bytes: one texture, its cells (frame, x, y) of one size
    placed by one anchor offset, and the named animation texts."""
    out = b"SPA4" + struct.pack("<4H", 1, len(cells), 0, len(animations))
    out += texture.encode().ljust(252, b"\0") + struct.pack("<I", 0)
    for frame, x, y in cells:
        out += struct.pack("<2H6h", 0, frame, x, y, size[0], size[1], anchor[0], anchor[1])
    text_at = len(out) + 36 * len(animations)
    for name, text in animations:
        out += name.encode().ljust(32, b"\0") + struct.pack("<2H", text_at, len(text))
        text_at += len(text)
    return out + b"".join(text.encode() for _, text in animations)


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def unit_pixel(image, frame, x, y):
    """A hooded wanderer: body, head and, turned by the image, a face."""
    bob = 2 if frame else 0
    turn = (image - 2) / 2.0  # -1 the back, 0 the side, 1 the front
    if inside_ellipse(x, y, 32, 20 + bob, 15, 15):  # head
        face_x = 32 - 8 * math.cos(turn * math.pi / 2) * (1 if image in (1, 2, 3) else 0)
        if image != 0 and inside_ellipse(x, y, face_x, 22 + bob, 9, 10):
            if image >= 1 and abs(y - (20 + bob)) <= 1 and (abs(x - (face_x - 4)) <= 1 or
                                                             (image == 4 and abs(x - (face_x + 4)) <= 1)):
                return (30, 20, 20, 255)  # eyes
            return (240, 200, 160, 255)  # face
        return (60, 90, 160, 255)  # hood
    if inside_ellipse(x, y, 32, 72 + bob // 2, 20, 38) and y < 118:  # cloak
        shade = 130 + int(40 * turn)
        return (50, shade - 40, shade, 255)
    if 112 <= y <= 124 and (18 <= x <= 28 or 36 <= x <= 46):  # feet
        return (70, 50, 30, 255)
    return (0, 0, 0, 0)


def item_pixel(frame, x, y):
    """A small chest, its lid lifting a little in the second frame."""
    lid = 3 if frame else 0
    if 16 <= x <= 48 and 100 <= y <= 124:
        return (150, 100, 40, 255) if (x - 16) % 8 else (110, 70, 30, 255)
    if 16 <= x <= 48 and 88 - lid <= y < 100 - lid:
        return (180, 130, 60, 255)
    if 29 <= x <= 35 and 96 <= y <= 104:
        return (230, 200, 60, 255)
    return (0, 0, 0, 0)


def stairs_pixel(frame, x, y):
    """The stairs down: a stone frame round a dark well whose steps go down
    and away, lit a little less at every step; the second frame the same."""
    del frame
    if not (4 <= x <= 59 and 84 <= y <= 126):
        return (0, 0, 0, 0)
    if x <= 7 or x >= 56 or y <= 87 or y >= 123:
        return (120, 115, 105, 255) if (x + y) % 6 else (95, 90, 82, 255)  # the frame's stones
    step = (y - 88) // 7  # 0 the top step, 4 the deepest
    if (y - 88) % 7 == 0:
        return (20, 18, 16, 255)  # the edge of a step
    shade = max(150 - 28 * step, 24)
    return (shade, shade - 6, shade - 14, 255)


def snare_pixel(frame, x, y):
    """The snare: a noose of rope lying open on the floor round a peg, its
    loose end trailing off; the second frame the same."""
    del frame
    cx, cy = 32.0, 112.0
    d = ((x - cx) / 22.0) ** 2 + ((y - cy) / 9.0) ** 2
    if 0.72 <= d <= 1.0:
        return (176, 140, 86, 255) if (x + y) % 4 else (130, 100, 60, 255)  # the rope's twist
    if 30 <= x <= 34 and 100 <= y <= 114:
        return (96, 70, 44, 255)  # the peg
    if 54 <= x <= 62 and 108 <= y <= 111 and (x + y) % 3:
        return (176, 140, 86, 255)  # the loose end
    return (0, 0, 0, 0)


def tripwire_pixel(frame, x, y):
    """The tripwire: a thin wire stretched low between two pegs; the second
    frame the same."""
    del frame
    if (6 <= x <= 10 or 53 <= x <= 57) and 100 <= y <= 118:
        return (96, 70, 44, 255)  # the pegs
    if 10 < x < 53 and 104 <= y <= 105:
        return (200, 200, 210, 255)  # the wire
    return (0, 0, 0, 0)


def write_figure(folder, name, images, pixel):
    """The sheet: image i's two frames side by side in row i // 4."""
    cells, animations = [], []
    places = {}
    for i in range(images):
        for f in range(2):
            frame = 2 * i + f + 1
            x = ((2 * i + f) % 8) * CELL_W
            y = ((2 * i + f) // 8) * CELL_H
            places[(x // CELL_W, y // CELL_H)] = (i, f)
            cells.append((frame, x, y))
        animations.append(("STAND_%d" % i, "s%dp%d-%d" % (FRAME_MS, 2 * i + 1, 2 * i + 2)))

    def sheet(x, y):
        at = places.get((x // CELL_W, y // CELL_H))
        return pixel(at[0], at[1], x % CELL_W, y % CELL_H) if at else (0, 0, 0, 0)

    sample_png.write_png(os.path.join(folder, name + ".png"), SHEET_W, SHEET_H, sheet)
    with open(os.path.join(folder, name + ".spr"), "wb") as f:
        f.write(spa4(name + ".png", cells, animations))


MARK = 32
# The mark's animations in order, each two frames: (name, frame time in ms).
MARK_ANIMATIONS = [("STANDARD", 300), ("AUTO_BEGIN", 90), ("AUTO", 300), ("AUTO_END", 90),
                   ("SKIP_BEGIN", 90), ("SKIP", 200), ("SKIP_END", 90)]


def mark_pixel(animation, frame, x, y):
    """One frame of the page-end mark, in a 32 x 32 cell centred on 16, 16."""
    name = MARK_ANIMATIONS[animation][0]
    mode = name.split("_")[0]
    # The begin frames grow the sign, the end frames shrink it.
    scale = {"BEGIN": (0.45, 0.75), "END": (0.75, 0.45)}.get(name.split("_")[-1], (1.0, 1.0))[frame]
    u, v = (x + 0.5 - 16) / scale, (y + 0.5 - 16) / scale
    if mode == "STANDARD":
        v -= 3 * frame  # bobs down
        inside = -8 <= v <= 6 and abs(u) <= (6 - v) * 0.6
        return (255, 255, 255, 255) if inside else (20, 20, 40, 160) if -9 <= v <= 7 and abs(u) <= (7 - v) * 0.6 + 1 else (0, 0, 0, 0)
    if mode == "AUTO":
        u -= 2 * frame  # nudges right
        inside = -8 <= u <= 8 and abs(v) <= (8 - u) * 0.55
        return (90, 230, 110, 255) if inside else (0, 0, 0, 0)
    u -= 3 * frame
    for start in (-10, 0):
        w = u - start
        if 0 <= w <= 9 and abs(v) <= (9 - w) * 0.8:
            return (255, 160, 50, 255)
    return (0, 0, 0, 0)


def write_page_end_mark(folder):
    """tupa: 14 frames of 32 x 32 on a 256 x 64 sheet, eight a row."""
    cells, animations, places = [], [], {}
    for a, (name, ms) in enumerate(MARK_ANIMATIONS):
        for f in range(2):
            n = 2 * a + f
            cells.append((n + 1, (n % 8) * MARK, (n // 8) * MARK))
            places[(n % 8, n // 8)] = (a, f)
        animations.append((name, "s%dp%d-%d" % (ms, 2 * a + 1, 2 * a + 2)))

    def sheet(x, y):
        at = places.get((x // MARK, y // MARK))
        return mark_pixel(at[0], at[1], x % MARK, y % MARK) if at else (0, 0, 0, 0)

    sample_png.write_png(os.path.join(folder, "tupa.png"), 8 * MARK, 2 * MARK, sheet)
    with open(os.path.join(folder, "tupa.spr"), "wb") as f:
        f.write(spa4("tupa.png", cells, animations, (MARK, MARK), (-MARK // 2, -MARK // 2)))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sample", "sprite")
    folder = os.path.join(root, "UNIT")
    os.makedirs(folder, exist_ok=True)
    write_figure(folder, "CH000", 5, unit_pixel)
    write_figure(folder, "CH001", 1, lambda image, frame, x, y: item_pixel(frame, x, y))
    write_figure(folder, "CH003", 1, lambda image, frame, x, y: stairs_pixel(frame, x, y))
    write_figure(folder, "CH004", 1, lambda image, frame, x, y: snare_pixel(frame, x, y))
    write_figure(folder, "CH005", 1, lambda image, frame, x, y: tripwire_pixel(frame, x, y))
    write_page_end_mark(root)


if __name__ == "__main__":
    main()
