#!/usr/bin/python3
"""Writes a large DXF drawing for timing the reader: N closed LWPOLYLINEs (400 mm squares with
one bulged edge) and N rectangles of four LINEs each (for chaining), at random places in a 1 km
square, all in millimetres.

    tools/tamo-polygon/tests/dxf/make_large_drawing.py OUTPUT.dxf [N] [--check]
        (N: 100000 by default)

Plain Python (no ezdxf, which would take minutes over a drawing this size), seeded, so the same
N gives the same file. The file is a valid R2000 drawing: a header with $ACADVER, $HANDSEED
(above every handle used) and $INSUNITS, and each entity with its subclass markers (100
AcDbEntity, then AcDbPolyline or AcDbLine), without which ezdxf refuses it. With --check,
ezdxf (python3-ezdxf) reads the file back and must agree: the number of each entity, and the
first and last polyline's and line's vertices and bulges.
"""

import random
import sys

def polyline(handle, x, y):
    """A closed 400 mm square from (x, y), its second edge (the right side) bulged by 0.25."""
    return (f"0\nLWPOLYLINE\n5\n{handle:X}\n100\nAcDbEntity\n8\nS-SLAB\n100\nAcDbPolyline\n"
            f"90\n4\n70\n1\n"
            f"10\n{x:.4f}\n20\n{y:.4f}\n10\n{x + 400:.4f}\n20\n{y:.4f}\n42\n0.25\n"
            f"10\n{x + 400:.4f}\n20\n{y + 400:.4f}\n10\n{x:.4f}\n20\n{y + 400:.4f}\n")


def line(handle, x0, y0, x1, y1):
    return (f"0\nLINE\n5\n{handle:X}\n100\nAcDbEntity\n8\nW\n100\nAcDbLine\n"
            f"10\n{x0:.4f}\n20\n{y0:.4f}\n30\n0\n11\n{x1:.4f}\n21\n{y1:.4f}\n31\n0\n")


def drawn(n):
    """What the drawing holds, seeded: per kind, (handle, coordinates rounded as written)."""
    rng = random.Random(1)
    drawing = {"LWPOLYLINE": [], "LINE": []}
    for i in range(n):
        x, y = rng.uniform(0, 1e6), rng.uniform(0, 1e6)
        drawing["LWPOLYLINE"].append((i + 0x100, round(x, 4), round(y, 4)))
    for i in range(n):
        x, y = rng.uniform(0, 1e6), rng.uniform(0, 1e6)
        h = 0x10000000 + 4 * i
        for k, (x0, y0, x1, y1) in enumerate(((x, y, x + 300, y), (x + 300, y, x + 300, y + 200),
                                               (x, y + 200, x + 300, y + 200),
                                               (x, y, x, y + 200))):
            drawing["LINE"].append((h + k, round(x0, 4), round(y0, 4), round(x1, 4),
                                    round(y1, 4)))
    return drawing


def write(path, drawing):
    seed = max(h for h, *_ in drawing["LINE"] + drawing["LWPOLYLINE"] + [(0xFF,)]) + 1
    with open(path, "w") as out:
        out.write("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"
                  f"9\n$HANDSEED\n5\n{seed:X}\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                  "0\nSECTION\n2\nENTITIES\n")
        for handle, x, y in drawing["LWPOLYLINE"]:
            out.write(polyline(handle, x, y))
        for handle, x0, y0, x1, y1 in drawing["LINE"]:
            out.write(line(handle, x0, y0, x1, y1))
        out.write("0\nENDSEC\n0\nEOF\n")


def check(path, written):
    """ezdxf's reading of the file against what was written; raises on any difference."""
    import ezdxf  # only here: writing needs no ezdxf

    msp = ezdxf.readfile(path).modelspace()
    read = {kind: msp.query(kind) for kind in written}
    for kind in written:
        assert len(read[kind]) == len(written[kind]), (kind, len(read[kind]), len(written[kind]))
    polylines, lines = list(read["LWPOLYLINE"]), list(read["LINE"])
    for entity, (handle, x, y) in ((polylines[0], written["LWPOLYLINE"][0]),
                                   (polylines[-1], written["LWPOLYLINE"][-1])):
        assert entity.dxf.handle == f"{handle:X}" and entity.closed and entity.dxf.layer == "S-SLAB"
        points = entity.get_points("xyb")
        want = [(x, y, 0.0), (x + 400, y, 0.25), (x + 400, y + 400, 0.0), (x, y + 400, 0.0)]
        for got, expected in zip(points, want):
            assert all(abs(g - e) <= 1e-4 for g, e in zip(got, expected)), (handle, got, expected)
        assert len(points) == 4
    for entity, (handle, x0, y0, x1, y1) in ((lines[0], written["LINE"][0]),
                                             (lines[-1], written["LINE"][-1])):
        assert entity.dxf.handle == f"{handle:X}" and entity.dxf.layer == "W"
        assert (entity.dxf.start.x, entity.dxf.start.y, entity.dxf.end.x, entity.dxf.end.y) == \
            (x0, y0, x1, y1), handle
    print(f"{path}: ezdxf {ezdxf.__version__} reads {len(polylines)} LWPOLYLINE and "
          f"{len(lines)} LINE, as written")


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    path = args[0]
    n = int(args[1]) if len(args) > 1 else 100000
    drawing = drawn(n)
    write(path, drawing)
    if "--check" in sys.argv[1:]:
        check(path, drawing)


if __name__ == "__main__":
    sys.exit(main())
