#!/usr/bin/env python3
"""Draws the pictures the sample's opening story shows behind its windows,
into the staged sample folder (the one argument):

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
      pulses over four frames (the animation "GLOW").

The output depends on nothing but this script."""
import math
import os
import sys

import sample_png
from make_sample_sprites import spa4

W, H = 1280, 720


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def dusk(x, y):
    # The hills' ridge: two slow waves.
    ridge = 470 + 40 * math.sin(x / 170.0) + 25 * math.sin(x / 61.0 + 1.3)
    if y > ridge:
        r, g, b = mix((34, 30, 70), (10, 14, 48), (y - ridge) / 200.0)
    else:
        r, g, b = mix((250, 150, 90), (70, 60, 140), 1 - y / ridge)
        # The setting sun, low over the ridge.
        d = math.hypot(x - 900, y - 430)
        if d < 70:
            r, g, b = mix((r, g, b), (255, 230, 150), 1 - d / 70.0)
    return (r, g, b, 255)


def cave(x, y):
    # The cave's mouth: an arch of teal light in dark rock.
    dx, dy = (x - 640) / 420.0, (y - 560) / 420.0
    inside = dx * dx + dy * dy
    if inside < 1 and y < 560:
        r, g, b = mix((70, 170, 160), (20, 60, 70), inside)
    else:
        moss = 0.5 + 0.5 * math.sin(x / 37.0) * math.sin(y / 23.0)
        r, g, b = mix((30, 60, 35), (15, 30, 22), moss)
    if y > 520:
        r, g, b = mix((r, g, b), (8, 16, 40), (y - 520) / 200.0)
    return (r, g, b, 255)


def lantern(x, y):
    d = math.hypot(x - 48, y - 48) / 48.0
    if d >= 1:
        return (0, 0, 0, 0)
    glow = (1 - d) ** 1.5
    return (255, 200 + 40 * glow, 90 + 100 * glow, 255 * glow)


def wipe(x, y):
    # 0 at the top left, 255 at the bottom right, rippled.
    t = (x / 512.0 + y / 256.0) / 2 + 0.04 * math.sin(x / 9.0)
    v = max(0, min(255, int(t * 255)))
    return (v, v, v, v)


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


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sample")
    visual = os.path.join(root, "bmp", "visual")
    trans = os.path.join(root, "bmp", "trans")
    sprite = os.path.join(root, "sprite")
    for folder in (visual, trans, sprite):
        os.makedirs(folder, exist_ok=True)
    sample_png.write_png(os.path.join(visual, "scene_dusk.png"), W, H, dusk)
    sample_png.write_png(os.path.join(visual, "scene_cave.png"), W, H, cave)
    sample_png.write_png(os.path.join(visual, "lantern.png"), 96, 96, lantern)
    sample_png.write_png(os.path.join(trans, "scene_wipe.png"), 512, 256, wipe)
    sample_png.write_png(os.path.join(sprite, "FIREFLY.png"), 4 * FIREFLY, FIREFLY, firefly_sheet)
    cells = [(f + 1, f * FIREFLY, 0) for f in range(4)]
    with open(os.path.join(sprite, "FIREFLY.spr"), "wb") as f:
        f.write(spa4("FIREFLY.png", cells, [("GLOW", "s150p1-4")], (FIREFLY, FIREFLY),
                     (-FIREFLY // 2, -FIREFLY // 2)))


if __name__ == "__main__":
    main()
