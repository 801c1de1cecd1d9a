#!/usr/bin/env python3
"""Checks a screenshot of the opening story's first page (PNG, 8-bit RGB or
RGBA, any size: the 1280 x 720 design screen is found in it as the program
places it): the lower message window shows its background, bright text on
its first line, the speaker's name in the name table's colour on the name
plate, and the guide's face at the window's left. With the second argument
"read" the text's first line is in the read colour (00C0FF) instead."""
import sys

from footer_pixels import read_png


class Shot:
    """pixel(x, y) -> (r, g, b) of a screenshot; count reads its rows."""

    def __init__(self, width, bpp, rows):
        self.width, self.bpp, self.rows = width, bpp, rows

    def __call__(self, x, y):
        return tuple(self.rows[y][x * self.bpp:x * self.bpp + 3])


def picture(path):
    """Width, height and pixel(x, y) -> (r, g, b) of a screenshot."""
    width, bpp, rows = read_png(path)
    return width, len(rows), Shot(width, bpp, rows)


def count(pixel, box, test):
    x0, y0, x1, y1 = box
    if not (0 <= x0 <= x1 <= pixel.width and 0 <= y0 <= y1 <= len(pixel.rows)):
        raise IndexError("the box %r is not inside the picture" % (box,))
    bpp, n = pixel.bpp, 0
    for line in pixel.rows[y0:y1]:
        part = line[x0 * bpp:x1 * bpp]
        n += sum(1 for p in zip(part[0::bpp], part[1::bpp], part[2::bpp]) if test(p))
    return n


def area(b):
    return (b[2] - b[0]) * (b[3] - b[1])


def design_screen(path):
    """pixel(x, y) of a screenshot and box(x0, y0, x1, y1), which maps a
    rectangle of the 1280 x 720 design screen onto the screenshot's picture
    area."""
    width, height, pixel = picture(path)
    scale = min(width / 1280.0, height / 720.0)
    left, top = (width - int(1280 * scale)) // 2, (height - int(720 * scale)) // 2

    def box(x0, y0, x1, y1):
        return (left + int(x0 * scale), top + int(y0 * scale), left + int(x1 * scale), top + int(y1 * scale))

    return pixel, box


def main():
    pixel, box = design_screen(sys.argv[1])

    failures = []
    # The text's first line: white letters on the dark window, or letters in
    # the read colour (no red, green and blue high) for a page read before.
    read = len(sys.argv) > 2 and sys.argv[2] == "read"
    line = box(235, 600, 1000, 640)
    if read:
        letters = count(pixel, line, lambda p: p[0] < 90 and p[1] > 140 and p[2] > 200)
    else:
        letters = count(pixel, line, lambda p: min(p) > 200)
    if letters < area(line) // 40:
        failures.append("no text on the window's first line (%d %s pixels)" % (letters, "read" if read else "bright"))
    # The name line in the guide's colour (FFC880: red high, blue lower).
    plate = box(205, 548, 395, 575)  # inside the plate's border
    name = count(pixel, plate, lambda p: p[0] > 200 and p[1] > 150 and p[2] < 170)
    if name < area(plate) // 40:
        failures.append("no name on the plate (%d pixels in its colour)" % name)
    # The window's background: dark blue below the text.
    back = pixel(*box(1200, 710, 1201, 711)[:2])
    if not (back[2] > back[0] and back[2] < 120 and max(back) > 0):
        failures.append("no window background near the bottom right: %s" % (back,))
    # The face: skin tones at the window's left.
    cheeks = box(70, 535, 150, 600)
    face = count(pixel, cheeks, lambda p: p[0] > 200 and 180 < p[1] < 240 and 150 < p[2] < 215)
    if face < area(cheeks) // 2:
        failures.append("no face at the window's left (%d skin pixels)" % face)
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
