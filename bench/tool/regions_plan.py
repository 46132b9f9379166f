#!/usr/bin/env python3
"""Writes the wall-grid plans of the regions benchmark as DXF (Python standard library only;
deterministic for a seed).

    bench/tool/regions_plan.py OUT.dxf ROOMS [--seed 11]

A grid of ROOMS by ROOMS square rooms of PITCH mm, drawn as people draw walls that are loose
lines: every grid line is drawn side by side, PIECES LINE entities per room side, each piece
running a seeded 10 to 200 mm past the next one's start (collinear overlaps), and the first and
last piece of each grid line 100 to 900 mm past the grid's border (stubs that bound nothing).
Every coordinate is a whole millimetre, so the file holds the plan's numbers exactly.

The arrangement of the plan is known without building it: ROOMS^2 faces, each a square of
PITCH^2 mm^2; segments(ROOMS) LINE entities; 2 (ROOMS + 1) * 2 dangling stubs at the border.
"""

import argparse
import random

PITCH = 6000
PIECES = 4
LAYER = "A-WALL"


def segments(rooms):
    """The LINE entities of a plan of rooms by rooms."""
    return 2 * (rooms + 1) * rooms * PIECES


def rooms_for(count):
    """The grid whose segment count is nearest `count`."""
    rooms = 1
    while abs(segments(rooms + 1) - count) < abs(segments(rooms) - count):
        rooms += 1
    return rooms


def grid_lines(rooms, rng):
    """Each grid line's pieces as (start, end) along it, from the grid's start."""
    side = PITCH // PIECES
    end = rooms * PITCH
    for _ in range(2 * (rooms + 1)):
        pieces = []
        for k in range(rooms * PIECES):
            a = k * side - (rng.randint(100, 900) if k == 0 else 0)
            b = (k + 1) * side + (rng.randint(100, 900) if k == rooms * PIECES - 1
                                  else rng.randint(10, 200))
            pieces.append((a, min(b, end + 900)))
        yield pieces


def write(path, rooms, seed=11):
    rng = random.Random(seed)
    handle = 0x100
    with open(path, "w", newline="\n") as out:
        out.write("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                  "0\nSECTION\n2\nENTITIES\n")
        for index, pieces in enumerate(grid_lines(rooms, rng)):
            horizontal = index <= rooms
            at = (index if horizontal else index - rooms - 1) * PITCH
            for a, b in pieces:
                x0, y0, x1, y1 = (a, at, b, at) if horizontal else (at, a, at, b)
                out.write("0\nLINE\n5\n%X\n8\n%s\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n"
                          % (handle, LAYER, x0, y0, x1, y1))
                handle += 1
        out.write("0\nENDSEC\n0\nEOF\n")
    return segments(rooms)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("rooms", type=int)
    parser.add_argument("--seed", type=int, default=11)
    args = parser.parse_args()
    print(write(args.out, args.rooms, args.seed))


if __name__ == "__main__":
    main()
