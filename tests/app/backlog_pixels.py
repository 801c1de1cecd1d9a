#!/usr/bin/env python3
"""Checks a screenshot of the backlog opened over the sample's opening story
(PNG, 8-bit RGB or RGBA, any size: the 1280 x 720 design screen is found in
it as the program places it): four rows of text, one in each quarter of the
screen; the speakers' name plates of the guide and the wanderer in their
name-table colours; a yellow voice mark in front of each voiced row but not
in front of the message's row (the second); the blue highlight over the
newest row, the bottom quarter, and over no other."""
import sys

from story_pixels import area, count, design_screen


def main():
    pixel, box = design_screen(sys.argv[1])
    failures = []
    for row in range(4):
        y = row * 180
        text = box(285, y + 55, 760, y + 115)
        bright = count(pixel, text, lambda p: min(p) > 200)
        if bright < area(text) // 60:
            failures.append("row %d shows no text (%d bright pixels)" % (row, bright))
        mark = box(200, y + 55, 235, y + 85)
        yellow = count(pixel, mark, lambda p: p[0] > 200 and p[1] > 200 and p[2] < 100)
        if (yellow > 0) != (row != 1):
            failures.append("row %d: voice mark %s" % (row, "missing" if row != 1 else "on the message's row"))
    # The plates: the guide's in FFC880 (rows 0 and 3, the highlight adding
    # blue to the last), the wanderer's in 90D0FF (row 2).
    for row, test in ((0, lambda p: p[0] > 200 and p[1] > 150 and p[2] < 170),
                      (2, lambda p: p[0] < 180 and p[1] > 170 and p[2] > 200),
                      (3, lambda p: p[0] > 200 and p[1] > 150 and p[0] - p[1] > 30)):
        plate = box(285, row * 180 + 15, 400, row * 180 + 45)
        if count(pixel, plate, test) < area(plate) // 60:
            failures.append("row %d: no name plate in its speaker's colour" % row)
    # The highlight: blue over the bottom quarter, none over the top one.
    lit = box(900, 560, 1200, 700)
    blue = count(pixel, lit, lambda p: p[2] > 100 and p[0] < 60 and p[1] < 60)
    if blue < area(lit) * 9 // 10:
        failures.append("the newest row is not highlighted (%d blue pixels)" % blue)
    dark = box(900, 20, 1200, 160)
    if count(pixel, dark, lambda p: p[2] > 100) > 0:
        failures.append("the oldest row is highlighted too")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
