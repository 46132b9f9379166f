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
outline less its holes) and length (all its rings).
"""

import json
import math
import pathlib
import random

from shapely.algorithms.cga import signed_area
from shapely.geometry import LinearRing, Polygon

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
    }
    (HERE / "references.json").write_text(json.dumps(references, indent=1) + "\n")


if __name__ == "__main__":
    main()
