#!/usr/bin/python3
"""Writes a large DXF drawing for timing the reader: N closed LWPOLYLINEs (400 mm squares with
one bulged edge) and N rectangles of four LINEs each (for chaining), at random places in a 1 km
square, all in millimetres.

    tools/tamo-polygon/tests/dxf/make_large_drawing.py OUTPUT.dxf [N]     (N: 100000 by default)

Plain Python (no ezdxf), seeded, so the same N gives the same file.
"""

import random
import sys


def main():
    path = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(1)
    with open(path, "w") as out:
        out.write("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n")
        for i in range(n):
            x, y = rng.uniform(0, 1e6), rng.uniform(0, 1e6)
            out.write(f"0\nLWPOLYLINE\n5\n{i + 0x100:X}\n8\nS-SLAB\n90\n4\n70\n1\n"
                      f"10\n{x:.4f}\n20\n{y:.4f}\n10\n{x + 400:.4f}\n20\n{y:.4f}\n42\n0.25\n"
                      f"10\n{x + 400:.4f}\n20\n{y + 400:.4f}\n10\n{x:.4f}\n20\n{y + 400:.4f}\n")
        for i in range(n):
            x, y = rng.uniform(0, 1e6), rng.uniform(0, 1e6)
            h = 0x10000000 + 4 * i
            for k, (x0, y0, x1, y1) in enumerate(((x, y, x + 300, y), (x + 300, y, x + 300, y + 200),
                                                   (x, y + 200, x + 300, y + 200),
                                                   (x, y, x, y + 200))):
                out.write(f"0\nLINE\n5\n{h + k:X}\n8\nW\n10\n{x0:.4f}\n20\n{y0:.4f}\n"
                          f"11\n{x1:.4f}\n21\n{y1:.4f}\n")
        out.write("0\nENDSEC\n0\nEOF\n")


if __name__ == "__main__":
    sys.exit(main())
