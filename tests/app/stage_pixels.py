#!/usr/bin/env python3
"""Checks a screenshot of the opening story's stage (PNG, any size, the
1280 x 720 design screen found in it as the program places it): the
background picture fills the stage above the message window (the dusk sky:
lit, warm or violet, nowhere the black of an empty stage) and the message
window lies over its lower part (its dark blue background)."""
import sys

from story_pixels import area, count, design_screen


def main():
    pixel, box = design_screen(sys.argv[1])
    failures = []
    sky = box(200, 60, 1100, 380)
    lit = count(pixel, sky, lambda p: max(p) > 60 and p[0] + p[2] > p[1])
    if lit < area(sky) * 9 // 10:
        failures.append("no picture behind the window (%d of %d sky pixels lit)" % (lit, area(sky)))
    band = box(300, 650, 1200, 700)
    window = count(pixel, band, lambda p: p[2] > p[0] and p[2] < 140 and max(p) > 0)
    if window < area(band) // 2:
        failures.append("no message window over the picture (%d of %d window pixels)" % (window, area(band)))
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
