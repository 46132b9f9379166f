#!/usr/bin/python3
"""Writes references.json: Shapely's areas and lengths of straight loops, the oracle that
QuantitiesTest checks the tool's quantities against.

Run with Debian's python3 (python3-shapely): /usr/bin/python3 make_references.py

Two sets of polygons:
- "examples": every polygon of the plan and GeoJSON examples whose loops are all closed and
  straight, named by its file and its loops' vertices as given (the test finds the polygon the
  tool read with those vertices);
- "generated": seeded random polygons (star-shaped outlines either way round, with star-shaped
  holes inside them), their vertices written out for the test to build.
Every polygon is valid (Shapely's is_valid, checked here). For each: every loop's signed area (anticlockwise positive) and length, the polygon's area (the
outline less its holes) and length (all its rings), and whether Shapely holds it valid.

And "validity": hand-made faulty polygons with Shapely's explain_validity (its reason and
point), which ValidityTest compares with the tool's problems.
"""

import json
import math
import pathlib
import random

from shapely import wkt
from shapely.algorithms.cga import signed_area
from shapely.geometry import LinearRing, Polygon
from shapely.validation import explain_validity

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[3]
EXAMPLES = ROOT / "examples"


def measured(loops):
    """Shapely's answers about a polygon of loops (lists of (x, y), not repeated at the end)."""
    rings = [LinearRing(loop) for loop in loops]
    polygon = Polygon(loops[0], loops[1:])
    return {
        "loops": [
            {"signedArea": signed_area(ring), "perimeter": ring.length} for ring in rings
        ],
        "netArea": polygon.area,
        "edgeLength": polygon.length,
        "valid": polygon.is_valid,
    }


def plan_polygons(path):
    document = json.loads(path.read_text())
    for polygon in document["polygons"]:
        loops = polygon["loops"]
        if any(not loop.get("closed", True) for loop in loops):
            continue
        if any(len(v) > 2 and v[2] != 0 for loop in loops for v in loop["vertices"]):
            continue
        yield [[(v[0], v[1]) for v in loop["vertices"]] for loop in loops]


def geojson_polygons(path):
    document = json.loads(path.read_text())
    for feature in document["features"]:
        geometry = feature["geometry"]
        if geometry["type"] == "Polygon":
            members = [geometry["coordinates"]]
        elif geometry["type"] == "MultiPolygon":
            members = geometry["coordinates"]
        else:
            continue
        for rings in members:
            # GeoJSON repeats a ring's first position at its end.
            yield [[tuple(p) for p in ring[:-1]] for ring in rings]


def star(rng, cx, cy, radius, count, anticlockwise):
    # Evenly spread angles, each moved by up to 0.4 of the step: the loop is simple, and from 8
    # vertices on every edge stays over 0.38 of the radius from the centre.
    step = 2 * math.pi / count
    angles = [step * (k + rng.uniform(-0.4, 0.4)) for k in range(count)]
    points = []
    for a in angles:
        r = radius * rng.uniform(0.5, 1.0)
        points.append((round(cx + r * math.cos(a), 3), round(cy + r * math.sin(a), 3)))
    return points if anticlockwise else points[::-1]


def generated(rng, count):
    polygons = []
    for _ in range(count):
        cx, cy = rng.uniform(-1e5, 1e5), rng.uniform(-1e5, 1e5)
        radius = rng.uniform(500, 20000)
        outline_way = rng.random() < 0.5
        holes = rng.randint(0, 3)
        loops = [star(rng, cx, cy, radius, rng.randint(8 if holes else 3, 40), outline_way)]
        # Holes within 0.35 of the outline's radius, apart from each other.
        for k in range(holes):
            angle = 2 * math.pi * k / max(holes, 1)
            hx = cx + 0.25 * radius * math.cos(angle) if holes > 1 else cx
            hy = cy + 0.25 * radius * math.sin(angle) if holes > 1 else cy
            loops.append(star(rng, hx, hy, 0.1 * radius, rng.randint(3, 12), rng.random() < 0.5))
        assert Polygon(loops[0], loops[1:]).is_valid
        polygons.append({"vertices": loops, **measured(loops)})
    return polygons


SQUARE = [(0, 0), (1000, 0), (1000, 1000), (0, 1000)]
HOLE_A = [(100, 100), (100, 500), (500, 500), (500, 100)]

# Each case: its name and its loops, the first the outline (ValidityTest holds the tool's problem
# code for each, and which of Shapely's reasons that code stands for).
VALIDITY_CASES = [
    ("bow-tie", [[(0, 0), (1000, 1000), (1000, 0), (0, 1000)]]),
    ("hole outside its outline", [SQUARE, [(2000, 0), (2000, 100), (2100, 100), (2100, 0)]]),
    ("hole across its outline", [SQUARE, [(800, 400), (800, 600), (1200, 600), (1200, 400)]]),
    ("overlapping holes", [SQUARE, HOLE_A, [(300, 300), (300, 700), (700, 700), (700, 300)]]),
    ("nested holes", [SQUARE, [(100, 100), (100, 800), (800, 800), (800, 100)],
                      [(300, 300), (300, 500), (500, 500), (500, 300)]]),
    ("repeated hole", [SQUARE, HOLE_A, [HOLE_A[1], HOLE_A[2], HOLE_A[3], HOLE_A[0]]]),
    ("hole repeating its outline", [SQUARE, SQUARE[::-1]]),
    ("two-point loop", [[(0, 0), (1000, 0)]]),
    ("three points on a line", [[(0, 0), (1000, 0), (2000, 0)]]),
    ("square with a hole", [SQUARE, HOLE_A]),
    ("repeated vertex", [[(0, 0), (1000, 0), (1000, 0), (1000, 1000), (0, 1000)]]),
    ("hole touching its outline", [SQUARE, [(0, 500), (200, 400), (200, 600)]]),
    # A hole's vertex on the outline's edge as decimals put it, a rounding off it as doubles do
    # (Boost.Geometry's covered_by calls the hole not covered).
    ("hole touching its outline off the grid",
     [[(79.91, 9.77), (80.41, 9.52), (80.41, 10.2), (79.91, 10.2)],
      [(80.11, 9.78), (80.11, 9.67), (80.29, 9.73)]]),
]


def ring_wkt(loop):
    return "(" + ", ".join(f"{x} {y}" for x, y in loop + loop[:1]) + ")"


def validity(name, loops):
    # WKT, since Shapely's constructors refuse a ring of fewer than three points.
    geometry = wkt.loads("POLYGON(" + ", ".join(ring_wkt(loop) for loop in loops) + ")")
    explanation = explain_validity(geometry)
    reason, _, place = explanation.partition("[")
    point = [float(v) for v in place.rstrip("]").split()] if place else None
    return {"name": name, "vertices": loops, "reason": reason, "point": point}


def main():
    examples = []
    for path in sorted(EXAMPLES.glob("*.json")):
        for loops in plan_polygons(path):
            examples.append({"file": path.name, "vertices": loops, **measured(loops)})
    for path in sorted(EXAMPLES.glob("*.geojson")):
        for loops in geojson_polygons(path):
            examples.append({"file": path.name, "vertices": loops, **measured(loops)})
    references = {
        "oracle": "shapely",
        "examples": examples,
        "generated": generated(random.Random(20), 40),
        "validity": [validity(name, loops) for name, loops in VALIDITY_CASES],
    }
    (HERE / "references.json").write_text(json.dumps(references, indent=1) + "\n")


if __name__ == "__main__":
    main()
