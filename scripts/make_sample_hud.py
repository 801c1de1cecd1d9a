#!/usr/bin/env python3
"""Draws the sample game's heads-up display pictures into sample/bmp/battle/
and writes the tables that cut them: the picture rows of
sample/tables/btImage.json (the item icon rows are kept) and the glyph sets
of sample/tables/btChCode.json, and the figures' round shadow. Run again to remake them; the output depends
on nothing but this script.

The numbers are drawn with a 3 x 5 pixel font, scaled up: glyph sets 2, 4,
7 and 11 small, 3, 5 and 6 large. Glyph 10 of each set is "/" (before a
maximum) except set 2, where it is "%" (after the DP percentage)."""
import json
import os

import sample_png

ROOT = os.path.join(os.path.dirname(__file__), "..", "sample")
OUT = os.path.join(ROOT, "bmp", "battle")
TABLES = os.path.join(ROOT, "tables")

FONT = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "/": ["001", "001", "010", "100", "100"], "%": ["101", "001", "010", "100", "101"],
    "L": ["100", "100", "100", "100", "111"], "v": ["000", "000", "101", "101", "010"],
    "H": ["101", "101", "111", "101", "101"], "P": ["111", "101", "111", "100", "100"],
    "M": ["101", "111", "111", "101", "101"], "T": ["111", "010", "010", "010", "010"],
    "F": ["111", "100", "110", "100", "100"], "D": ["110", "101", "101", "101", "110"],
}


class canvas_t:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        self.box(left, top, right, top + 1, colour)
        self.box(left, bottom - 1, right, bottom, colour)
        self.box(left, top, left + 1, bottom, colour)
        self.box(right - 1, top, right, bottom, colour)

    def disc(self, cx, cy, r, colour, ring=False):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if d <= r and (not ring or d >= r - 1.5):
                    self.put(x, y, colour)

    def text(self, x, y, s, scale, colour):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.box(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 4 * scale

    def save(self, name):
        sample_png.write_png(os.path.join(OUT, name + ".png"), self.width, self.height,
                             lambda x, y: self.pixels[y][x])


PANEL = (16, 24, 56, 210)
EDGE = (120, 150, 210, 255)
WHITE = (255, 255, 255, 255)
LABEL = (170, 200, 255, 255)


def panel(width, height):
    c = canvas_t(width, height)
    c.box(0, 0, width, height, PANEL)
    c.frame(0, 0, width, height, EDGE)
    return c


images = []  # btImage rows


def image(ident, name, width, height, offset=(0, 0), rect=None):
    left, top, right, bottom = rect if rect else (0, 0, width, height)
    images.append({"id": ident, "offset_x": offset[0], "offset_y": offset[1], "left": left, "top": top,
                   "right": right, "bottom": bottom, "file": "battle\\" + name})


def pictures():
    c = panel(260, 40)  # the player panel: a face box, then level and HP
    c.box(3, 3, 35, 37, (60, 80, 130, 255))
    c.text(112, 10, "HP", 2, LABEL)
    c.save("pc_panel")
    image(1100, "pc_panel", 260, 40)

    # The player's face (btActor row 1, figure 0), drawn into the face box:
    # the hooded wanderer of the sprite figures, from the front.
    c = canvas_t(40, 40)
    c.disc(19, 18, 13, (60, 90, 160, 255))
    c.disc(19, 20, 8, (240, 200, 160, 255))
    c.box(15, 18, 17, 20, (30, 20, 20, 255))
    c.box(22, 18, 24, 20, (30, 20, 20, 255))
    c.box(7, 30, 32, 37, (50, 130, 170, 255))
    c.save("ch000")

    c = panel(150, 26)  # a companion panel
    c.box(2, 2, 30, 24, (60, 110, 80, 255))
    c.disc(16, 12, 7, (230, 200, 160, 255))
    c.text(56, 9, "HP", 2, LABEL)
    c.save("valet_panel")
    image(1109, "valet_panel", 150, 26)

    c = canvas_t(24, 12)
    c.text(0, 1, "Lv", 2, LABEL)
    c.save("level")
    image(1000, "level", 24, 12, offset=(0, -23))

    c = panel(240, 36)  # MP: the label and the number left of the pips
    c.text(8, 12, "MP", 2, LABEL)
    c.save("mp_panel")
    image(1101, "mp_panel", 240, 36)
    for ident, name, ring in ((1003, "pip_empty", True), (1004, "pip_full", False)):
        c = canvas_t(12, 12)
        c.disc(6, 6, 5, (90, 170, 255, 255), ring)
        c.save(name)
        image(ident, name, 12, 12, offset=(-6, -6))

    for ident, name, label in ((1103, "tp_panel", "TP"), (1105, "floor_panel", "F")):
        c = panel(120, 34)
        c.text(8, 11, label, 2, LABEL)
        c.save(name)
        image(ident, name, 120, 34, offset=(-124, 0))

    c = panel(130, 26)  # DP: the stocks sit at (65, 16)
    c.text(6, 8, "DP", 2, LABEL)
    c.save("dp_panel")
    image(1107, "dp_panel", 130, 26)
    c = canvas_t(20, 20)
    c.disc(10, 10, 9, (200, 120, 255, 255), True)
    c.save("dp_stock")
    image(1202, "dp_stock", 20, 20, offset=(-10, -10))
    c = canvas_t(20, 20)
    c.disc(10, 10, 7, (200, 120, 255, 255))
    c.save("dp_fill")
    for k in range(9):
        image(1203 + k, "dp_fill", 20, 20, offset=(-10, -10))


# The footers under the units' feet, by marker kind: the player (13), the
# companions (12), enemies and the rest (14), the kind-8 units (15) and the
# numbered slots 9 to 11 (16). Frames and gauges are centred on the point
# under the feet; each has a red twin five ids on for a unit in danger.
FOOTER_KINDS = ((0, "player", (120, 170, 255, 255), (90, 220, 120, 255)),
                (1, "valet", (120, 230, 170, 255), (110, 220, 200, 255)),
                (2, "enemy", (200, 200, 210, 255), (240, 200, 70, 255)),
                (3, "strong", (210, 130, 255, 255), (230, 150, 255, 255)),
                (4, "slot", (255, 210, 90, 255), (250, 170, 60, 255)))
FOOTER_RED_EDGE = (255, 140, 60, 255)
FOOTER_RED_GAUGE = (240, 60, 40, 255)


def decorations():
    """The pictures of the decorations over and under the actors: the
    footers' frames and gauges (1212 to 1231), the two pages of the anger
    mark (1019, 1020), the first grade's kotodama (1016) and the exclamation
    mark over a player who meets an enemy (1011)."""
    for index, name, edge, fill in FOOTER_KINDS:
        for red in (False, True):
            suffix = "_red" if red else ""
            c = canvas_t(44, 8)
            c.box(0, 0, 44, 8, (10, 14, 30, 220))
            c.frame(0, 0, 44, 8, FOOTER_RED_EDGE if red else edge)
            c.save("footer_" + name + suffix)
            image(1212 + index + (5 if red else 0), "footer_" + name + suffix, 44, 8, offset=(-22, -4))
            c = canvas_t(40, 4)
            colour = FOOTER_RED_GAUGE if red else fill
            c.box(0, 0, 40, 4, colour)
            c.box(0, 0, 40, 1, tuple(min(255, v + 60) for v in colour[:3]) + (255,))
            c.save("gauge_" + name + suffix)
            image(1222 + index + (5 if red else 0), "gauge_" + name + suffix, 40, 4, offset=(-20, -2))
    # The anger mark: a red cross of bulging veins, its two pages a little
    # apart in size so that it throbs.
    for page, ident in enumerate((1019, 1020)):
        c = canvas_t(64, 64)
        r = 22 if page == 0 else 26
        red, dark = (235, 40, 40, 255), (120, 10, 10, 255)
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            cx, cy = 32 + sx * r * 0.45, 32 + sy * r * 0.45
            c.disc(cx, cy, r * 0.42, dark)
            c.disc(cx, cy, r * 0.32, red)
            c.box(int(min(cx, 32)), int(cy) - 1, int(max(cx, 32)), int(cy) + 2, (0, 0, 0, 0))
            c.box(int(cx) - 1, int(min(cy, 32)), int(cx) + 2, int(max(cy, 32)), (0, 0, 0, 0))
        name = "anger%d" % page
        c.save(name)
        image(ident, name, 64, 64, offset=(-32, -32))
    # The kotodama of the first grade (1015 + its grade): a golden word-stone
    # in a pale ring, as it rises over the one who gains it.
    c = canvas_t(64, 64)
    c.disc(32, 32, 27, (255, 244, 200, 200), ring=True)
    c.disc(32, 32, 20, (120, 70, 0, 255))
    c.disc(32, 32, 18, (250, 196, 40, 255))
    c.disc(32, 32, 8, (120, 70, 0, 255), ring=True)
    c.save("kotodama1")
    image(1016, "kotodama1", 64, 64, offset=(-32, -32))
    # The exclamation mark: a yellow bar and dot with a dark rim, drawn large
    # (the pop-up shows it at a quarter of its size), standing on its foot.
    c = canvas_t(96, 256)
    rim, yellow = (60, 30, 0, 255), (255, 214, 40, 255)
    for grow, colour in ((8, rim), (0, yellow)):
        for y in range(8 - grow, 176 + grow):
            half = 14 + (y - 8) * -6 // 168 + grow  # narrower toward the foot
            c.box(48 - half, y, 48 + half, y + 1, colour)
        c.disc(48, 222, 20 + grow, colour)
    c.save("exclamation")
    image(1011, "exclamation", 96, 256, offset=(-48, -256))


def overlays():
    """The pictures of the screen overlays and the message boxes' icons: the
    range scope's window (bmp/battle/hole.png: opaque white around a soft
    oval that is clear, which the scope tints with its dark colour and
    stretches over its window, its edge texels repeated to the screen's
    edges), the alert (1300: a red glow along the screen's edges and a
    warning sign at the top) and the miasma (1301: a violet haze, thicker
    toward the bottom), both the size of the screen and centred on it, and
    the sheet of the inline icons the boxes' texts may name (20-pixel
    cells)."""
    size = 64

    def hole(x, y):
        dx = (x + 0.5 - size / 2) / (size / 2)
        dy = (y + 0.5 - size / 2) / (size / 2)
        d = (dx * dx + dy * dy) ** 0.5
        return (255, 255, 255, 255 * max(0.0, min(1.0, (d - 0.82) / 0.18)))

    sample_png.write_png(os.path.join(OUT, "hole.png"), size, size, hole)

    # The frame drawn around the cells a pointed target stands on
    # (bmp/battle/waku02b.png): white, opaque along its four edges and fading
    # to clear a quarter of the way in, so the vertex colours tint its rim.
    def enclosure(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y) / (size / 4)
        return (255, 255, 255, 255 * max(0.0, 1.0 - edge) ** 2)

    sample_png.write_png(os.path.join(OUT, "waku02b.png"), size, size, enclosure)

    width, height = 1280, 720

    def alert(x, y):
        edge = min(x, y, width - 1 - x, height - 1 - y)
        glow = max(0.0, 1.0 - edge / 48.0) ** 2
        # The warning sign: a red triangle with a white bar at the top centre.
        tx, ty = abs(x - 640), y - 40
        inside = 0 <= ty < 60 and tx <= ty * 0.6
        if inside:
            bar = tx <= 4 and (8 <= ty < 38 or 44 <= ty < 52)
            return (255, 255, 255, 255) if bar else (230, 30, 30, 230)
        return (255, 40, 30, 200 * glow)

    sample_png.write_png(os.path.join(OUT, "alert.png"), width, height, alert)
    image(1300, "alert", width, height, offset=(-640, -360))

    def miasma(x, y):
        # Bands that rise and a haze that thickens downward, in steps so the
        # picture packs small.
        band = (int(y / 24) + int(x / 160)) % 3
        thick = 0.35 + 0.45 * (y / height)
        return (120, 60, 150, 255 * thick * (0.8 + 0.1 * band))

    sample_png.write_png(os.path.join(OUT, "miasma.png"), width, height, miasma)
    image(1301, "miasma", width, height, offset=(-640, -360))

    c = canvas_t(320, 20)
    for i in range(16):
        c.disc(i * 20 + 10, 10, 7, (200, 220, 255, 255), ring=(i % 2 == 1))
    c.save("bt_icons16")


def glyphs():
    """Two sheets of eleven glyphs; returns the btChCode rows."""
    rows = []
    sizes = {"small": 2, "large": 3}
    first_id = {"small": 5000, "large": 5100}
    for size, scale in sizes.items():
        cell = 4 * scale
        chars = "0123456789/%"
        c = canvas_t(cell * len(chars), 5 * scale)
        for i, ch in enumerate(chars):
            c.text(i * cell, 0, ch, scale, WHITE)
        c.save("glyphs_" + size)
        for i in range(len(chars)):
            image(first_id[size] + i, "glyphs_" + size, cell, 5 * scale, offset=(0, -5 * scale),
                  rect=(i * cell, 0, i * cell + 3 * scale, 5 * scale))
    sets = {2: "small", 3: "large", 4: "small", 5: "large", 6: "large", 7: "small", 11: "small"}
    for number, size in sets.items():
        scale = sizes[size]
        entries = []
        for index in range(11):
            # Glyph 10: the percentage sign in set 2, else the slash.
            picture = first_id[size] + (11 if index == 10 and number == 2 else index)
            entries.append({"index": index, "image": picture, "x_offset": 0, "advance": 4 * scale,
                            "width": 3 * scale})
        entries.append({"index": -1, "image": 0, "x_offset": 0, "advance": 0, "width": 0})
        for half in (entries[:6], entries[6:]):
            row = {"set": number}
            for slot, entry in enumerate(half):
                for key, value in entry.items():
                    row["g%d_%s" % (slot, key)] = value
            rows.append(row)
    return rows


def shadow():
    """The round shadow under the figures (bmp/battle/shadow.png): black,
    opaque at the centre and fading to nothing at the edge; the battle tints
    its alpha by the stage's shadow density."""
    size = 64

    def pixel(x, y):
        d = (((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5) / (size / 2)
        return (0, 0, 0, 255 * max(0.0, min(1.0, (1.0 - d) * 2.5)))

    sample_png.write_png(os.path.join(OUT, "shadow.png"), size, size, pixel)


def write_json(name, rows):
    with open(os.path.join(TABLES, name + ".json"), "w") as f:
        f.write("[" + ",\n ".join(json.dumps(r) for r in rows) + "]\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(TABLES, "btImage.json")) as f:
        kept = [r for r in json.load(f) if r["id"] < 1000 or r["id"] >= 100000]
    pictures()
    decorations()
    overlays()
    shadow()
    chcode = glyphs()
    write_json("btImage", sorted(kept + images, key=lambda r: r["id"]))
    write_json("btChCode", chcode)
    schema = {"format": "FLD1", "record_size": 124, "fields": [{"name": "set", "offset": 0, "type": "i32"}]}
    for slot in range(6):
        at = 4 + 20 * slot
        for i, (key, kind) in enumerate((("index", "i32"), ("image", "i32"), ("x_offset", "f32"), ("advance", "f32"),
                                         ("width", "f32"))):
            schema["fields"].append({"name": "g%d_%s" % (slot, key), "offset": at + 4 * i, "type": kind})
    with open(os.path.join(TABLES, "schema", "btChCode.json"), "w") as f:
        f.write(json.dumps(schema, indent=1) + "\n")


if __name__ == "__main__":
    main()
