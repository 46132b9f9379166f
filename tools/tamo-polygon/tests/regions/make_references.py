#!/usr/bin/python3
"""Writes references.json: generated plans of loose lines and arcs with Shapely's faces, the
oracle that RegionsTest checks the region arrangement against.

Run with Debian's python3 (python3-shapely): /usr/bin/python3 make_references.py

Each plan is a list of curves [x0, y0, x1, y1, bulge] in millimetres (bulge = tan(sweep / 4),
positive anticlockwise, 0 straight), on integer coordinates so that every input is exact in
binary. Shapely's answer is polygonize(unary_union(lines)): unary_union nodes the lines at every
crossing and merges overlaps, polygonize returns the bounded faces with their holes. For each
face: its area (outline less holes), its box and its number of holes.

Arcs go to Shapely densified: each arc becomes chords of equal sweep, as many as keep every
chord within SAGITTA of its arc (the sagitta r (1 - cos(phi / 2)) of a chord of sweep phi), with
its centre and radius computed here from its ends and bulge. The densification error, stated per
plan so that the test need not guess it:
  - a point of a curve moves by at most the largest sagitta s; a crossing of two curves at an
    angle theta moves along them by up to s / sin(theta). Allowing crossings as shallow as
    SHALLOWEST radians, a face's vertex (and so its box) moves by at most
    `box_error` = s / sin(SHALLOWEST);
  - a face's area changes by at most the circular segments its arcs' chords cut off (the sum
    of r^2 (phi - sin phi) / 2 over every chord of the plan) plus its boundary's length times
    that shift; `area_error` bounds it by the length of all the plan's curves.
The test allows those plus the rounding of the numbers (well below a micrometre here).

The arrangement snaps points within TOLERANCE (1 mm) together, on purpose: a face narrower than
that vanishes, which polygonize keeps. So each straight plan is checked to have no node of the
noded lines (an end or a crossing) within TOLERANCE of a line it does not lie on; there the two
answers must agree exactly. (The random plans' seeds are ones that pass.)
"""

import json
import math
import pathlib
import random
import warnings

from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union
from shapely.strtree import STRtree

HERE = pathlib.Path(__file__).resolve().parent
TOLERANCE = 1.0
SAGITTA = 1e-4
SHALLOWEST = 1e-2


def box_lines(x0, y0, x1, y1):
    return [[x0, y0, x1, y0, 0], [x1, y0, x1, y1, 0], [x1, y1, x0, y1, 0], [x0, y1, x0, y0, 0]]


def arc_geometry(x0, y0, x1, y1, b):
    """Centre, radius, start angle and signed sweep of the arc from its ends and bulge."""
    sweep = 4.0 * math.atan(b)
    chord = math.hypot(x1 - x0, y1 - y0)
    r = chord / (2.0 * math.sin(abs(sweep) / 2.0))
    # The centre lies on the chord's perpendicular bisector, to the left of the chord for an
    # anticlockwise arc of less than half a turn.
    mx, my = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    nx, ny = -(y1 - y0) / chord, (x1 - x0) / chord
    offset = math.sqrt(max(r * r - chord * chord / 4.0, 0.0))
    side = 1.0 if (abs(sweep) < math.pi) == (sweep > 0) else -1.0
    cx, cy = mx + side * offset * nx, my + side * offset * ny
    start = math.atan2(y0 - cy, x0 - cx)
    return cx, cy, r, start, sweep


def densified(curve):
    """The curve's points for Shapely, its chords' cut-off area, its largest sagitta, its length."""
    x0, y0, x1, y1, b = curve
    if b == 0:
        return [(x0, y0), (x1, y1)], 0.0, 0.0, math.hypot(x1 - x0, y1 - y0)
    cx, cy, r, start, sweep = arc_geometry(x0, y0, x1, y1, b)
    count = max(1, math.ceil(abs(sweep) / (2.0 * math.acos(1.0 - SAGITTA / r))))
    points = [(x0, y0)]
    for k in range(1, count):
        a = start + sweep * k / count
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    points.append((x1, y1))
    phi = abs(sweep) / count
    area = count * r * r * (phi - math.sin(phi)) / 2.0
    return points, area, r * (1.0 - math.cos(phi / 2.0)), r * abs(sweep)


def shapely_faces(curves):
    lines = []
    cut_off = 0.0
    sagitta = 0.0
    length = 0.0
    for c in curves:
        points, area, s, l = densified(c)
        lines.append(LineString(points))
        cut_off += area
        sagitta = max(sagitta, s)
        length += l
    faces = []
    for polygon in polygonize(unary_union(lines)):
        faces.append({"area": polygon.area, "box": list(polygon.bounds),
                      "holes": len(polygon.interiors)})
    faces.sort(key=lambda f: (f["box"][0], f["box"][1], f["area"]))
    shift = sagitta / math.sin(SHALLOWEST)
    return faces, cut_off + shift * length, shift


def check_clear(name, curves):
    """No node of the noded straight lines within TOLERANCE of a segment it is no end of."""
    noded = list(unary_union([LineString([(c[0], c[1]), (c[2], c[3])]) for c in curves]).geoms)
    with warnings.catch_warnings():
        # Shapely 1.8's STRtree answers with geometries (2.0 with indices); this reads either.
        warnings.simplefilter("ignore")
        tree = STRtree(noded)
    nodes = {p for segment in noded for p in (segment.coords[0], segment.coords[-1])}
    for p in nodes:
        point = Point(p)
        for found in tree.query(point.buffer(TOLERANCE)):
            segment = found if hasattr(found, "coords") else noded[found]
            ends = (segment.coords[0], segment.coords[-1])
            if p not in ends and segment.distance(point) <= TOLERANCE:
                raise SystemExit("%s: node %s within %g of %s" % (name, p, TOLERANCE, segment))


# The plans. Each returns its curves; the comment says what it shows.

def grid_of_long_lines():
    """Five lines each way crossing: 16 rooms, every node a crossing."""
    curves = []
    for k in range(5):
        curves.append([0, k * 3000, 12000, k * 3000, 0])
        curves.append([k * 3000, 0, k * 3000, 12000, 0])
    return curves


def grid_of_wall_pieces():
    """Four by three rooms, each wall a line of its own between two nodes."""
    curves = []
    for i in range(5):
        for j in range(4):
            if i < 4:
                curves.append([i * 4000, j * 3500, (i + 1) * 4000, j * 3500, 0])
            if j < 3:
                curves.append([i * 4000, j * 3500, i * 4000, (j + 1) * 3500, 0])
    return curves


def rooms_with_a_door_left_open():
    """Two rooms side by side; the right one's outer wall has a 900 mm door left open, so only
    the left room is closed."""
    curves = box_lines(0, 0, 5000, 4000)
    curves += [[5000, 0, 10000, 0, 0], [10000, 0, 10000, 1500, 0], [10000, 2400, 10000, 4000, 0],
               [10000, 4000, 5000, 4000, 0]]
    return curves


def overlapping_walls():
    """A room whose walls are drawn in overlapping lengths, one of them twice, and a dividing
    wall drawn as two lines that overlap by a metre."""
    return [[0, 0, 4000, 0, 0], [3000, 0, 8000, 0, 0], [8000, 0, 8000, 5000, 0],
            [8000, 5000, 0, 5000, 0], [8000, 5000, 0, 5000, 0], [0, 5000, 0, 0, 0],
            [0, 2000, 0, 4000, 0], [4000, 0, 4000, 3000, 0], [4000, 2000, 4000, 5000, 0]]


def t_junctions_and_stubs():
    """Walls that run past the corners (stubs), a wall ending on another (T), and a hatching
    stroke inside a room touching nothing."""
    return [[-300, 0, 6300, 0, 0], [-300, 4000, 6300, 4000, 0], [0, -300, 0, 4300, 0],
            [6000, -300, 6000, 4300, 0], [2500, 0, 2500, 4000, 0], [3000, 1000, 4000, 2000, 0],
            [2500, 2000, 1200, 2000, 0]]


def nested_rooms_and_islands():
    """A hall holding a free-standing room that holds a column: the hall has the room as a
    hole, the room the column; and a line joining two rooms, which bounds no face."""
    curves = box_lines(0, 0, 20000, 15000)
    curves += box_lines(5000, 4000, 12000, 10000)
    curves += box_lines(8000, 6500, 8600, 7100)
    curves += box_lines(25000, 0, 28000, 3000)
    curves += [[20000, 1000, 25000, 1000, 0]]
    return curves


def collinear_pieces():
    """A room whose long walls are chains of short collinear lines, some sharing ends, some
    overlapping."""
    curves = []
    for k in range(10):
        curves.append([k * 700, 0, k * 700 + 700, 0, 0])
        curves.append([k * 700 + 800, 3000, k * 700 - 100, 3000, 0])
    curves += [[0, 0, 0, 3000, 0], [7000, 0, 7000, 3000, 0]]
    return curves


def round_room():
    """A round room drawn as two half circles, a square column in it, and a line across the
    circle's top cutting off a segment."""
    curves = [[-3000, 0, 3000, 0, 1.0], [3000, 0, -3000, 0, 1.0]]
    curves += box_lines(-400, -400, 400, 400)
    curves += [[-3000, 2000, 3000, 2000, 0]]
    return curves


def rounded_corner_and_door_swing():
    """A room with a rounded corner (a quarter arc tangent to both walls) and a door's swing: an
    arc from the wall to the end of the door leaf, the leaf meeting the wall at its hinge."""
    b = math.tan(math.pi / 8.0)
    return [[0, 0, 4000, 0, 0], [4000, 0, 5000, 1000, b], [5000, 1000, 5000, 4000, 0],
            [5000, 4000, 0, 4000, 0], [0, 4000, 0, 0, 0],
            [1000, 0, 1000, 900, 0], [1900, 0, 1000, 900, b]]


def tangent_arcs():
    """Two round rooms touching at one point outside each other, a point inside an arc of
    each (densified, they touch or nearly so; the inside touching, where densified chords
    overlap, is RegionsTest's own analytic case)."""
    curves = [[2000, 2000, 2000, -2000, 1.0], [2000, -2000, 2000, 2000, 1.0]]
    curves += [[5500, 1500, 5500, -1500, 1.0], [5500, -1500, 5500, 1500, 1.0]]
    return curves


def arcs_crossing_lines():
    """A circle crossing a rectangle's corner, and an arc meeting a line at a point of its
    own: faces bounded by pieces of both."""
    curves = box_lines(0, 0, 4000, 3000)
    curves += [[3000, 3000, 5000, 3000, 1.0], [5000, 3000, 3000, 3000, 1.0]]
    curves += [[0, 3000, 2000, 3000, -0.5]]
    return curves


def random_segments():
    """Forty seeded random lines in a 10 m square, integer millimetres: crossings everywhere."""
    rng = random.Random(21)
    return [[rng.randint(0, 10000), rng.randint(0, 10000), rng.randint(0, 10000),
             rng.randint(0, 10000), 0] for _ in range(40)]


def random_arcs_and_segments():
    """Thirty seeded random lines and fifteen arcs (up to three quarters of a turn either way)
    in a 10 m square."""
    rng = random.Random(22)
    curves = [[rng.randint(0, 10000), rng.randint(0, 10000), rng.randint(0, 10000),
               rng.randint(0, 10000), 0] for _ in range(30)]
    for _ in range(15):
        curves.append([rng.randint(0, 10000), rng.randint(0, 10000), rng.randint(0, 10000),
                       rng.randint(0, 10000), rng.choice([-1, 1]) * rng.uniform(0.1, 2.4)])
    return curves


PLANS = [grid_of_long_lines, grid_of_wall_pieces, rooms_with_a_door_left_open, overlapping_walls,
         t_junctions_and_stubs, nested_rooms_and_islands, collinear_pieces, round_room,
         rounded_corner_and_door_swing, tangent_arcs, arcs_crossing_lines, random_segments,
         random_arcs_and_segments]


def main():
    cases = []
    for plan in PLANS:
        curves = plan()
        if all(c[4] == 0 for c in curves):
            check_clear(plan.__name__, curves)
        faces, area_error, box_error = shapely_faces(curves)
        cases.append({"name": plan.__name__, "curves": curves, "faces": faces,
                      "area_error": area_error, "box_error": box_error})
    # One case a line, so that a change shows as the cases it touches.
    text = ('{"sagitta": %g, "shallowest": %g, "cases": [\n' % (SAGITTA, SHALLOWEST) +
            ",\n".join(json.dumps(c) for c in cases) + "\n]}\n")
    (HERE / "references.json").write_text(text)
    for c in cases:
        print(c["name"], len(c["faces"]), "faces")


if __name__ == "__main__":
    main()
