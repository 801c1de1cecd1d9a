#!/usr/bin/env python3
"""Checks a screenshot of the sample's title (PNG, any size, the 1280 x 720
design screen found in it as the program places it): the background picture
fills the screen (the dusk sky above the hills, nowhere the black of an empty
screen), and the four items stand in one column in the middle, each framed
in its border (pale blue at rest, gold when hovered) around its dark or lit
face."""
import sys

from story_pixels import area, count, design_screen


def main():
    pixel, box = design_screen(sys.argv[1])
    failures = []
    sky = box(40, 20, 440, 300)
    lit = count(pixel, sky, lambda p: max(p) > 20 and p[2] > p[1])
    if lit < area(sky) * 9 // 10:
        failures.append("no title background (%d of %d sky pixels)" % (lit, area(sky)))
    for i in range(4):
        top = 372 + 72 * i
        # The left border of the item, two pixels wide.
        border = box(480, top + 10, 482, top + 46)
        framed = count(pixel, border, lambda p: (p[0] > 110 and p[2] > 150) or (p[0] > 200 and p[1] > 180))
        if framed < area(border) * 3 // 4:
            failures.append("item %d has no border (%d of %d)" % (i + 1, framed, area(border)))
        # Left of the item the hills or the sky, not the item.
        outside = box(440, top + 10, 470, top + 46)
        if count(pixel, outside, lambda p: p[0] > 110 and p[2] > 150 and p[1] > 120) > area(outside) // 4:
            failures.append("item %d is not in its place" % (i + 1))
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
