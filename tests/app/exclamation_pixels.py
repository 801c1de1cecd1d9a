#!/usr/bin/env python3
"""Checks a screenshot of the sample's battle for the exclamation mark over
the player: its yellow bar (the picture scripts/make_sample_hud.py draws,
shown at a quarter of its size) stands as a column of that yellow at least
AT_LEAST pixels tall, taller than any footer gauge or line of the log.
Prints the tallest run; exits 1 when it is shorter. Usage:
exclamation_pixels.py SHOT.png"""
import sys

from footer_pixels import matches, near, read_png

YELLOW = (255, 214, 40)
TOLERANCE = 30
AT_LEAST = 24


def tallest_run(width, bpp, rows):
    flags = matches(width, bpp, rows, near(YELLOW, TOLERANCE))
    # A column's flags, top to bottom, split at the pixels of other colours.
    return max(max(map(len, flags[x::width].split(b"\0"))) for x in range(width))


def main():
    width, bpp, rows = read_png(sys.argv[1])
    run = tallest_run(width, bpp, rows)
    print("exclamation pixels: a yellow column %d tall" % run)
    return 0 if run >= AT_LEAST else 1


if __name__ == "__main__":
    sys.exit(main())
