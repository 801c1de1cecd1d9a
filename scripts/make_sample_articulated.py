#!/usr/bin/env python3
"""Draws the sample game's articulated figure into the packed sample's
folder (by default the source tree's sample/): below articulated/ the
project UNIT/CH002.sspj with its animation pack CH002.ssae, its cell map
CH002.ssce and the picture sheet CH002.png, in the editor's XML formats, and
the figure's face for the companion panel, bmp/battle/ch002.png. The output
depends on nothing but this script.

The figure is a small fighter of six parts: a body that carries the head,
two arms hanging from the shoulders and two legs from the hips. Its origin
is the point between its feet; it faces right, and the part mirrors it for
the other side. Three animations, one direction image each:
  STAND_0    breathing on the spot (1 s),
  RUN_0      a walk of two steps (0.6 s),
  ATTACK0_0  a sword arm raised and struck down (0.5 s)."""
import os
import sys

import sample_png

SHEET_W, SHEET_H = 128, 64
FPS = 30

# Cells on the sheet: name, x, y, width, height, pivot (fractions of the
# size from the cell's centre, y up). Limbs turn about their upper end; the
# sword arm's cell holds the arm in its left half and the blade below it,
# so its pivot lies a quarter of the width left of the centre.
CELLS = [
    ("body", 0, 0, 24, 40, 0.0, 0.0),
    ("head", 24, 0, 24, 24, 0.0, -0.5),
    ("arm", 48, 0, 8, 30, 0.0, 0.5),
    ("sword_arm", 56, 0, 16, 48, -0.25, 0.5),
    ("leg", 72, 0, 10, 34, 0.0, 0.5),
]

# Parts: name, number, parent, cell, x, y (from the parent's origin, y up),
# priority (higher draws later). The figure faces left: its sword arm and
# front leg are on the left.
PARTS = [
    ("body", 0, -1, "body", 0, 52, 2),
    ("head", 1, 0, "head", 0, 20, 3),
    ("arm_back", 2, 0, "arm", 9, 16, 0),
    ("arm_front", 3, 0, "sword_arm", -9, 16, 4),
    ("leg_back", 4, 0, "leg", 5, -18, 1),
    ("leg_front", 5, 0, "leg", -5, -18, 1),
]


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def sheet_pixel(x, y):
    if x < 24 and y < 40:  # body: a green tunic with a belt
        if 24 <= y <= 27:
            return (90, 60, 30, 255)
        return (60, 150, 80, 255) if 1 <= x <= 22 else (40, 100, 55, 255)
    if 24 <= x < 48 and y < 24:  # head: hair over a face, looking left
        lx, ly = x - 24, y
        if inside_ellipse(lx, ly, 12, 12, 11, 11):
            if ly < 9 or lx > 16:
                return (120, 70, 40, 255)
            if abs(lx - 6) <= 1 and abs(ly - 12) <= 1:
                return (30, 20, 20, 255)
            return (240, 200, 160, 255)
        return (0, 0, 0, 0)
    if 48 <= x < 56 and y < 30:  # the back arm: sleeve and hand
        return (40, 110, 60, 255) if y < 22 else (230, 190, 150, 255)
    if 56 <= x < 72 and y < 48:  # the sword arm: sleeve, hand, blade
        lx = x - 56
        if lx < 8 and y < 22:
            return (60, 150, 80, 255)
        if lx < 8 and y < 30:
            return (240, 200, 160, 255)
        if 1 <= lx <= 4 and 30 <= y < 48:
            return (210, 215, 225, 255)
        if lx < 8 and y == 30:
            return (150, 120, 40, 255)
        return (0, 0, 0, 0)
    if 72 <= x < 82 and y < 34:  # a leg: trousers and a boot
        return (70, 60, 110, 255) if y < 26 else (70, 45, 25, 255)
    return (0, 0, 0, 0)


def key(time, value, ip="linear"):
    return '<key time="%d" ipType="%s"><value>%s</value></key>' % (time, ip, value)


def attribute(tag, keys):
    return '<attribute tag="%s">%s</attribute>' % (tag, "".join(key(*k) for k in keys))


# Per animation and part: extra keyed attributes (tag, [(time, value)...]).
def motions():
    # A turn of ROTZ v degrees swings a hanging limb toward +x for v > 0
    # and tips the body's top toward -x, the way the figure faces.
    stand = {
        "body": [("POSY", [(0, 52), (15, 53.5), (30, 52)])],
        "head": [("ROTZ", [(0, 0), (15, 3), (30, 0)])],
        "arm_back": [("ROTZ", [(0, -4), (15, -8), (30, -4)])],
        "arm_front": [("ROTZ", [(0, 6), (15, 10), (30, 6)])],
    }
    swing = [(0, 30), (9, -30), (18, 30)]
    back = [(0, -30), (9, 30), (18, -30)]
    run = {
        "body": [("POSY", [(0, 52), (4, 55), (9, 52), (13, 55), (18, 52)]), ("ROTZ", [(0, 4), (18, 4)])],
        "leg_front": [("ROTZ", swing)],
        "leg_back": [("ROTZ", back)],
        "arm_front": [("ROTZ", back)],
        "arm_back": [("ROTZ", swing)],
    }
    # The sword raised over the head, then struck down in front.
    strike = {
        "body": [("ROTZ", [(0, 0), (5, -8), (9, 12), (15, 0)]), ("POSX", [(0, 0), (9, -6), (15, 0)])],
        "arm_front": [("ROTZ", [(0, 10), (5, -150), (9, -80), (15, 10)])],
        "arm_back": [("ROTZ", [(0, -10), (9, -30), (15, -10)])],
        "leg_front": [("ROTZ", [(0, 0), (9, 25), (15, 0)])],
        "leg_back": [("ROTZ", [(0, 0), (9, -20), (15, 0)])],
    }
    return [("STAND_0", 30, stand), ("RUN_0", 18, run), ("ATTACK0_0", 15, strike)]


def pack_xml():
    parts = []
    for name, number, parent, _, _, _, _ in PARTS:
        parts.append(
            "<value><name>%s</name><arrayIndex>%d</arrayIndex><parentIndex>%d</parentIndex><type>normal</type>"
            "<inheritType>parent</inheritType><ineheritRates><ALPH>1</ALPH><FLPH>1</FLPH><FLPV>1</FLPV><HIDE>1</HIDE>"
            "</ineheritRates><alphaBlendType>mix</alphaBlendType><show>1</show></value>" % (name, number, parent))
    animes = []
    for anime, frames, extra in motions():
        part_animes = []
        for name, _, _, cell, x, y, prio in PARTS:
            keyed = dict(extra.get(name, []))
            attrs = [attribute("CELL", [(0, "<mapId>0</mapId><name>%s</name>" % cell, "none")]),
                     attribute("HIDE", [(0, 0, "none")]),
                     attribute("PRIO", [(0, prio, "none")])]
            if "POSX" not in keyed:
                attrs.append(attribute("POSX", [(0, x)]))
            if "POSY" not in keyed:
                attrs.append(attribute("POSY", [(0, y)]))
            for tag, keys in extra.get(name, []):
                attrs.append(attribute(tag, keys))
            part_animes.append("<partAnime><partName>%s</partName><attributes>%s</attributes></partAnime>" %
                               (name, "".join(attrs)))
        animes.append("<anime><name>%s</name><overrideSettings>0</overrideSettings><settings><fps>%d</fps>"
                      "<frameCount>%d</frameCount></settings><partAnimes>%s</partAnimes></anime>" %
                      (anime, FPS, frames, "".join(part_animes)))
    return ('<?xml version="1.0" encoding="utf-8"?>\n<SpriteStudioAnimePack version="1.00.00">'
            "<settings><fps>%d</fps><frameCount>30</frameCount><sortMode>prio</sortMode></settings>"
            "<name>CH002</name><Model><partList>%s</partList></Model>"
            "<cellmapNames><value>CH002.ssce</value></cellmapNames><animeList>%s</animeList>"
            "</SpriteStudioAnimePack>\n" % (FPS, "".join(parts), "".join(animes)))


def cellmap_xml():
    cells = "".join("<cell><name>%s</name><pos>%d %d</pos><size>%d %d</size><pivot>%g %g</pivot>"
                    "<rotated>0</rotated></cell>" % c for c in CELLS)
    return ('<?xml version="1.0" encoding="utf-8"?>\n<SpriteStudioCellMap version="1.00.00">'
            "<name>CH002</name><imagePath>CH002.png</imagePath><pixelSize>%d %d</pixelSize>"
            "<overrideTexSettings>0</overrideTexSettings><wrapMode>clamp</wrapMode><filterMode>linear</filterMode>"
            "<cells>%s</cells></SpriteStudioCellMap>\n" % (SHEET_W, SHEET_H, cells))


def project_xml():
    return ('<?xml version="1.0" encoding="utf-8"?>\n<SpriteStudioProject version="1.00.00">'
            "<name>CH002</name><settings><animeBaseDirectory></animeBaseDirectory>"
            "<cellMapBaseDirectory></cellMapBaseDirectory><imageBaseDirectory></imageBaseDirectory></settings>"
            "<cellmapNames><value>CH002.ssce</value></cellmapNames>"
            "<animepackNames><value>CH002.ssae</value></animepackNames></SpriteStudioProject>\n")


def face_pixel(x, y):
    """The head of the figure from the front, 40 x 40, over the green tunic."""
    if y >= 30 and 7 <= x < 33:
        return (60, 150, 80, 255)
    if inside_ellipse(x, y, 19.5, 17, 13, 13):
        if y < 11 or not inside_ellipse(x, y, 19.5, 20, 10, 11):
            return (120, 70, 40, 255)
        if 17 <= y <= 19 and (14 <= x <= 16 or 23 <= x <= 25):
            return (30, 20, 20, 255)
        return (240, 200, 160, 255)
    return (0, 0, 0, 0)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sample")
    folder = os.path.join(root, "articulated", "UNIT")
    os.makedirs(folder, exist_ok=True)
    for name, text in (("CH002.sspj", project_xml()), ("CH002.ssae", pack_xml()), ("CH002.ssce", cellmap_xml())):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    sample_png.write_png(os.path.join(folder, "CH002.png"), SHEET_W, SHEET_H, sheet_pixel)
    faces = os.path.join(root, "bmp", "battle")
    os.makedirs(faces, exist_ok=True)
    sample_png.write_png(os.path.join(faces, "ch002.png"), 40, 40, face_pixel)


if __name__ == "__main__":
    main()
