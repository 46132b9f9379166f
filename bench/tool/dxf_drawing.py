#!/usr/bin/env python3
"""Writes a large DXF drawing for measuring the DXF reader (ezdxf; deterministic but for the
dates ezdxf stamps in the header).

    /usr/bin/python3 bench/tool/dxf_drawing.py [--entities 120000] [--out drawing.dxf]

Model space, on four layers, on a grid of 5 m cells: per ten entities three closed LWPOLYLINEs
(one bulged edge), three rectangles of four LINEs each (chained by the reader), a CIRCLE, an
ARC closed by a LINE, a HATCH with an outer and an inner polyline path, and an INSERT of a block
holding a closed LWPOLYLINE and a CIRCLE. 120,000 entities make some 37 MB.
"""

import argparse
import random

import ezdxf


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--entities", type=int, default=120000)
    parser.add_argument("--out", default="drawing.dxf")
    args = parser.parse_args()
    random.seed(7)
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    block = doc.blocks.new("COL")
    block.add_lwpolyline([(0, 0), (400, 0), (400, 400), (0, 400)], close=True)
    block.add_circle((200, 200), 100)
    for i in range(args.entities):
        x = (i % 300) * 5000.0
        y = (i // 300) * 5000.0
        kind = i % 10
        on = {"layer": "L%d" % (i % 4)}
        if kind < 3:
            w = 1000 + random.randint(0, 2000)
            h = 1000 + random.randint(0, 2000)
            msp.add_lwpolyline([(x, y), (x + w, y), (x + w, y + h, 0.2), (x, y + h)], close=True,
                               dxfattribs=on)
        elif kind < 6:
            corners = [(x, y), (x + 2000, y), (x + 2000, y + 1500), (x, y + 1500)]
            for a, b in zip(corners, corners[1:] + corners[:1]):
                msp.add_line(a, b, dxfattribs=on)
        elif kind < 7:
            msp.add_circle((x + 500, y + 500), 300 + random.randint(0, 200), dxfattribs=on)
        elif kind < 8:
            msp.add_arc((x + 1000, y), 1000, 0, 180, dxfattribs=on)
            msp.add_line((x, y), (x + 2000, y), dxfattribs=on)
        elif kind < 9:
            hatch = msp.add_hatch(dxfattribs=on)
            hatch.paths.add_polyline_path(
                [(x, y), (x + 1500, y), (x + 1500, y + 900), (x, y + 900)], is_closed=True, flags=1)
            hatch.paths.add_polyline_path(
                [(x + 100, y + 100), (x + 400, y + 100), (x + 400, y + 400), (x + 100, y + 400)],
                is_closed=True, flags=0)
        else:
            msp.add_blockref("COL", (x, y), dxfattribs=dict(on, rotation=random.randint(0, 90)))
    doc.saveas(args.out)


if __name__ == "__main__":
    main()
