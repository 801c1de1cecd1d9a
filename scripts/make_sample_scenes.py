#!/usr/bin/env python3
"""Draws the pictures the sample's opening story shows behind its windows,
into the staged sample folder (the first argument; the sample folder of
this tree without one), all of them or the parts named after it: "dusk"
(scene_dusk.png), "cave" (scene_cave.png), "map"
(scene_map.png) and "figures" (the others):

  bmp/visual/scene_dusk.png   the first background: a dusk sky over dark
      hills, its lower part deep blue where the message window lies;
  bmp/visual/scene_cave.png   the second background: the cave's mouth in
      teal and moss green, dark at the bottom;
  bmp/visual/lantern.png      a lantern's warm glow on a transparent ground,
      which the story moves, fades and shakes;
  bmp/trans/scene_wipe.png    the rule picture of the cross-fade between the
      two backgrounds: a diagonal sweep with soft ripples, the same value in
      its grey and its alpha (the shader reads the grey, the plain wipe the
      alpha);
  sprite/FIREFLY.spr, .png    an animated sprite: a firefly whose light
      pulses over four frames (the animation "GLOW");
  bmp/stand/s_mira01.png, s_mira02.png, s_tabi01.png, s_tabi02.png,
      s_velinda01.png, s_velinda02.png
      the stand pictures of the guide, the wanderer and Velinda, two poses each
      (arms down; one arm raised), on a transparent ground; their colours
      keep blue low and red above green, so that the stage behind them still
      reads as the warm dusk the story's screenshot checks look for;
  bmp/visual/scene_map.png    the map of the detour: parchment with the
      cave's mouth on the left and the training field on the right, each
      named under its link ("苔むした洞窟", "訓練場");
  sprite/MAPLINK.spr, .png    the map's two links: a cave and a field sign,
      each resting ("CAVE_N", "FIELD_N"), hovered with a pulsing gold ring
      ("CAVE_H", "FIELD_H") and flashing once when chosen ("CAVE_C",
      "FIELD_C").

The map's names are drawn with the face the title's pictures use
(make_sample_title.py); where FreeType or the face is missing they are left
out. The output depends on nothing but this script, make_sample_title.py and
the face."""
import math
import os
import sys

import sample_png
from make_sample_sprites import spa4
from make_sample_title import Text, ink, ink_rows

W, H = 1280, 720


def clamp(t):
    """t held to 0-1, as max(0.0, min(1.0, t)) holds it. The big pictures
    below mix their colours inline, a + (b - a) * clamp(t) channel by
    channel: a call for each of their millions of mixes was most of their
    time."""
    return (t if t > 0.0 else 0.0) if t < 1.0 else 1.0


def dusk():
    """The first background, as a row function for sample_png.write_rows."""
    # The hills' ridge: two slow waves.
    ridges = [470 + 40 * math.sin(x / 170.0) + 25 * math.sin(x / 61.0 + 1.3) for x in range(W)]
    hypot = math.hypot

    def row(y):
        out = []
        # The setting sun, low over the ridge, reaches no row 70 or more away
        # from its centre.
        sun = abs(y - 430) < 70
        for x, ridge in enumerate(ridges):
            if y > ridge:
                t = (y - ridge) / 200.0
                t = (t if t > 0.0 else 0.0) if t < 1.0 else 1.0
                r, g, b = 34 + (10 - 34) * t, 30 + (14 - 30) * t, 70 + (48 - 70) * t
            else:
                t = 1 - y / ridge
                t = (t if t > 0.0 else 0.0) if t < 1.0 else 1.0
                r, g, b = 250 + (70 - 250) * t, 150 + (60 - 150) * t, 90 + (140 - 90) * t
                if sun:
                    d = hypot(x - 900, y - 430)
                    if d < 70:
                        t = 1 - d / 70.0
                        t = (t if t > 0.0 else 0.0) if t < 1.0 else 1.0
                        r, g, b = r + (255 - r) * t, g + (230 - g) * t, b + (150 - b) * t
            out += (r, g, b, 255)
        return out

    return row


def cave():
    """The second background, as a row function for sample_png.write_rows."""
    # The cave's mouth: an arch of teal light in dark rock.
    across = [dx * dx for dx in ((x - 640) / 420.0 for x in range(W))]
    moss_across = [0.5 * math.sin(x / 37.0) for x in range(W)]

    def row(y):
        out = []
        dy = (y - 560) / 420.0
        down = dy * dy
        mouth = y < 560
        moss_down = math.sin(y / 23.0)
        dark = y > 520
        if dark:
            shade = clamp((y - 520) / 200.0)
        for reach, moss in zip(across, moss_across):
            reach += down
            if reach < 1 and mouth:
                t = (reach if reach > 0.0 else 0.0) if reach < 1.0 else 1.0
                r, g, b = 70 + (20 - 70) * t, 170 + (60 - 170) * t, 160 + (70 - 160) * t
            else:
                t = 0.5 + moss * moss_down
                t = (t if t > 0.0 else 0.0) if t < 1.0 else 1.0
                r, g, b = 30 + (15 - 30) * t, 60 + (30 - 60) * t, 35 + (22 - 35) * t
            if dark:
                r, g, b = r + (8 - r) * shade, g + (16 - g) * shade, b + (40 - b) * shade
            out += (r, g, b, 255)
        return out

    return row


def lantern(x, y):
    d = math.hypot(x - 48, y - 48) / 48.0
    if d >= 1:
        return (0, 0, 0, 0)
    glow = (1 - d) ** 1.5
    return (255, 200 + 40 * glow, 90 + 100 * glow, 255 * glow)


def wipe():
    """The rule picture, as a row function for sample_png.write_rows."""
    # 0 at the top left, 255 at the bottom right, rippled.
    across = [(x / 512.0, 0.04 * math.sin(x / 9.0)) for x in range(512)]

    def row(y):
        out = []
        down = y / 256.0
        for along, ripple in across:
            v = max(0, min(255, int(((along + down) / 2 + ripple) * 255)))
            out += (v, v, v, v)
        return out

    return row


FIREFLY = 32


def firefly_sheet(x, y):
    frame = x // FIREFLY
    cx, cy = x % FIREFLY - FIREFLY / 2 + 0.5, y - FIREFLY / 2 + 0.5
    light = 0.55 + 0.45 * math.sin(frame * math.pi / 2)
    d = math.hypot(cx, cy) / (FIREFLY / 2)
    if d >= 1:
        return (0, 0, 0, 0)
    a = (1 - d) ** 2 * 255 * light
    return (220, 255, 120, a)


STAND_W, STAND_H = 260, 520

# (hair, skin, clothes, trim) of each character; every colour has blue at
# most 130 and red plus blue above green.
PALETTES = {
    "mira": ((150, 60, 50), (235, 185, 125), (190, 50, 90), (120, 30, 60)),
    "tabi": ((110, 70, 60), (230, 180, 120), (100, 70, 120), (70, 40, 90)),
    "velinda": ((70, 40, 110), (230, 185, 125), (60, 90, 120), (50, 40, 100)),
}


def stand(palette, raised):
    """A stand picture, as a row function for sample_png.write_rows."""
    hair, skin, clothes, trim = (colour + (255,) for colour in palette)
    clear = (0, 0, 0, 0)
    cx = STAND_W / 2
    # Per column: its share of the head's ellipse, its distance from the
    # middle and whether an eye lies in it.
    columns = [(((x - cx) / 46) ** 2, abs(x - cx), abs(x - (cx - 16)) <= 4 or abs(x - (cx + 16)) <= 4)
               for x in range(STAND_W)]

    def row(y):
        out = []
        head = ((y - 95) / 54) ** 2
        crown = y < 82
        eyes = 100 <= y <= 106
        smile = raised and 124 <= y <= 127
        neck = 145 <= y <= 165
        # the body: a robe widening toward the feet
        body = 160 <= y <= 500
        if body:
            half = 48 + (y - 160) * 0.22
            hem = (y - 160) % 90 < 4
        # the arms: down at the sides, or the right one raised
        arms = []
        for side in (-1, 1):
            up = raised and side == 1
            sx = cx + side * 58
            if up:
                if 60 <= y <= 190:
                    arms.append((sx + 10 + (y - 190) * -0.12, skin if y < 85 else clothes))
            elif 170 <= y <= 360:
                arms.append((sx + side * (y - 170) * 0.08, skin if y > 335 else clothes))
        for x, (across, off, eye) in enumerate(columns):
            # head and hair
            if across + head <= 1.0:
                if crown or off > 36:
                    out += hair
                elif eyes and eye:
                    out += (80, 30, 50, 255)  # eyes
                elif smile and off <= 10:
                    out += (170, 60, 70, 255)  # a smile in the second pose
                else:
                    out += skin
            elif neck and off <= 12:
                out += skin
            elif body and off <= half:
                out += trim if half - off < 5 or hem else clothes
            else:
                for centre, colour in arms:
                    if abs(x - centre) <= 13:
                        out += colour
                        break
                else:
                    out += clear
        return out

    return row


def inside(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


# The map's links: where the story puts them (the screen's share across and
# down) and the name written under each.
MAP_LINKS = [(0.3, 0.45, "苔むした洞窟"), (0.7, 0.45, "訓練場")]
MAP_CAPTION_SIZE = 30


def parchment(captions=()):
    """The map, as a row function for sample_png.write_rows, with the
    captions (masks of Text.mask, or None) under the links."""
    inks = {}
    for (u, v, _), mask in zip(MAP_LINKS, captions):
        if mask:
            for y, covered in ink_rows(mask, int(u * W) - mask[0] // 2, int(v * H) + 70, W, H).items():
                inks.setdefault(y, []).extend(covered)
    # Per column: the grain's phase, the dotted path from the cave to the
    # field (its height, where a dot lies in the column) and the frame.
    columns = [(x / 13.0, 360 + 40 * math.sin((x - 380) / 160.0) if 420 <= x <= 860 and (x // 14) % 2 == 0 else None,
                x < 24 or W - 1 - x < 24) for x in range(W)]
    sin = math.sin

    def row(y):
        out = []
        wave, grain_down = sin(y / 29.0), sin(y / 17.0)
        # a frame round the map
        framed_row = y < 24 or H - 1 - y < 24
        for phase, path, framed in columns:
            t = 0.5 + 0.5 * sin(phase + wave) * grain_down
            t = (t if t > 0.0 else 0.0) if t < 1.0 else 1.0
            r, g, b = 226 + (200 - 226) * t, 200 + (170 - 200) * t, 150 + (120 - 150) * t
            if path is not None and abs(y - path) < 4:
                r, g, b = (140, 70, 50)
            if framed_row or framed:
                r, g, b = r + (110 - r) * 0.7, g + (60 - g) * 0.7, b + (40 - b) * 0.7
            out += (r, g, b, 255)
        ink(out, inks.get(y, ()), (90, 50, 30))
        return out

    return row


LINK = 128
# The cells of the map's links: (sign, state, frame); state 0 resting,
# 1 and 2 the hover's two frames, 3 and 4 the chosen flash.
LINK_CELLS = [(sign, state) for sign in ("CAVE", "FIELD") for state in range(5)]


def link_sign(sign, u, v):
    if sign == "CAVE":
        if inside(u, v + 6, 0, 0, 40, 38) and v < 26:
            inner = inside(u, v + 4, 0, 0, 26, 28)
            return (40, 90, 90, 255) if inner else (90, 80, 70, 255)
    else:
        if abs(u) <= 38 and 0 <= v <= 30:
            return (70, 140, 60, 255) if (int(u + 40) // 10) % 2 else (90, 160, 70, 255)
        if abs(u + 20) <= 2 and -36 <= v <= 0:
            return (90, 60, 40, 255)  # the flag's pole
        if -36 <= v <= -18 and 0 <= u + 18 <= 28 - (v + 36) * 0.4:
            return (200, 50, 50, 255)
    return None


def link_sheet(x, y):
    sign, state = LINK_CELLS[x // LINK]
    u, v = x % LINK - LINK / 2 + 0.5, y - LINK / 2 + 0.5
    d = math.hypot(u, v)
    if state in (1, 2) and 50 - 2 * state <= d <= 58:
        return (255, 200, 60, 255)  # the gold ring of the hover, pulsing
    if state == 3 and d <= 60:
        return (255, 255, 255, 220)  # the chosen flash, then the sign in a soft halo
    drawn = link_sign(sign, u, v)
    if drawn:
        return drawn
    if state == 4 and d <= 60:
        return (255, 255, 255, 90)
    return (0, 0, 0, 0)


def draw_dusk(root):
    sample_png.write_rows(os.path.join(root, "bmp", "visual", "scene_dusk.png"), W, H, dusk())


def draw_cave(root):
    sample_png.write_rows(os.path.join(root, "bmp", "visual", "scene_cave.png"), W, H, cave())


def draw_map(root):
    text = Text()
    captions = [text.mask(name, MAP_CAPTION_SIZE) for _, _, name in MAP_LINKS]
    sample_png.write_rows(os.path.join(root, "bmp", "visual", "scene_map.png"), W, H, parchment(captions))


def draw_links(root):
    sprite = os.path.join(root, "sprite")
    sample_png.write_png(os.path.join(sprite, "MAPLINK.png"), LINK * len(LINK_CELLS), LINK, link_sheet)
    cells = [(i + 1, i * LINK, 0) for i in range(len(LINK_CELLS))]
    animations = []
    for k, sign in enumerate(("CAVE", "FIELD")):
        first = 5 * k + 1
        animations += [(sign + "_N", "s200p%d" % first), (sign + "_H", "s250p%d-%d" % (first + 1, first + 2)),
                       (sign + "_C", "s120p%d-%d" % (first + 3, first + 4))]
    with open(os.path.join(sprite, "MAPLINK.spr"), "wb") as f:
        f.write(spa4("MAPLINK.png", cells, animations, (LINK, LINK), (-LINK // 2, -LINK // 2)))


def draw_figures(root):
    """The lantern, the rule picture, the firefly, the stand pictures and the
    map's links."""
    sample_png.write_png(os.path.join(root, "bmp", "visual", "lantern.png"), 96, 96, lantern)
    sample_png.write_rows(os.path.join(root, "bmp", "trans", "scene_wipe.png"), 512, 256, wipe())
    sprite = os.path.join(root, "sprite")
    sample_png.write_png(os.path.join(sprite, "FIREFLY.png"), 4 * FIREFLY, FIREFLY, firefly_sheet)
    cells = [(f + 1, f * FIREFLY, 0) for f in range(4)]
    with open(os.path.join(sprite, "FIREFLY.spr"), "wb") as f:
        f.write(spa4("FIREFLY.png", cells, [("GLOW", "s150p1-4")], (FIREFLY, FIREFLY),
                     (-FIREFLY // 2, -FIREFLY // 2)))
    stands = os.path.join(root, "bmp", "stand")
    for name, palette in PALETTES.items():
        for pose in (1, 2):
            sample_png.write_rows(os.path.join(stands, "s_%s%02d.png" % (name, pose)), STAND_W, STAND_H,
                                  stand(palette, pose == 2))
    draw_links(root)


# The parts a run can be asked for: each background takes about as long as
# the rest together, so the build draws the four side by side.
PARTS = {"dusk": draw_dusk, "cave": draw_cave, "map": draw_map, "figures": draw_figures}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sample")
    parts = sys.argv[2:] or list(PARTS)
    unknown = [p for p in parts if p not in PARTS]
    if unknown:
        sys.exit("make_sample_scenes.py: no part %s (the parts: %s)" % (", ".join(unknown), " ".join(PARTS)))
    for sub in ("bmp/visual", "bmp/trans", "bmp/stand", "sprite"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    for part in parts:
        PARTS[part](root)


if __name__ == "__main__":
    main()
