#!/usr/bin/env python3
"""Checks a screenshot of the black-screen disguise: the whole picture area
of the 1280 x 720 design screen is black, nothing of the game shows."""
import sys

from story_pixels import area, count, design_screen


def main():
    pixel, box = design_screen(sys.argv[1])
    screen = box(0, 0, 1280, 720)
    black = count(pixel, screen, lambda p: max(p) < 8)
    if black < area(screen):
        print("not black: %d of %d pixels" % (area(screen) - black, area(screen)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
