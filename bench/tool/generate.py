#!/usr/bin/env python3
"""Writes the inputs of the tool's benchmark (Python standard library only; deterministic).

    bench/tool/generate.py [--out DIR] [--seed 11] [--polygons 100000] [--holes 1000,4000,...]

Into DIR:

- holes-N.geojson for each N of --holes (and holes-0.geojson, the outline alone): one polygon,
  a square outline with N square holes on a grid, each hole clockwise inside the anticlockwise
  outline;
- many.geojson: a FeatureCollection of --polygons polygons (a MultiPolygon feature counts as
  its parts), from generated shapes (see Shapes below): 1 % perforated panels with 100 to 500
  square holes, the rest rectangles (axis-parallel and rotated), star-shaped outlines of 4 to 40
  vertices, some clockwise, some with one to three holes, some with a vertex in the middle of a
  straight edge (which regularising removes);
- many-arcs.json: the same polygons as a plan, where every third star-shaped outline bends its
  even edges into arcs (bulge 0.2 outward).

Every vertex of a star-shaped ring turns by more than 1e-3 rad, so that regularising by angle and
by distance agree on which vertices go (only the mid-edge ones). Coordinates are millimetres
rounded to 0.001 mm, so that the file and the programs that read it
hold the same doubles. Rotated rectangles take integer side vectors (a, b) and (-b, a) scaled
by the same integer, so that their corners are exact right angles.
"""

import argparse
import json
import math
import os
import random

DEFAULT_HOLES = [1000, 4000, 16000, 64000]
DEFAULT_POLYGONS = 100000


def _r(value):
    return round(value, 3)


def _turn(a, b, c):
    """The angle by which the path a, b, c turns at b, in radians (0 to pi)."""
    ux, uy, vx, vy = b[0] - a[0], b[1] - a[1], c[0] - b[0], c[1] - b[1]
    return abs(math.atan2(ux * vy - uy * vx, ux * vx + uy * vy))


def holes_polygon(count):
    """An anticlockwise square outline with `count` clockwise square holes on a grid."""
    side = max(1, math.ceil(math.sqrt(count)))
    pitch, hole = 100.0, 60.0
    extent = side * pitch + 40.0
    outline = [[0.0, 0.0], [extent, 0.0], [extent, extent], [0.0, extent]]
    rings = [outline]
    for k in range(count):
        x0 = 40.0 + (k % side) * pitch
        y0 = 40.0 + (k // side) * pitch
        rings.append([[x0, y0], [x0, y0 + hole], [x0 + hole, y0 + hole], [x0 + hole, y0]])
    return rings


class Shapes:
    """Generated polygons: each a list of rings (lists of [x, y]), the first the outline, and
    for the plan a parallel list of per-vertex bulges (None: all straight)."""

    def __init__(self, seed):
        self.random = random.Random(seed)

    def star(self, cx, cy, radius, vertices, clockwise=False):
        """A star-shaped ring whose every vertex turns by more than 1e-3 rad: regularising by
        angle (the platform's 1e-6 rad) and by distance (Shapely's simplify by 0.001 mm) then
        keep the same vertices."""
        step = 2.0 * math.pi / vertices
        while True:
            phase = self.random.uniform(0.0, step)
            ring = []
            for k in range(vertices):
                angle = phase + k * step + self.random.uniform(-0.3, 0.3) * step
                r = radius * self.random.uniform(0.55, 1.0)
                ring.append([_r(cx + r * math.cos(angle)), _r(cy + r * math.sin(angle))])
            if all(_turn(ring[k - 1], ring[k], ring[(k + 1) % vertices]) > 1e-3
                   for k in range(vertices)):
                return ring[::-1] if clockwise else ring

    def square(self, x0, y0, size, clockwise):
        ring = [[x0, y0], [x0 + size, y0], [x0 + size, y0 + size], [x0, y0 + size]]
        return [[_r(x), _r(y)] for x, y in (ring[::-1] if clockwise else ring)]

    def rectangle(self, x0, y0):
        if self.random.random() < 0.5:
            w = self.random.randint(200, 3000)
            h = self.random.randint(200, 3000)
            return [[x0, y0], [x0 + w, y0], [x0 + w, y0 + h], [x0, y0 + h]]
        a, b = self.random.randint(1, 9), self.random.randint(1, 9)
        s, t = self.random.randint(20, 200), self.random.randint(20, 200)
        u, v = (a * s, b * s), (-b * t, a * t)
        start = (x0 + b * t, y0)
        return [list(start), [start[0] + u[0], start[1] + u[1]],
                [start[0] + u[0] + v[0], start[1] + u[1] + v[1]],
                [start[0] + v[0], start[1] + v[1]]]

    def perforated(self, x0, y0):
        holes = self.random.randint(100, 500)
        side = math.ceil(math.sqrt(holes))
        pitch, size = 50.0, 30.0
        extent = side * pitch + 20.0
        rings = [[[x0, y0], [x0 + extent, y0], [x0 + extent, y0 + extent], [x0, y0 + extent]]]
        for k in range(holes):
            hx = x0 + 20.0 + (k % side) * pitch
            hy = y0 + 20.0 + (k // side) * pitch
            rings.append(self.square(hx, hy, size, clockwise=True))
        return rings

    def polygon(self, x0, y0):
        """One polygon near (x0, y0) within a 6000 mm cell: (rings, bulges or None)."""
        roll = self.random.random()
        if roll < 0.01:
            return self.perforated(x0, y0), None
        if roll < 0.25:
            return [self.rectangle(x0, y0)], None
        cx, cy, radius = x0 + 3000.0, y0 + 3000.0, self.random.uniform(500.0, 2900.0)
        clockwise = self.random.random() < 0.1
        outline = self.star(cx, cy, radius, self.random.randint(4, 40), clockwise)
        if self.random.random() < 0.1:
            # A vertex in the middle of a straight edge: regularising merges the two halves.
            (ax, ay), (bx, by) = outline[0], outline[1]
            mx, my = (ax + bx) / 2.0, (ay + by) / 2.0
            if _r(mx) == mx and _r(my) == my:
                outline.insert(1, [mx, my])
        rings = [outline]
        if self.random.random() < 0.3:
            inner = radius * 0.5 * 0.55
            for k in range(self.random.randint(1, 3)):
                hole_radius = inner * 0.3
                angle = k * 2.0 * math.pi / 3.0
                hx = cx + inner * 0.5 * math.cos(angle)
                hy = cy + inner * 0.5 * math.sin(angle)
                rings.append(self.star(hx, hy, hole_radius, self.random.randint(4, 12),
                                       clockwise=not clockwise))
        bulges = None
        if len(rings) == 1 and self.random.random() < 0.33:
            # Outward arcs: a positive bulge bends an edge to its right, which is outward for an
            # anticlockwise loop.
            sign = -1.0 if clockwise else 1.0
            bulges = [[0.2 * sign if k % 2 == 0 else 0.0 for k in range(len(outline))]]
        return rings, bulges


def many_polygons(count, seed):
    """`count` polygons as (name, rings, bulges, part): part is K for the K-th part of a
    MultiPolygon feature, else None."""
    shapes = Shapes(seed)
    columns = 400
    produced = []
    k = 0
    while len(produced) < count:
        x0, y0 = float((k % columns) * 6000), float((k // columns) * 6000)
        rings, bulges = shapes.polygon(x0, y0)
        if shapes.random.random() < 0.05 and len(produced) + 1 < count:
            # A MultiPolygon of two parts, the second shifted along by half a cell.
            moved = [[[_r(x + 100000.0), _r(y)] for x, y in ring] for ring in rings]
            produced.append(("feature %d" % k, rings, bulges, 0))
            produced.append(("feature %d" % k, moved, bulges, 1))
        else:
            produced.append(("feature %d" % k, rings, bulges, None))
        k += 1
    return produced[:count]


def _closed(ring):
    return ring + [ring[0]]


def write_geojson(path, polygons):
    with open(path, "w") as out:
        out.write('{"type": "FeatureCollection", "features": [\n')
        first = True
        index = 0
        while index < len(polygons):
            name, rings, _, part = polygons[index]
            if part is None:
                geometry = {"type": "Polygon", "coordinates": [_closed(r) for r in rings]}
                index += 1
            else:
                parts = []
                while index < len(polygons) and polygons[index][0] == name:
                    parts.append([_closed(r) for r in polygons[index][1]])
                    index += 1
                geometry = {"type": "MultiPolygon", "coordinates": parts}
            feature = {"type": "Feature", "properties": {"name": name}, "geometry": geometry}
            out.write(("" if first else ",\n") + json.dumps(feature, separators=(",", ":")))
            first = False
        out.write("\n]}\n")


def write_plan(path, polygons):
    with open(path, "w") as out:
        out.write('{"units": "mm", "polygons": [\n')
        for index, (name, rings, bulges, part) in enumerate(polygons):
            loops = []
            for r, ring in enumerate(rings):
                if bulges is not None and r < len(bulges):
                    vertices = [[x, y, b] if b else [x, y] for (x, y), b in zip(ring, bulges[r])]
                else:
                    vertices = ring
                loops.append({"vertices": vertices})
            shown = name if part is None else "%s part %d" % (name, part)
            polygon = {"name": shown, "loops": loops}
            out.write(("" if index == 0 else ",\n") + json.dumps(polygon, separators=(",", ":")))
        out.write("\n]}\n")


def write_holes(path, count):
    feature = {"type": "Feature", "properties": {"name": "holes %d" % count},
               "geometry": {"type": "Polygon",
                            "coordinates": [_closed(r) for r in holes_polygon(count)]}}
    with open(path, "w") as out:
        json.dump({"type": "FeatureCollection", "features": [feature]}, out,
                  separators=(",", ":"))


def generate(out, seed=11, polygons=DEFAULT_POLYGONS, holes=DEFAULT_HOLES):
    """Writes every input into `out` (created if missing); returns their paths by role."""
    os.makedirs(out, exist_ok=True)
    paths = {"holes": {}}
    for count in [0] + list(holes):
        path = os.path.join(out, "holes-%d.geojson" % count)
        write_holes(path, count)
        paths["holes"][count] = path
    shapes = many_polygons(polygons, seed)
    paths["many"] = os.path.join(out, "many.geojson")
    write_geojson(paths["many"], shapes)
    paths["arcs"] = os.path.join(out, "many-arcs.json")
    write_plan(paths["arcs"], shapes)
    paths["polygons"] = polygons
    paths["loops"] = sum(len(rings) for _, rings, _, _ in shapes)
    paths["vertices"] = sum(len(ring) for _, rings, _, _ in shapes for ring in rings)
    paths["arcPolygons"] = sum(1 for _, _, bulges, _ in shapes if bulges is not None)
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default="build/tool-bench-data")
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--polygons", type=int, default=DEFAULT_POLYGONS)
    parser.add_argument("--holes", default=",".join(str(n) for n in DEFAULT_HOLES))
    args = parser.parse_args()
    paths = generate(args.out, args.seed, args.polygons,
                     [int(n) for n in args.holes.split(",") if n])
    print(json.dumps(paths, indent=2))


if __name__ == "__main__":
    main()
