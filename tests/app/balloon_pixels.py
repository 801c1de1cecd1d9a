#!/usr/bin/env python3
"""Checks that the camp's description box at the bottom of the screen lies
on a panel over the dungeon: between a screenshot of the floor before the
camp opened and one with a description shown (the same camera), the box's
area right of its text changes, since the see-through panel and its blurred
backdrop cover the floor there. Without a panel that area is the floor
alone, as before. Usage: balloon_pixels.py BEFORE.png DESCRIBED.png"""
import sys

from story_pixels import picture

# Right of the text, inside the box, in fractions of the picture: the box
# spans the screen's middle at its bottom in every window shape.
REGION = (0.45, 0.86, 0.80, 0.94)
# The mean difference per channel that a panel of half opacity leaves at
# the least; an unchanged floor differs by nothing.
AT_LEAST = 12.0


def main():
    (w0, h0, before), (w1, h1, described) = picture(sys.argv[1]), picture(sys.argv[2])
    if (w0, h0) != (w1, h1):
        print("the two pictures differ in size")
        return 1
    x0, y0, x1, y1 = (int(f * s) for f, s in zip(REGION, (w0, h0, w0, h0)))
    total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            total += sum(abs(a - b) for a, b in zip(before(x, y), described(x, y)))
    mean = total / (3.0 * (x1 - x0) * (y1 - y0))
    print("mean difference under the description box: %.1f" % mean)
    return 0 if mean >= AT_LEAST else 1


if __name__ == "__main__":
    sys.exit(main())
