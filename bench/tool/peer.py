#!/usr/bin/env python3
"""The tool's peer: what tamo-polygon reports per polygon and loop, computed with Shapely.

    bench/tool/peer.py INPUT.geojson -o REPORT.json

Reads a GeoJSON FeatureCollection (Polygon and MultiPolygon features, as tamo-polygon reads
them) in one process and writes, per polygon, the quantities of the tool's --json report under
the same keys:

- polygon: loopCount, curveCount (edges of all rings), rectangle (one loop, and it a
  rectangle), firstCurveEndTangent (the unit direction of loop 0's first edge);
- loop: curveCount; regularisedCurveCount (the ring's edges after Shapely's simplify with
  the tool's MIN_MODEL_SIZE of 0.001 mm, done once per polygon, as the tool regularises one
  copy per polygon; null where it left no such ring: Douglas-Peucker by distance, where the
  platform merges lines by angle, ANGLE_EPS; the two agree where every vertex either lies on
  the line of its neighbours or turns clearly, as in bench/tool/generate.py's files); box
  (GEOS's bounds); anticlockwise (LinearRing.is_ccw); rectangle (four sides, right angles
  within ANGLE_EPS, opposite sides equal within LENGTH_EPS, as the platform's test); centroid
  (GEOS's centroid of the ring alone as a polygon, null for a ring of no area);
  longEdgeDirection (the unit direction of the first longest edge); and longEdgeMargin (how
  much longer that edge is than the next shorter one; null where all are equal), which the
  tool does not report.

Shapely computes what it has (bounds, orientation, centroid, simplify, the coordinate arrays);
the edge lengths, directions and the rectangle test, which it has not, are numpy over its
coordinate arrays. Needs python3-shapely (Shapely 1.8, GEOS) and numpy.
"""

import argparse
import json
import math
import sys

import numpy
from shapely.geometry import Polygon

MIN_MODEL_SIZE = 0.001
ANGLE_EPS = 1e-6
LENGTH_EPS = 1.0


def unit(dx, dy):
    length = math.hypot(dx, dy)
    return [dx / length, dy / length] if length > 0.0 else None


def is_rectangle(edges, lengths):
    """The platform's rectangle test on a closed ring of four straight edges."""
    if len(edges) != 4 or not (lengths > LENGTH_EPS).all():
        return False
    for i in range(4):
        (ax, ay), (bx, by) = edges[i], edges[(i + 1) % 4]
        if math.atan2(abs(ax * bx + ay * by), abs(ax * by - ay * bx)) > ANGLE_EPS:
            return False
    return bool(abs(lengths[0] - lengths[2]) <= LENGTH_EPS and
                abs(lengths[1] - lengths[3]) <= LENGTH_EPS)


def rings_of(polygon):
    if polygon.is_empty:
        return []
    return [polygon.exterior] + list(polygon.interiors)


def report_polygon(name, shell, holes):
    polygon = Polygon(shell, holes)
    rings = rings_of(polygon)
    regularised = rings_of(polygon.simplify(MIN_MODEL_SIZE, preserve_topology=False))
    loops = []
    curves = 0
    first_tangent = None
    for index, ring in enumerate(rings):
        points = numpy.asarray(ring.coords)
        edges = numpy.diff(points, axis=0)
        lengths = numpy.hypot(edges[:, 0], edges[:, 1])
        count = len(edges)
        curves += count
        if index == 0 and count > 0:
            first_tangent = unit(edges[0, 0], edges[0, 1])
        alone = Polygon(ring)
        centroid = None
        if alone.area > 0.0:
            point = alone.centroid
            centroid = [point.x, point.y]
        longest = int(numpy.argmax(lengths)) if count else None
        # How much longer the longest edge is than the next shorter one (null: all equal), so
        # that a comparison can tell an unambiguous longest edge.
        margin = None
        if count:
            shorter = lengths[lengths < lengths[longest]]
            margin = float(lengths[longest] - shorter.max()) if len(shorter) else None
        min_x, min_y, max_x, max_y = ring.bounds
        loops.append({
            "index": index,
            "curveCount": count,
            "regularisedCurveCount":
                len(regularised[index].coords) - 1 if index < len(regularised) else None,
            "box": {"min": [min_x, min_y], "max": [max_x, max_y]},
            "anticlockwise": ring.is_ccw,
            "rectangle": is_rectangle(edges, lengths),
            "centroid": centroid,
            "longEdgeDirection":
                unit(edges[longest, 0], edges[longest, 1]) if longest is not None else None,
            "longEdgeMargin": margin,
        })
    return {
        "name": name,
        "loopCount": len(loops),
        "curveCount": curves,
        "rectangle": len(loops) == 1 and loops[0]["rectangle"],
        "firstCurveEndTangent": first_tangent,
        "loops": loops,
    }


def polygons_of(document):
    """(name, shell, holes) for every polygon, in the tool's order and with its names."""
    features = document["features"] if document.get("type") == "FeatureCollection" else [document]
    for number, feature in enumerate(features):
        geometry = feature.get("geometry") if feature.get("type") == "Feature" else feature
        properties = feature.get("properties") or {}
        name = properties.get("name", feature.get("id", "feature %d" % number))
        if not geometry:
            continue
        if geometry["type"] == "Polygon":
            rings = geometry["coordinates"]
            yield name, rings[0], rings[1:]
        elif geometry["type"] == "MultiPolygon":
            for part, rings in enumerate(geometry["coordinates"]):
                yield "%s part %d" % (name, part), rings[0], rings[1:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("input")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()
    with open(args.input) as stream:
        document = json.load(stream)
    count = 0
    with open(args.output, "w") as out:
        # One polygon's report at a time, as the tool writes its report.
        out.write('{"peer": "shapely", "polygons": [\n')
        for item in polygons_of(document):
            out.write((",\n" if count else "") +
                      json.dumps(report_polygon(*item), separators=(",", ":")))
            count += 1
        out.write("\n]}\n")
    print("%d polygons" % count, file=sys.stderr)


if __name__ == "__main__":
    main()
