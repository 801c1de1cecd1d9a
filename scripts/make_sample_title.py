#!/usr/bin/env python3
"""Makes the sample's title screen and staff roll into the staged sample
folder (the one argument):

  bmp/title/back.png     the title's background: a dusk sky over hills with
      the game's name;
  bmp/title/menu.png     the four items, one under another, in their resting
      look; bmp/title/menu_on.png the same items lit, for the hovered item;
  data/title_items.dat   the item records: the background, then the four
      items of one column (results 1 to 4, each calling the title script's
      label "chosen");
  data/title_tracks.dat  the items' tracks: they slide in from the left and
      fade in, one after another;
  data/title_pages.dat   one mode without pages;
  data/title_names.dat, data/title_code.dat  the gallery: the story's
      pictures as entries (its two first backgrounds one entry of two
      parts) and Velinda's smile, and the flag file's scramble code;
  data/staffroll.dat     the staff roll: the project's own lines, scrolling
      over six seconds, then its end;
  bmp/title/town.png     the town's background (the title's second mode): a
      village square at noon with the town's name;
  bmp/title/town_menu.png, bmp/title/town_menu_on.png  the town's seven
      places, one under another, resting and lit;
  data/town_items.dat    the town's item records: the background, then the
      dungeon (result 6) above the camp, the shop, the refinery, the storage
      and the delivery counter (results 1 to 5, the camp kinds), then the
      way back to the title (7); each calls the start script's "place".

Texts are drawn with the VL Gothic face through FreeType; where the library or
the face is missing the items are plain bars. The output depends on nothing
but this script, sample_png.py and the face."""
import ctypes
import ctypes.util
import math
import os
import struct
import subprocess
import sys

import sample_png

W, H = 1280, 720
ITEM_W, ITEM_H, ITEM_STEP = 320, 56, 72
ITEM_X, ITEM_Y = 480, 372
ITEMS = ["はじめから", "つづきから", "スタッフロール", "終了"]
NAME = "Solmarch"
SUBTITLE = "ソルマーチの小さな冒険"
# The town's places in the order of their sheets' rows, with their results:
# one column under the middle of the screen, the way to the dungeon first,
# then the camp places and the way back to the title. It starts below the
# title's first item, where the pointer rests after a new game chosen with
# the keys, so the first Down stands on its first item.
TOWN = [("ダンジョンへ", 6), ("キャンプ", 1), ("商店", 2), ("精錬所", 3), ("倉庫", 4), ("納品所", 5), ("タイトルへ", 7)]
TOWN_NAME = "ソルマーチの町"
TOWN_W, TOWN_H, TOWN_STEP = 280, 34, 39
TOWN_X, TOWN_Y = (W - TOWN_W) // 2, ITEM_Y + ITEM_H + 16


class FT_Generic(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("finalizer", ctypes.c_void_p)]


class FT_BBox(ctypes.Structure):
    _fields_ = [("xMin", ctypes.c_long), ("yMin", ctypes.c_long), ("xMax", ctypes.c_long), ("yMax", ctypes.c_long)]


class FT_Bitmap(ctypes.Structure):
    _fields_ = [("rows", ctypes.c_uint), ("width", ctypes.c_uint), ("pitch", ctypes.c_int),
                ("buffer", ctypes.POINTER(ctypes.c_ubyte)), ("num_grays", ctypes.c_ushort),
                ("pixel_mode", ctypes.c_ubyte), ("palette_mode", ctypes.c_ubyte), ("palette", ctypes.c_void_p)]


class FT_GlyphSlotRec(ctypes.Structure):
    _fields_ = [("library", ctypes.c_void_p), ("face", ctypes.c_void_p), ("next", ctypes.c_void_p),
                ("glyph_index", ctypes.c_uint), ("generic", FT_Generic), ("metrics", ctypes.c_long * 8),
                ("linearHoriAdvance", ctypes.c_long), ("linearVertAdvance", ctypes.c_long),
                ("advance_x", ctypes.c_long), ("advance_y", ctypes.c_long), ("format", ctypes.c_int),
                ("bitmap", FT_Bitmap), ("bitmap_left", ctypes.c_int), ("bitmap_top", ctypes.c_int)]


class FT_FaceRec(ctypes.Structure):
    _fields_ = [("num_faces", ctypes.c_long), ("face_index", ctypes.c_long), ("face_flags", ctypes.c_long),
                ("style_flags", ctypes.c_long), ("num_glyphs", ctypes.c_long), ("family_name", ctypes.c_char_p),
                ("style_name", ctypes.c_char_p), ("num_fixed_sizes", ctypes.c_int),
                ("available_sizes", ctypes.c_void_p), ("num_charmaps", ctypes.c_int), ("charmaps", ctypes.c_void_p),
                ("generic", FT_Generic), ("bbox", FT_BBox), ("units_per_EM", ctypes.c_ushort),
                ("ascender", ctypes.c_short), ("descender", ctypes.c_short), ("height", ctypes.c_short),
                ("max_advance_width", ctypes.c_short), ("max_advance_height", ctypes.c_short),
                ("underline_position", ctypes.c_short), ("underline_thickness", ctypes.c_short),
                ("glyph", ctypes.POINTER(FT_GlyphSlotRec))]


def face_path():
    for path in ("/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
                 "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"):
        if os.path.exists(path):
            return path
    try:
        return subprocess.run(["fc-match", "-f", "%{file}", ":lang=ja"], capture_output=True, text=True,
                              check=False).stdout.strip() or None
    except OSError:
        return None


class Text:
    """Coverage masks of lines of text, or None for each without FreeType."""

    def __init__(self):
        self.lib = None
        self.face = None
        name = ctypes.util.find_library("freetype")
        path = face_path()
        if not name or not path:
            return
        try:
            lib = ctypes.CDLL(name)
            library = ctypes.c_void_p()
            if lib.FT_Init_FreeType(ctypes.byref(library)) != 0:
                return
            face = ctypes.POINTER(FT_FaceRec)()
            lib.FT_New_Face.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_long, ctypes.c_void_p]
            if lib.FT_New_Face(library, path.encode(), 0, ctypes.byref(face)) != 0:
                return
            lib.FT_Set_Pixel_Sizes.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
            lib.FT_Load_Char.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
            self.lib, self.face = lib, face
        except OSError:
            self.lib = None

    def mask(self, text, size):
        """(width, height, coverage dict (x, y) -> 0..255) of one line."""
        if not self.lib:
            return None
        self.lib.FT_Set_Pixel_Sizes(self.face, 0, size)
        pen, cover, ascent = 0, {}, int(size * 0.88)
        for ch in text:
            if self.lib.FT_Load_Char(self.face, ord(ch), 4) != 0:  # FT_LOAD_RENDER
                continue
            slot = self.face.contents.glyph.contents
            bm = slot.bitmap
            for row in range(bm.rows):
                for col in range(bm.width):
                    v = bm.buffer[row * bm.pitch + col]
                    if v:
                        cover[(pen + slot.bitmap_left + col, ascent - slot.bitmap_top + row)] = v
            pen += slot.advance_x >> 6
        return pen, size, cover


def ink_rows(mask, left, top, width, height):
    """Where a line of text (a mask, or None) drawn with its top-left corner
    at (left, top) covers a box of width x height: box row -> [(x, coverage
    0-1)]. The pictures lay it over their rows this way instead of looking
    every pixel up in the mask."""
    rows = {}
    if mask:
        for (mx, my), v in mask[2].items():
            x, y = left + mx, top + my
            if 0 <= x < width and 0 <= y < height:
                rows.setdefault(y, []).append((x, v / 255.0))
    return rows


def ink(out, covered, colour):
    """Mixes the ink's colour into the pixels of a row (r, g, b, a each) by
    their coverage."""
    for x, c in covered:
        i = 4 * x
        r, g, b = out[i:i + 3]
        out[i:i + 3] = r + (colour[0] - r) * c, g + (colour[1] - g) * c, b + (colour[2] - b) * c


def back_rows(name, sub):
    """The title's background, as a row function for sample_png.write_rows."""
    name_ink = ink_rows(name, (W - name[0]) // 2 if name else 0, 120, W, H)
    sub_ink = ink_rows(sub, (W - sub[0]) // 2 if sub else 0, 240, W, H)
    # Two hills against the sky.
    hills = [560 + 40 * math.sin(x / 170.0) + 20 * math.sin(x / 53.0) for x in range(W)]

    def row(y):
        t = y / H
        sky = (30 + 90 * t, 24 + 40 * t, 70 + 30 * (1 - t), 255)
        out = []
        for x, hill in enumerate(hills):
            # Stars in the upper sky.
            if y < 300 and ((x * 73856093) ^ (y * 19349663)) % 1201 == 0:
                out += (255, 250, 220, 255)
            elif y > hill:
                out += (20, 40 + (y - hill) * 0.1, 38, 255)
            else:
                out += sky
        ink(out, name_ink.get(y, ()), (255, 226, 150))
        ink(out, sub_ink.get(y, ()), (235, 235, 245))
        return out

    return row


def town_rows(name):
    """The town's background, as a row function for sample_png.write_rows."""
    name_ink = ink_rows(name, 80, 60, W, H)
    roofs = [300 + 60 * abs(math.sin(x / 90.0)) for x in range(W)]
    walls = ((200, 170, 130, 255), (180, 150, 120, 255), (210, 190, 150, 255))

    def row(y):
        # A pale sky, roofs along a street and the paving of a square.
        sky = (150 + 60 * (y / H), 190 + 30 * (y / H), 235, 255)
        door_row = 380 < y < 440
        out = []
        if y > 480:
            for x in range(W):
                out += (150, 145, 135, 255) if ((x // 40) + (y // 20)) % 2 else (135, 130, 120, 255)
        else:
            for x, roof in enumerate(roofs):
                if y <= roof:
                    out += sky
                elif y < roof + 24:
                    out += (150, 60, 50, 255)
                elif door_row and 40 <= x % 120 < 80:
                    out += (70, 50, 40, 255)
                else:
                    out += walls[(x // 120) % 3]
        ink(out, name_ink.get(y, ()), (60, 40, 30))
        return out

    return row


def menu_rows(labels, lit, item_w=ITEM_W, item_h=ITEM_H):
    """A sheet of items, one under another, as a row function for
    sample_png.write_rows."""
    if lit:
        fill, border, colour = (70, 110, 190, 235), (250, 230, 160, 255), (255, 255, 255)
    else:
        fill, border, colour = (20, 24, 48, 190), (140, 150, 190, 255), (225, 225, 235)
    inks = [ink_rows(label, (item_w - label[0]) // 2, (item_h - label[1]) // 2, item_w, item_h) if label else {}
            for label in labels]
    edge_row = list(border) * item_w
    inner_row = list(border) * 2 + list(fill) * (item_w - 4) + list(border) * 2

    def row(y):
        i, ly = y // item_h, y % item_h
        out = list(edge_row if ly < 2 or ly >= item_h - 2 else inner_row)
        for x, c in inks[i].get(ly, ()) if i < len(inks) else ():
            at = 4 * x
            r, g, b, a = out[at:at + 4]
            out[at:at + 4] = r + (colour[0] - r) * c, g + (colour[1] - g) * c, b + (colour[2] - b) * c, max(a, 255 * c)
        return out

    return row


def name_field(text, size=32):
    raw = text.encode("cp932")
    return raw + b"\0" * (size - len(raw))


def item_record(ident, pictures, layer, flags, columns, rows, largest, layout, w, h, step_x, step_y, x, y,
                script, label, left, right):
    record = struct.pack("<i", ident)
    for p in pictures:
        record += name_field(p)
    record += struct.pack("<11i", layer, flags, columns, rows, largest, layout, w, h, step_x, step_y, x)
    record += struct.pack("<i", y)
    record += struct.pack("<6i", 0, 0, 0, 0, 0, 0)
    record += name_field(script) + name_field(label)
    record += struct.pack("<4i", left, right, -1, 0)
    assert len(record) == 252
    return record


def track(ident, states, delay, duration, kind, easing, reverse, a, b, c, d):
    return struct.pack("<iIfffiiiffff", ident, states, delay, duration, 0.0, kind, easing, reverse, a, b, c, d)


def staff_record(code, value, text="", align="C"):
    raw = text.encode("cp932")
    return struct.pack("<iic", code, value, align.encode()) + raw + b"\0" * (256 - len(raw))


STAFF = [
    (11, "Solmarch"), (100, 40), (13, "シナリオ"), (12, "案内人と旅人の物語"), (100, 30),
    (13, "ダンジョン"), (12, "苔むした洞窟"), (100, 30), (13, "システム"), (12, "題名画面と回想"),
    (12, "セーブとロード"), (100, 30), (13, "音と絵"), (12, "このプロジェクトの手で"), (100, 60),
    (11, "遊んでくれてありがとう"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_title.py STAGED_SAMPLE_FOLDER")
    root = sys.argv[1]
    for sub in ("bmp/title", "data"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    text = Text()
    sample_png.write_rows(os.path.join(root, "bmp", "title", "back.png"), W, H,
                          back_rows(text.mask(NAME, 96), text.mask(SUBTITLE, 30)))
    labels = [text.mask(t, 30) for t in ITEMS]
    sample_png.write_rows(os.path.join(root, "bmp", "title", "menu.png"), ITEM_W, ITEM_H * len(ITEMS),
                          menu_rows(labels, False))
    sample_png.write_rows(os.path.join(root, "bmp", "title", "menu_on.png"), ITEM_W, ITEM_H * len(ITEMS),
                          menu_rows(labels, True))
    sample_png.write_rows(os.path.join(root, "bmp", "title", "town.png"), W, H, town_rows(text.mask(TOWN_NAME, 64)))
    town_labels = [text.mask(t, 24) for t, _ in TOWN]
    sample_png.write_rows(os.path.join(root, "bmp", "title", "town_menu.png"), TOWN_W, TOWN_H * len(TOWN),
                          menu_rows(town_labels, False, TOWN_W, TOWN_H))
    sample_png.write_rows(os.path.join(root, "bmp", "title", "town_menu_on.png"), TOWN_W, TOWN_H * len(TOWN),
                          menu_rows(town_labels, True, TOWN_W, TOWN_H))
    data = os.path.join(root, "data")
    with open(os.path.join(data, "town_items.dat"), "wb") as f:
        f.write(item_record(0, ["town", "*", "*"], 0, 0, 1, 1, 1, 1, W, H, 0, 0, 0, 0, "*", "*", -1, -1))
        # One record an item: each cell of the sheets with its own result.
        for row, (_, result) in enumerate(TOWN):
            record = bytearray(item_record(1 + row, ["town_menu", "town_menu_on", "*"], 2, 1, 1, 1, 1, 2, TOWN_W,
                                           TOWN_H, 0, 0, TOWN_X, TOWN_Y + row * TOWN_STEP, "start", "place",
                                           result, -1))
            # The cell's place in each sheet: the row's strip.
            struct.pack_into("<6i", record, 4 + 96 + 4 * 12, 0, row * TOWN_H, 0, row * TOWN_H, 0, row * TOWN_H)
            f.write(bytes(record))
    with open(os.path.join(data, "title_items.dat"), "wb") as f:
        f.write(item_record(0, ["back", "*", "*"], 0, 0, 1, 1, 1, 1, W, H, 0, 0, 0, 0, "*", "*", -1, -1))
        # Four items in one column, filled column by column, each a cell of
        # the sheets: results 1 to 4 call the title script's "chosen".
        f.write(item_record(1, ["menu", "menu_on", "*"], 2, 1, 1, len(ITEMS), len(ITEMS), 2, ITEM_W, ITEM_H,
                            0, ITEM_STEP, ITEM_X, ITEM_Y, "title", "chosen", 1, -1))
    with open(os.path.join(data, "title_tracks.dat"), "wb") as f:
        # Slide in from the left and fade in, easing out of a sine.
        f.write(track(1, 1, 0.1, 0.6, 1, 2, 1, -480.0, 0.0, 0.0, 0.0))
        f.write(track(1, 1, 0.1, 0.6, 4, 1, 1, 1.0, 1.0, 1.0, 0.0))
    with open(os.path.join(data, "title_pages.dat"), "wb") as f:
        f.write(struct.pack("<i", -1))
    with open(os.path.join(data, "title_names.dat"), "wb") as f:
        for entry in ("scene_dusk+scene_cave", "scene_map", "lantern", "s_velinda01_smile"):
            raw = entry.encode("cp932")
            f.write(raw + b"\0" * (64 - len(raw)))
    with open(os.path.join(data, "title_code.dat"), "wb") as f:
        f.write(struct.pack("<I", 0x5A17C0DE))
    with open(os.path.join(data, "staffroll.dat"), "wb") as f:
        records = [staff_record(0, 0), staff_record(1, 6000)]
        for code, value in STAFF:
            if isinstance(value, int):
                records.append(staff_record(code, value))
            else:
                records.append(staff_record(code, 0, value))
        records.append(staff_record(101, 200))
        f.write(b"".join(records))


if __name__ == "__main__":
    main()
