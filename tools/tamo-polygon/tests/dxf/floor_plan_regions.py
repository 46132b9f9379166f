#!/usr/bin/python3
"""The regions of examples/floor-plan-lines.dxf as Shapely finds them, for the tool's --regions to
be checked against (RegionsExampleTest): every entity as ezdxf reads it, its arcs flattened into
chords within FLATTENING mm (points on the true circle), each layer's linework noded by unary_union and its faces found by
polygonize (GEOS, which gives each face its holes). Writes floor-plan-regions.json beside it.

    /usr/bin/python3 tools/tamo-polygon/tests/dxf/floor_plan_regions.py

Tolerances, derived: a chord of an arc lies within FLATTENING of the arc, and its end points on
the arc, so each face's box is the true one or at most FLATTENING inside it, and its area is off
by at most FLATTENING times the length of the arcs along its boundary (the sliver between each
arc and its chords is narrower than FLATTENING), bounded here by the length of every arc in the
drawing, twice: an arc bounds two faces. Every point is rounded to GRID first, as ezdxf's ends of
an arc come from its angles (900 cos 180 degrees is off by 1e-13) and Shapely joins only equal
points, where the tool snaps ends within LENGTH_EPS; the drawing's own numbers lie on the grid,
and the rounding moves a chord's point by less than GRID, which the area's bound takes in as
GRID times the length of every entity, twice.
"""

import json
import math
import os
import sys

import ezdxf
from shapely.geometry import LineString
from shapely.ops import polygonize, unary_union

HERE = os.path.dirname(os.path.abspath(__file__))
DRAWING = os.path.join(HERE, "..", "..", "..", "..", "examples", "floor-plan-lines.dxf")
FLATTENING = 0.001  # mm
GRID = 1e-6  # mm


def arc_length(entity):
    """The length of an entity's circular parts, in mm (the drawing is in mm)."""
    kind = entity.dxftype()
    if kind == "CIRCLE":
        return 2 * math.pi * entity.dxf.radius
    if kind == "ARC":
        return math.radians((entity.dxf.end_angle - entity.dxf.start_angle) % 360) * \
            entity.dxf.radius
    if kind == "LWPOLYLINE":
        return sum(arc_length(part) for part in entity.virtual_entities())
    return 0.0


def parts(entity):
    """The entity's lines and arcs, each as its points: an arc's and a circle's on the true
    circle (ezdxf's flattening of the entity, not of a path, whose arcs are Bezier curves off the
    circle by up to 2.7e-4 of the radius), a polyline's by its lines and arcs."""
    kind = entity.dxftype()
    if kind == "LINE":
        return [[entity.dxf.start.vec2, entity.dxf.end.vec2]]
    if kind in ("ARC", "CIRCLE"):
        points = [p.vec2 for p in entity.flattening(FLATTENING)]
        return [points + [points[0]] if kind == "CIRCLE" else points]
    if kind == "LWPOLYLINE":
        return [part for piece in entity.virtual_entities() for part in parts(piece)]
    raise ValueError("the floor plan holds no " + kind)


def main():
    doc = ezdxf.readfile(DRAWING)
    assert doc.header.get("$INSUNITS") == 4, "the drawing is in millimetres"
    lines, arcs, length = {}, 0.0, 0.0
    for entity in doc.modelspace():
        for part in parts(entity):
            line = LineString([(round(p.x / GRID) * GRID, round(p.y / GRID) * GRID)
                               for p in part])
            lines.setdefault(entity.dxf.layer, []).append(line)
            length += line.length
        arcs += arc_length(entity)
    faces = []
    for layer in sorted(lines):
        for face in polygonize(unary_union(lines[layer])):
            faces.append({"layer": layer, "area": face.area, "box": list(face.bounds),
                          "holes": len(face.interiors)})
    faces.sort(key=lambda f: (f["layer"], f["box"]))
    with open(os.path.join(HERE, "floor-plan-regions.json"), "w") as f:
        json.dump({"generator": "shapely polygonize over unary_union, ezdxf flattening",
                   "flattening": FLATTENING, "grid": GRID,
                   "areaTolerance": 2 * (FLATTENING * arcs + GRID * length),
                   "boxTolerance": FLATTENING + GRID, "faces": faces}, f, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
