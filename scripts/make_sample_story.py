#!/usr/bin/env python3
"""Makes what the sample's opening story shows and plays, into the staged
sample folder (the one argument):

  sprite/message.spr, sprite/message.png  the lower window's frame: a gold
      border and a name plate, with the frame's four points (the page-end
      mark, the name, the text, the background) in the group list of its
      animation "FRAME", and the eight buttons of the bar under the window
      (skip, auto, backlog, system menu, save, quick save, load, quick load),
      one animation "<BUTTON>_<STATE>" for each state (ENABLE, OVER, DOWN,
      DISABLE);
  sprite/MsgBack.png  the window's translucent background;
  bmp/face/mira.png   the guide's face;
  bmp/frame4.png      the backlog's scroll controls: the scroll bar's thumb
      in the top-right quarter, the up arrow in the bottom-right one and the
      down arrow in the bottom-left one;
  voice/*.wav         the spoken lines: synthetic speech-like sounds;
  data/mainName.dat   the name table: a plate format and colour per speaker;
  script/story.scb    the story script, from the UTF-8 source story/story.lua
      in the program's code page, as every script of the sample is packed
      (sample_lua.py), the source folder removed from the stage.

The output depends on nothing but this script and the story's source."""
import math
import os
import shutil
import struct
import sys

import sample_lua
import sample_png

SCREEN_W = 1280
FRAME_W, FRAME_H = 1280, 48
# The button bar: eight buttons along the window's bottom edge, their
# pictures in four rows (one a state) below the frame's on the texture.
BUTTONS = ["SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"]
BUTTON_STATES = ["ENABLE", "OVER", "DOWN", "DISABLE"]
BUTTON_W, BUTTON_H = 76, 20
BUTTON_X, BUTTON_Y, BUTTON_STEP = 40, -24, 82
TEXTURE_H = FRAME_H + len(BUTTON_STATES) * BUTTON_H
PLATE_W, PLATE_H = 200, 36
BACK_H = 190

# The frame's points, relative to the window's base line at the bottom of the
# screen: the page-end mark, the name's centre, the text's origin and the
# background's top-left corner.
POINTS = [(1040, -28), (300, -160), (262, -125), (0, -BACK_H)]

MIRA = "ミラ"
WANDERER = "旅人"


def point_word(x, y):
    return (x & 0xFFFF) | ((y & 0xFFFF) << 16)


def frame_sprite():
    """SPA4: one texture, two cells in frame 1 (the border and the plate),
    one group list (the points of animation 0, "FRAME")."""
    cells = [
        # texture, frame, source x, y, w, h, offset x, y
        (0, 1, 0, 0, 1200, 4, 40, -BACK_H + 4),
        # the plate behind the name line (the name point lies half a line below its top)
        (0, 1, 0, 8, PLATE_W, PLATE_H, POINTS[1][0] - PLATE_W // 2, POINTS[1][1] - 13 - 4),
    ]
    animations = [("FRAME", "p1")]
    # Each button's picture in each state is a frame of its own (from 2 on).
    frame = 2
    for b, button in enumerate(BUTTONS):
        for s, state in enumerate(BUTTON_STATES):
            cells.append((0, frame, b * BUTTON_W, FRAME_H + s * BUTTON_H, BUTTON_W, BUTTON_H,
                          BUTTON_X + b * BUTTON_STEP, BUTTON_Y))
            animations.append(("%s_%s" % (button, state), "p%d" % frame))
            frame += 1
    out = b"SPA4" + struct.pack("<4h", 1, len(cells), 1, len(animations))
    out += b"message.png".ljust(252, b"\0") + struct.pack("<i", 0)
    out += struct.pack("<i", len(POINTS)) + b"".join(struct.pack("<I", point_word(x, y)) for x, y in POINTS)
    for c in cells:
        out += struct.pack("<2H6h", *c)
    text_at = len(out) + 36 * len(animations)
    for name, text in animations:
        out += name.encode().ljust(32, b"\0") + struct.pack("<2H", text_at, len(text))
        text_at += len(text)
    return out + b"".join(text.encode() for _, text in animations)


# The buttons' hues, one a button.
BUTTON_HUES = [(90, 150, 230), (90, 200, 120), (200, 170, 90), (170, 120, 210), (220, 120, 90), (230, 90, 140),
               (90, 190, 200), (150, 150, 230)]


def button_pixel(x, y):
    b, s = x // BUTTON_W, (y - FRAME_H) // BUTTON_H
    if b >= len(BUTTONS):
        return (0, 0, 0, 0)
    px, py = x % BUTTON_W, (y - FRAME_H) % BUTTON_H
    r, g, bl = BUTTON_HUES[b]
    border = px < 2 or px >= BUTTON_W - 2 or py < 2 or py >= BUTTON_H - 2
    state = BUTTON_STATES[s]
    if state == "DISABLE":
        grey = (r + g + bl) // 6
        return (grey, grey, grey, 120 if border else 90)
    if border:
        return (250, 230, 160, 255) if state != "ENABLE" else (200, 170, 100, 230)
    # A mark in the middle tells the buttons apart: b + 1 short bars.
    mark = abs(py - BUTTON_H // 2) <= 3 and (px - (BUTTON_W // 2 - 4 * (b + 1))) % 8 < 4 and \
        BUTTON_W // 2 - 4 * (b + 1) <= px < BUTTON_W // 2 + 4 * (b + 1)
    if mark:
        return (255, 255, 255, 255)
    if state == "OVER":
        return (min(255, r + 50), min(255, g + 50), min(255, bl + 50), 230)
    if state == "DOWN":
        return (r // 2, g // 2, bl // 2, 240)
    return (r, g, bl, 200)


def frame_pixel(x, y):
    if y >= FRAME_H:
        return button_pixel(x, y)
    if y < 4:  # the border: gold fading to the ends
        if x >= 1200:
            return (0, 0, 0, 0)
        edge = min(x, 1199 - x)
        return (230, 190, 90, min(255, edge * 2))
    if 8 <= y < 8 + PLATE_H and x < PLATE_W:  # the name plate
        py, px = y - 8, x
        border = px < 2 or px >= PLATE_W - 2 or py < 2 or py >= PLATE_H - 2
        if border:
            return (220, 180, 90, 255)
        shade = 40 + py * 2
        return (shade // 2, shade // 2, shade + 30, 220)
    return (0, 0, 0, 0)


def back_pixel(x, y):
    # Darker toward the bottom, a little lighter along the top edge.
    alpha = 150 + (y * 80) // BACK_H
    if y < 3:
        return (90, 110, 160, 200)
    return (10, 16, 40, alpha)


def face_pixel(x, y):
    """The guide: a head with dark hair and a green cloak, 220 x 260."""
    cx = 110
    if ((x - cx) / 62.0) ** 2 + ((y - 95) / 72.0) ** 2 <= 1.0:
        if y < 70 or abs(x - cx) > 48:
            return (60, 40, 50, 255)  # hair
        if 95 <= y <= 102 and (abs(x - (cx - 20)) <= 5 or abs(x - (cx + 20)) <= 5):
            return (40, 60, 90, 255)  # eyes
        if 130 <= y <= 133 and abs(x - cx) <= 10:
            return (180, 90, 90, 255)  # mouth
        return (245, 215, 190, 255)
    if y > 160 and ((x - cx) / 105.0) ** 2 + ((y - 270) / 110.0) ** 2 <= 1.0:
        return (40, 110, 70, 255)  # cloak
    return (0, 0, 0, 0)


# Vowel formants (Hz) of the synthetic speech.
FORMANTS = {"a": (800, 1200), "i": (300, 2300), "u": (350, 1300), "e": (500, 1900), "o": (500, 900)}
RATE = 22050


def speech(syllables, pitch):
    """A voice: each syllable a glottal buzz shaped by its vowel's two
    formants, with a falling pitch and soft edges."""
    samples = []
    sin = math.sin
    for n, vowel in enumerate(syllables):
        f1, f2 = FORMANTS[vowel]
        length = int(RATE * (0.13 if n % 3 else 0.17))
        f0 = pitch * (1.08 - 0.16 * n / max(1, len(syllables) - 1))
        # The syllable is summed harmonic by harmonic over all its samples,
        # each sample's sum in the same order as one sample at a time.
        times = [i / RATE for i in range(length)]
        values = [0.0] * length
        harmonic = 1
        while harmonic * f0 < 4000:
            f = harmonic * f0
            gain = 1.0 / harmonic
            gain *= 1.0 / (1.0 + ((f - f1) / 90.0) ** 2) + 0.6 / (1.0 + ((f - f2) / 140.0) ** 2)
            w = 2 * math.pi * f
            values = [value + gain * sin(w * t) for value, t in zip(values, times)]
            harmonic += 1
        for i, value in enumerate(values):
            envelope = min(1.0, i / (0.02 * RATE), (length - i) / (0.03 * RATE))
            samples.append(value * envelope)
        samples.extend([0.0] * int(RATE * 0.03))
    peak = max(abs(s) for s in samples) or 1.0
    return [int(s / peak * 12000) for s in samples]


def write_wav(path, samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", len(data)) + data)


def name_record(key, fmt, shift, colour):
    return (key.encode("cp932").ljust(32, b"\0") + fmt.encode("cp932").ljust(32, b"\0") +
            struct.pack("<iI", shift, colour))


CONTROLS = 64


def controls_pixel(x, y):
    """The backlog's scroll controls, each in its quarter of the picture: a
    rounded bar (top right) and two triangles, up (bottom right) and down
    (bottom left); the top-left quarter is unused."""
    half = CONTROLS // 2
    qx, qy = x % half, y % half
    clear = (0, 0, 0, 0)
    gold = (230, 200, 120, 235)
    if y < half:
        if x < half:
            return clear
        # The thumb: a gold bar with a darker rim, one pixel inside its quarter.
        if 9 <= qx <= 22 and 1 <= qy <= half - 2:
            rim = qx in (9, 22) or qy in (1, half - 2)
            return (150, 120, 60, 255) if rim else gold
        return clear
    # The arrows point up (right quarter) or down (left quarter).
    depth = qy - 6 if x >= half else (half - 7) - qy
    if 0 <= depth <= half - 13 and abs(qx - (half - 1) / 2.0) <= depth / 2.0 + 0.5:
        return gold
    return clear


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_story.py STAGED_SAMPLE_FOLDER")
    root = sys.argv[1]
    for sub in ("sprite", "bmp/face", "voice", "data", "script"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    with open(os.path.join(root, "sprite", "message.spr"), "wb") as f:
        f.write(frame_sprite())
    sample_png.write_png(os.path.join(root, "sprite", "message.png"), FRAME_W, TEXTURE_H, frame_pixel)
    sample_png.write_png(os.path.join(root, "sprite", "MsgBack.png"), SCREEN_W, BACK_H, back_pixel)
    sample_png.write_png(os.path.join(root, "bmp", "face", "mira.png"), 220, 260, face_pixel)
    sample_png.write_png(os.path.join(root, "bmp", "frame4.png"), CONTROLS, CONTROLS, controls_pixel)
    # Voices: the guide's lines on the "Vl" speaker, the wanderer's on "Me".
    voices = {
        "Vl_story01": ("aioeaouaie", 230),
        "Me_story02": ("oeaiuo", 120),
        "Vl_story03": ("eaoiaueoa", 240),
        "Vl_story04": ("uaioe", 250),
        "Me_story05": ("aaiou", 125),
        "Me_story06": ("oaeuioaeio", 115),
        "Vl_story07": ("oaueiaoeaiu", 235),
        # Velinda's idle talk (her Live2D stand speaks them by itself).
        "Vl_velinda01": ("aiue", 260),
        "Vl_velinda02": ("oeia", 270),
    }
    for name, (syllables, pitch) in voices.items():
        write_wav(os.path.join(root, "voice", name + ".wav"), speech(syllables, pitch))
    with open(os.path.join(root, "data", "mainName.dat"), "wb") as f:
        f.write(name_record("*", "%s", 0, 0xFFFFFFFF))
        f.write(name_record(MIRA, "【%s】", 0, 0xFFFFC880))
        f.write(name_record(WANDERER, "【%s】", 0, 0xFF90D0FF))
    # The story's source is staged with the rest; only its script is packed.
    # It is read from the tree, so that the step can run again on a stage it
    # already ran on (the build reruns it when its command changes).
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "story", "story.lua")
    try:
        sample_lua.convert(source, os.path.join(root, "script", "story.scb"))
    except sample_lua.ScriptError as e:
        sys.exit("make_sample_story.py: %s" % e)
    shutil.rmtree(os.path.join(root, "story"), ignore_errors=True)


if __name__ == "__main__":
    main()
