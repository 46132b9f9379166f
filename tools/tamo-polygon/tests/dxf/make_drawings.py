#!/usr/bin/python3
"""Writes the DXF test drawings, their reference answers and the DXF example plan.

    tools/tamo-polygon/tests/dxf/make_drawings.py     (needs python3-ezdxf and python3-shapely:
                                                       scripts/install-deps.sh dxf)

ezdxf writes every drawing and is the oracle: the answers in references.json come from ezdxf's
own reading of what it wrote, never from tamo-polygon's reader:
  - each loop's edges in world coordinates from ezdxf's virtual entities (its bulge-to-arc
    conversion for polylines, its block-reference transforms for INSERT) and its OCS transforms
    (Arc.start_point / end_point, OCS.to_wcs for centres);
  - the box from ezdxf.bbox.extents over the loop's entities;
  - the signed area and the centroid in closed form from those lines and arcs (chord polygon plus
    circular segments);
  - the curve count as the number of those lines and arcs;
  - for touching.dxf, which loop is a hole of which: from those edges, with Shapely's distances
    and containment on them (arcs flattened to within 1e-3 mm), by the nesting rule (nest()).
The generated files are committed, so the test suite runs without Python.
"""

import json
import math
import os
import re
import sys

import ezdxf
import ezdxf.path
from ezdxf import bbox
from ezdxf.entities.boundary_paths import EdgeType, PolylinePath
from ezdxf.math import (BoundingBox2d, BSpline, ConstructionArc, Vec3, bulge_to_arc,
                        is_point_in_polygon_2d)
from shapely.geometry import Point, Polygon

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "..", "..", "examples")
JOIN = 1.0  # the reader's join tolerance in mm (the platform's LENGTH_EPS by default)
MM_PER_UNIT = {0: 1.0, 4: 1.0, 6: 1000.0, 1: 25.4}
INSUNITS_OF = {"mm": 4, "m": 6, "in": 1}  # the reader's --units names of those units

# ezdxf.bbox.extents flattens a polyline's arcs into a few chords, so its box can fall short of
# the arc's extreme by r (1 - cos(step / 2)); the box of record is therefore ezdxf's exact arc box
# (ConstructionArc.bounding_box) over the loop's edges, and the flattened extents are only checked
# to lie within it.


def new_doc(version="R2010", insunits=4):
    doc = ezdxf.new(version)
    if insunits is None:
        doc.header.hdrvars.pop("$INSUNITS", None)
    else:
        doc.header["$INSUNITS"] = insunits
    return doc


# ---- world edges from ezdxf ------------------------------------------------------------------

def arc_edge(arc, reverse=False):
    """An ARC entity as (start, end, centre, radius, sweep in radians, + anticlockwise)."""
    centre = arc.ocs().to_wcs(arc.dxf.center)
    sweep = math.radians((arc.dxf.end_angle - arc.dxf.start_angle) % 360.0)
    if arc.dxf.extrusion.z < 0:
        sweep = -sweep  # anticlockwise in its OCS is clockwise seen from above
    edge = (Vec3(arc.start_point), Vec3(arc.end_point), centre, arc.dxf.radius, sweep)
    return reverse_edge(edge) if reverse else edge


def line_edge(line):
    return (Vec3(line.dxf.start), Vec3(line.dxf.end), None, 0.0, 0.0)


def reverse_edge(edge):
    s, e, c, r, sweep = edge
    return (e, s, c, r, -sweep)


def edges_of_entity(entity):
    """The entity's edges in world coordinates, in the order a reader walks them."""
    kind = entity.dxftype()
    if kind == "LINE":
        return [line_edge(entity)]
    if kind == "ARC":
        return [arc_edge(entity)]
    if kind == "CIRCLE":
        c = entity.ocs().to_wcs(entity.dxf.center)
        r = entity.dxf.radius
        ocs = entity.ocs()
        right = ocs.to_wcs(Vec3(entity.dxf.center) + (r, 0, 0))
        left = ocs.to_wcs(Vec3(entity.dxf.center) - (r, 0, 0))
        sweep = math.pi if entity.dxf.extrusion.z > 0 else -math.pi
        return [(right, left, c, r, sweep), (left, right, c, r, sweep)]
    if kind in ("LWPOLYLINE", "POLYLINE"):
        if kind == "LWPOLYLINE":
            points = [Vec3(p) for p in entity.vertices_in_wcs()]
        else:
            points = [Vec3(entity.ocs().to_wcs(v.dxf.location)) for v in entity.vertices]
        edges = []
        parts = list(entity.virtual_entities())
        for i, part in enumerate(parts):
            start = points[i]
            if part.dxftype() == "LINE":
                edge = line_edge(part)
            else:
                edge = arc_edge(part)
            if not edge[0].isclose(start, abs_tol=1e-6):
                edge = reverse_edge(edge)
            edges.append(edge)
        return edges
    raise ValueError(kind)


def chain(entities):
    """LINE and ARC entities walked from the first one in its own direction (the reader's rule
    for a chain's first entity), each next edge the one that touches the current end."""
    rest = [edges_of_entity(e)[0] for e in entities]
    walked = [rest.pop(0)]
    while rest:
        end = walked[-1][1]
        for i, edge in enumerate(rest):
            if edge[0].isclose(end, abs_tol=JOIN):
                walked.append(rest.pop(i))
                break
            if edge[1].isclose(end, abs_tol=JOIN):
                walked.append(reverse_edge(rest.pop(i)))
                break
        else:
            raise ValueError("chain broken")
    return walked


def largest_gap(edges, closed):
    """The largest distance between an edge's end and the next edge's start."""
    pairs = list(zip(edges, edges[1:] + (edges[:1] if closed else [])))
    return max([a[1].distance(b[0]) for a, b in pairs] + [0.0])


def measures(edges, closed, unit):
    """Signed area and centroid of the closed loop of edges, in mm: the chord polygon (about the
    first point) plus each arc's circular segment, signed by the arc's turn."""
    if not closed:
        return None, None
    o = edges[0][0]
    area = mx = my = 0.0
    for s, e, c, r, sweep in edges:
        a = (s - o)
        b = (e - o)
        t = 0.5 * (a.x * b.y - b.x * a.y)
        area += t
        mx += t * (a.x + b.x) / 3.0
        my += t * (a.y + b.y) / 3.0
        if c is not None:
            th = abs(sweep)
            seg = 0.5 * r * r * (th - math.sin(th))
            # The segment's centroid lies on the radius through the arc's middle, which is the
            # chord's right normal for an anticlockwise arc (left for a clockwise one), at
            # 4 r sin^3(th/2) / (3 (th - sin th)) from the centre, minor or major arc alike.
            dist = 4.0 * r * math.sin(th / 2) ** 3 / (3.0 * (th - math.sin(th)))
            chord = e - s
            out = Vec3(chord.y, -chord.x, 0) if sweep > 0 else Vec3(-chord.y, chord.x, 0)
            centroid = c - o + out.normalize() * dist
            sign = 1.0 if sweep > 0 else -1.0
            area += sign * seg
            mx += sign * seg * centroid.x
            my += sign * seg * centroid.y
    if area == 0.0:
        return 0.0, None  # a line drawn there and back: no centroid
    return area * unit * unit, [(o.x + mx / area) * unit, (o.y + my / area) * unit]


def perimeter_of(edges):
    return sum(abs(e[4]) * e[3] if e[2] is not None else e[0].distance(e[1]) for e in edges)


def no_area(edges, area):
    """The nesting's loops of no area: on average no wider than the join tolerance (a strip's
    width is 2 area / perimeter). In drawing units."""
    return abs(area) <= JOIN * perimeter_of(edges) / 2


def exact_box(edges):
    box = BoundingBox2d()
    for s, e, c, r, sweep in edges:
        box.extend([s.vec2, e.vec2])
        if c is not None:
            a, b = (s - c).angle_deg, (e - c).angle_deg
            arc = ConstructionArc(c, r, a, b) if sweep > 0 else ConstructionArc(c, r, b, a)
            box.extend([arc.bounding_box.extmin, arc.bounding_box.extmax])
    return box


def loop_reference(entities, edges, closed, unit, flat=None):
    box = exact_box(edges)
    flat = flat or bbox.extents(entities)
    radius = max([edge[3] for edge in edges] + [0.0])
    # ezdxf's cubic Bezier arcs (at most 90 degrees each) run up to 2.73e-4 r outside the circle.
    slack = 2.8e-4 * radius + 1e-9 * max(box.size.x, box.size.y, 1.0)
    assert (flat.extmin.x >= box.extmin.x - slack and flat.extmin.y >= box.extmin.y - slack
            and flat.extmax.x <= box.extmax.x + slack and flat.extmax.y <= box.extmax.y + slack), \
        "ezdxf's flattened extents leave its exact arc box"
    area, centroid = measures(edges, closed, unit)
    size = max(abs(v) for v in (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))
    extent = max(box.size.x, box.size.y)
    perimeter = perimeter_of(edges)
    # A chain's vertices are its edges' own starts, so each gap (below JOIN) moves an edge end:
    # the area changes by at most gap x perimeter, twice that for an arc's bulge kept; beyond
    # that, the rounding of angles and of coordinates of the size of the drawing's numbers.
    gap = largest_gap(edges, closed)
    area_tolerance = 2 * gap * perimeter + 1e-9 * extent * extent + 1e-12 * size * extent
    centroid_tolerance = gap + 1e-9 * extent + 1e-12 * size
    if area:
        centroid_tolerance += area_tolerance * extent / abs(area / unit / unit)
    return {
        "areaTolerance": area_tolerance * unit * unit,
        "centroidTolerance": centroid_tolerance * unit,
        "closed": closed,
        "curveCount": len(edges),
        "box": [box.extmin.x * unit, box.extmin.y * unit, box.extmax.x * unit, box.extmax.y * unit],
        # ezdxf's arc error (above) and the rounding of the coordinates' own size.
        "boxTolerance": (2 * gap + 1e-9 * extent + 1e-12 * size) * unit,
        "area": area,
        "centroid": centroid,
        # No wider on average than the join tolerance: its orientation and centroid are
        # rounding, not drawing (a line drawn there and back).
        "noArea": bool(closed) and no_area(edges, area / unit / unit),
    }


# ---- curves the reader approximates by arcs ------------------------------------------------

CURVE_TOLERANCE = 0.01  # the reader's default curve tolerance, mm
# ezdxf's flattening distance, in drawing units. ezdxf measures it at each chord's middle only,
# so the reference allows twice it as the polyline's distance from the true curve.
FLATTENING = 1e-3


def curve_points(entity):
    """Points of the true curve of an ELLIPSE or SPLINE, from ezdxf's own flattening, in the
    curve's direction; of a LINE, its ends."""
    if entity.dxftype() == "LINE":
        return [Vec3(entity.dxf.start), Vec3(entity.dxf.end)]
    return [Vec3(p) for p in entity.flattening(distance=FLATTENING)]


def approximated_reference(parts, closed, unit):
    """A loop the reader fits with arcs: its boundary as ezdxf's polyline through the points of
    `parts` (point lists in the loop's order, each starting where the last ended), measured as
    lines; the check is on distances both ways (see ExpectMatches), so no curve count."""
    points = []
    for part in parts:
        for p in part:
            if not points or not p.isclose(points[-1], abs_tol=1e-9):
                points.append(p)
    if closed and points[0].isclose(points[-1], abs_tol=JOIN):
        points.pop()
    pairs = list(zip(points, points[1:] + ([points[0]] if closed else [])))
    edges = [(a, b, None, 0.0, 0.0) for a, b in pairs]
    box = exact_box(edges)
    area, centroid = measures(edges, closed, unit)
    perimeter = sum(a.distance(b) for a, b in pairs)
    extent = max(box.size.x, box.size.y)
    # Every point of the loop read within the curve tolerance of the curve, the polyline within
    # its flattening error of it: the areas differ by at most their sum times the perimeter.
    flat_error = 2 * FLATTENING * unit + 1e-5  # and the points' rounding to 1e-5 mm
    near = CURVE_TOLERANCE + flat_error
    area_tolerance = 1.01 * near * perimeter * unit + 1e-9 * (extent * unit) ** 2
    reference = {
        "closed": closed,
        "box": [box.extmin.x * unit, box.extmin.y * unit, box.extmax.x * unit, box.extmax.y * unit],
        "boxTolerance": near,
        "approximated": {
            "tolerance": CURVE_TOLERANCE,
            "flatteningError": flat_error,
            "points": [[round(p.x * unit, 5), round(p.y * unit, 5)] for p in points],
        },
    }
    if closed:
        reference.update({
            "area": area, "areaTolerance": area_tolerance, "centroid": centroid,
            "centroidTolerance": near + area_tolerance * extent * unit / abs(area)})
    return reference


# ---- hatch paths from ezdxf's reading of the hatch -----------------------------------------------

def hatch_path_edges(hatch, path):
    """A boundary path's edges in world coordinates from ezdxf's own reading (hatch.paths): a
    polyline path's bulges through ezdxf.math.bulge_to_arc, an edge path's LineEdge and ArcEdge
    (ezdxf keeps arc angles anticlockwise, its ccw flag the direction), moved by the hatch's OCS."""
    ocs = hatch.ocs()
    z = hatch.dxf.elevation.z
    turn = -1.0 if hatch.dxf.extrusion.z < 0 else 1.0  # anticlockwise in a mirrored OCS

    def wcs(p):
        return Vec3(ocs.to_wcs(Vec3(p[0], p[1], z)))

    def arc(centre, radius, start, end, sweep):
        return (wcs(start), wcs(end), wcs(centre), radius, turn * sweep)

    edges = []
    if isinstance(path, PolylinePath):
        # Closed whatever its flag says, as a hatch's fill closes it; a last vertex repeating the
        # first adds an edge of no length, which the reader leaves out.
        v = path.vertices
        if not path.is_closed and len(v) > 1 and Vec3(v[-1][:2]).isclose(Vec3(v[0][:2])):
            v = v[:-1]
        for i in range(len(v)):
            (x0, y0, b), (x1, y1, _) = v[i], v[(i + 1) % len(v)]
            if b == 0:
                edges.append((wcs((x0, y0)), wcs((x1, y1)), None, 0.0, 0.0))
                continue
            c, a0, a1, r = bulge_to_arc((x0, y0), (x1, y1), b)
            sweep = (a1 - a0) % math.tau
            edges.append(arc(c, r, (x0, y0), (x1, y1), sweep if b > 0 else -sweep))
        return edges
    for e in path.edges:
        if e.type == EdgeType.LINE:
            edges.append((wcs(e.start), wcs(e.end), None, 0.0, 0.0))
        elif e.type == EdgeType.ARC:
            tool = ConstructionArc(e.center, e.radius, e.start_angle, e.end_angle)
            sweep = math.radians((e.end_angle - e.start_angle) % 360.0)
            if e.ccw:
                edges.append(arc(e.center, e.radius, tool.start_point, tool.end_point, sweep))
            else:
                edges.append(arc(e.center, e.radius, tool.end_point, tool.start_point, -sweep))
        else:
            raise ValueError(e.type)
    return edges


def hatch_path_box(hatch, path):
    """ezdxf's flattened box of the path alone (a hatch's extents would cover all its paths)."""
    return ezdxf.path.bbox([ezdxf.path.from_hatch_boundary_path(path, hatch.ocs(),
                                                               hatch.dxf.elevation.z)])


def has_curve_edges(path):
    return not isinstance(path, PolylinePath) and any(
        e.type in (EdgeType.ELLIPSE, EdgeType.SPLINE) for e in path.edges)


def curve_path_points(hatch, path):
    """A path with elliptic or spline edges as points in world coordinates, within FLATTENING of
    it, edge by edge in the path's order from ezdxf's reading of each edge: ConstructionArc and
    ConstructionEllipse (anticlockwise, reversed where the edge's ccw flag says clockwise) and
    BSpline with its weights, each flattened by ezdxf. (ezdxf.path would join the edges by
    whichever ends meet, turning some round, and drops a spline's weights.)"""
    ocs = hatch.ocs()
    z = hatch.dxf.elevation.z
    if isinstance(path, PolylinePath):  # its chords: enough to tell containment
        points = [Vec3(x, y) for x, y, _ in path.vertices]
        return [Vec3(ocs.to_wcs(Vec3(p.x, p.y, z))) for p in points + points[:1]]
    points = []
    for e in path.edges:
        if e.type == EdgeType.LINE:
            run = [Vec3(e.start), Vec3(e.end)]
        elif e.type == EdgeType.ARC:
            arc = ConstructionArc(e.center, e.radius, e.start_angle, e.end_angle)
            run = list(arc.flattening(FLATTENING))
            run = run if e.ccw else run[::-1]
        elif e.type == EdgeType.ELLIPSE:
            run = list(e.construction_tool().flattening(FLATTENING))
            run = run if e.ccw else run[::-1]
        else:
            spline = BSpline(e.control_points, order=e.degree + 1, knots=e.knot_values,
                             weights=e.weights or None)
            run = list(spline.flattening(FLATTENING))
        if points:
            assert points[-1].isclose(run[0], abs_tol=JOIN), "a test path that does not close"
            run = run[1:]
        points.extend(run)
    return [Vec3(ocs.to_wcs(Vec3(p.x, p.y, z))) for p in points]


class Drawing:
    def __init__(self, name, doc, nest=False, layers=(), notes=0, flatten=False, units=None):
        self.name, self.doc, self.nest, self.layers, self.notes = name, doc, nest, list(layers), notes
        self.flatten = flatten
        self.units = units  # the reader's --units, overriding the header's $INSUNITS
        self.polygons = []
        self.chains = []  # the reader hands chains on after the polylines and circles
        code = INSUNITS_OF[units] if units else doc.header.get("$INSUNITS", 4)
        self.unit = MM_PER_UNIT[code]
        # Called with the saved file's path, to change its bytes or read names back from it.
        self.after_save = None
        self.read_back = {}  # how ezdxf.readfile reads the saved file back (its decoding)

    def polygon(self, name, layer, *loops, chain=False):
        """loops: (entities, edges, closed)"""
        (self.chains if chain else self.polygons).append({
            "name": name, "layer": layer,
            "loops": [loop_reference(ents, edges, closed, self.unit) for ents, edges, closed in loops],
        })

    def entity_loop(self, entity):
        closed = entity.dxftype() == "CIRCLE" or bool(entity.is_closed)
        return [entity], edges_of_entity(entity), closed

    def single(self, entity, prefix=""):
        layer = entity.dxf.layer
        self.polygon(f"{layer} #{prefix}{entity.dxf.handle}", layer, self.entity_loop(entity))

    def approximated(self, name, layer, parts, closed, chain):
        """A loop of curves (and lines) the reader fits with arcs; parts as for
        approximated_reference."""
        (self.chains if chain else self.polygons).append({
            "name": name, "layer": layer,
            "loops": [approximated_reference(parts, closed, self.unit)]})

    def curve(self, entity, closed, handle=None, layer=None):
        """handle: the name's part after "#" (an inserted entity's path of handles)."""
        layer = layer or entity.dxf.layer
        self.approximated(f"{layer} #{handle or entity.dxf.handle}", layer,
                          [curve_points(entity)], closed, chain=not closed)

    def chained(self, entities, closed=True):
        layer = entities[0].dxf.layer
        self.polygon(f"{layer} #{entities[0].dxf.handle}", layer, (entities, chain(entities), closed),
                     chain=True)

    def hatch(self, hatch, prefix="", layer=None, original=None):
        """A hatch's paths as the reader groups them: each a polygon of its own, or with nest
        the paths flagged external (1) or outermost (16) outlines and every other path a hole
        of the smallest such path holding it (by depth parity among its paths where none is
        flagged); containment by ezdxf's flattening and its point-in-polygon test."""
        layer = layer or hatch.dxf.layer
        paths = list(hatch.paths)
        name = f"{layer} #{prefix}{(original or hatch).dxf.handle}"
        loops = []
        for i, path in enumerate(paths):
            if has_curve_edges(path):
                reference = approximated_reference([curve_path_points(hatch, path)], True,
                                                   self.unit)
            else:
                edges = hatch_path_edges(hatch, path)
                assert largest_gap(edges, True) <= JOIN, "a test path that does not close"
                reference = loop_reference([], edges, True, self.unit,
                                           flat=hatch_path_box(hatch, path))
            loops.append({"name": name + (f".{i + 1}" if len(paths) > 1 else ""),
                          "reference": reference,
                          "points": [p.vec2 for p in curve_path_points(hatch, path)],
                          "area": abs(reference["area"]),
                          "outline": bool(path.path_type_flags & (1 | 16))})
        if not self.nest:
            for loop in loops:
                self.hatch_polygon(layer, loop, [])
            return

        def holds(outer, inner):
            return (outer is not inner and outer["area"] > inner["area"] and
                    is_point_in_polygon_2d(inner["points"][0], outer["points"]) > 0)

        if not any(loop["outline"] for loop in loops):
            for loop in loops:
                loop["outline"] = sum(holds(o, loop) for o in loops) % 2 == 0
        owner = {}
        for loop in loops:
            if loop["outline"]:
                continue
            holders = [o for o in loops if o["outline"] and holds(o, loop)]
            if holders:
                owner[id(loop)] = min(holders, key=lambda o: o["area"])
        for loop in loops:
            if id(loop) not in owner:
                self.hatch_polygon(layer, loop, [h for h in loops if owner.get(id(h)) is loop])

    def hatch_polygon(self, layer, outline, holes):
        self.polygons.append({
            "name": outline["name"], "layer": layer,
            "loops": [loop["reference"] for loop in [outline] + holes],
        })

    def reference(self):
        reference = {"file": self.name, "nest": self.nest, "layers": self.layers,
                     "flatten": self.flatten, "notes": self.notes,
                     "polygons": self.polygons + self.chains, "contents": self.contents}
        if self.units:
            reference["units"] = self.units
        return reference

    def save(self, folder):
        """Writes the drawing, lets after_save work on the file written, and reads back what it
        holds (see contents)."""
        path = os.path.join(folder, self.name)
        self.doc.saveas(path)
        if self.after_save:
            self.after_save(path)
        self.contents = contents(path, **self.read_back)

    def layers_read_back(self, path, **read):
        """Each polygon's layer, and its name, as ezdxf reads the saved file (its own decoding of
        the drawing's code page, or the one `read` gives readfile), by the entity's handle."""
        back = ezdxf.readfile(path, **read)
        layer_of = {e.dxf.handle: e.dxf.layer for e in back.modelspace()}
        for polygon in self.polygons + self.chains:
            handle = polygon["name"].rsplit(" #", 1)[1]
            polygon["layer"] = layer_of[handle]
            polygon["name"] = f"{layer_of[handle]} #{handle}"


def contents(path, **read):
    """What ezdxf reads back from the drawing written: the LAYER table's names in its order, the
    entities of model space counted by layer and type (an INSERT or a POLYLINE is one entity),
    their layers in the order of their first entity, and the entities of the paper space that
    the ENTITIES section holds."""
    doc = ezdxf.readfile(path, **read)
    counts = {}
    used = []
    for entity in doc.modelspace():
        key = (entity.dxf.layer, entity.dxftype())
        counts[key] = counts.get(key, 0) + 1
        if entity.dxf.layer not in used:
            used.append(entity.dxf.layer)
    return {"layerTable": [layer.dxf.name for layer in doc.layers],
            "usedLayers": used,
            "modelSpace": [{"layer": layer, "type": kind, "count": n}
                           for (layer, kind), n in sorted(counts.items())],
            "paperSpace": len(doc.active_layout())}


# ---- the drawings ----------------------------------------------------------------------------

def polylines():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("polylines.dxf", doc)
    a = msp.add_lwpolyline([(0, 0), (6000, 0), (6000, 4000), (0, 4000)], close=True,
                           dxfattribs={"layer": "S-SLAB"})
    b = msp.add_lwpolyline([(8000, 0, 0.4), (11000, 0, -0.25), (11000, 3000, 1.0), (8000, 3000, 0)],
                           format="xyb", close=True, dxfattribs={"layer": "S-SLAB"})
    c = msp.add_lwpolyline([(0, 6000, 0), (2000, 6000, 2.5), (2000, 9000, 0)], format="xyb",
                           close=True, dxfattribs={"layer": "S-WALL"})
    e = msp.add_lwpolyline([(3000, 6000), (5000, 6500, 0.3), (5000, 8000)], format="xyb",
                           dxfattribs={"layer": "S-EDGE"})
    p = msp.add_polyline2d([(6000, 6000), (9000, 6000), (9000, 9000), (6000, 9000)], close=True,
                           dxfattribs={"layer": "S-SLAB"})
    p.vertices[1].dxf.bulge = -0.5
    p.vertices[3].dxf.bulge = 0.2
    # Anticlockwise open polyline with one vertex only: skipped with a note.
    msp.add_lwpolyline([(1, 1)], dxfattribs={"layer": "S-SLAB"})
    for entity in (a, b, c, e, p):
        d.single(entity)
    d.notes = 1  # the one-vertex polyline
    return d


def mirrored():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("mirrored.dxf", doc, notes=0)
    down = {"extrusion": (0, 0, -1), "layer": "S-SLAB"}
    # A slab edge: three lines and an arc whose OCS is mirrored (centre x negated in the file).
    l1 = msp.add_line((0, 0), (5000, 0), dxfattribs={"layer": "S-SLAB"})
    l2 = msp.add_line((5000, 0), (5000, 3000), dxfattribs={"layer": "S-SLAB"})
    # World arc from (5000, 3000) to (0, 3000) bulging up, centre (2500, 3000): in the mirrored
    # OCS the centre is (-2500, 3000) and the arc runs from 0 to 180 degrees.
    arc = msp.add_arc((-2500, 3000), 2500, 0, 180, dxfattribs=down)
    l3 = msp.add_line((0, 3000), (0, 0), dxfattribs={"layer": "S-SLAB"})
    d.chained([l1, l2, arc, l3])
    circle = msp.add_circle((-8000, 1500), 700, dxfattribs=dict(down, layer="S-COL"))
    d.single(circle)
    poly = msp.add_lwpolyline([(-10000, 0, 0.3), (-13000, 0, 0), (-13000, 2500, -0.6)],
                              format="xyb", close=True, dxfattribs=down)
    d.single(poly)
    p2 = msp.add_polyline2d([(-1000, 5000), (-4000, 5000), (-4000, 7000)], close=True,
                            dxfattribs=down)
    p2.vertices[0].dxf.bulge = 0.7
    d.single(p2)
    # Another extrusion: skipped with a note.
    msp.add_circle((0, 0), 100, dxfattribs={"extrusion": (0, 1, 0)})
    d.notes = 1
    return d


def chains():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("chains.dxf", doc)
    L = {"layer": "S-WALL"}
    # A closed loop written out of order and partly reversed, with gaps of 0.4 mm.
    e1 = msp.add_line((1000, 0), (4000, 0), dxfattribs=L)
    e3 = msp.add_arc((4000, 1500), 1500, 270, 90, dxfattribs=L)  # right end, anticlockwise
    e5 = msp.add_line((1000.4, 3000), (1000, 0.3), dxfattribs=L)
    e4 = msp.add_line((1000, 3000), (4000, 3000), dxfattribs=L)  # reversed in the walk
    d.chained([e1, e3, e4, e5])
    # An open chain on its own layer: a sketched edge.
    E = {"layer": "S-EDGE"}
    o1 = msp.add_line((6000, 0), (9000, 0), dxfattribs=E)
    o2 = msp.add_arc((9000, 1000), 1000, 270, 360, dxfattribs=E)
    o3 = msp.add_line((10000, 1000), (10000, 3000), dxfattribs=E)
    d.chained([o1, o2, o3], closed=False)
    # The same corner points on two layers do not join across them.
    x1 = msp.add_line((0, 5000), (2000, 5000), dxfattribs={"layer": "A"})
    x2 = msp.add_line((2000, 5000), (0, 5000), dxfattribs={"layer": "B"})
    d.chained([x1], closed=False)
    d.chained([x2], closed=False)
    # A clockwise triangle whose first line in the file runs clockwise.
    T = {"layer": "S-SLAB"}
    t1 = msp.add_line((0, 8000), (1000, 10000), dxfattribs=T)
    t2 = msp.add_line((2000, 8000), (0, 8000), dxfattribs=T)
    t3 = msp.add_line((1000, 10000), (2000, 8000), dxfattribs=T)
    d.chained([t1, t3, t2])
    # Order: polygons from polylines and circles first (none here), then chains by first entity.
    return d


def blocks():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("blocks.dxf", doc)
    col = doc.blocks.new("COLUMN", base_point=(200, 200))
    col.add_lwpolyline([(0, 0), (400, 0), (400, 400, 0.5), (0, 400)], format="xyb", close=True)
    col.add_circle((200, 200), 50, dxfattribs={"layer": "S-REBAR"})
    pair = doc.blocks.new("PAIR")
    pair.add_blockref("COLUMN", (0, 0))
    pair.add_blockref("COLUMN", (1000, 0), dxfattribs={"rotation": 90})
    inserts = [
        msp.add_blockref("COLUMN", (1000, 1000), dxfattribs={"layer": "S-COL"}),
        msp.add_blockref("COLUMN", (3000, 1000), dxfattribs={"layer": "S-COL", "rotation": 30,
                                                               "xscale": 2, "yscale": 2}),
        msp.add_blockref("COLUMN", (5000, 1000), dxfattribs={"layer": "S-COL", "xscale": -1.5,
                                                               "yscale": 1.5}),
        msp.add_blockref("COLUMN", (7000, 1000), dxfattribs={"layer": "S-COL", "rotation": 45,
                                                               "extrusion": (0, 0, -1)}),
        msp.add_blockref("PAIR", (0, 5000), dxfattribs={"layer": "S-COL", "rotation": 15}),
    ]
    # Non-uniform: skipped with a note.
    msp.add_blockref("COLUMN", (9000, 1000), dxfattribs={"layer": "S-COL", "xscale": 1,
                                                           "yscale": 2})
    d.notes = 1

    # ezdxf's virtual entities carry no handles: name them by the block's own entities.
    for insert in inserts:
        block = doc.blocks.get(insert.dxf.name)
        for original, part in zip(list(block), list(insert.virtual_entities())):
            _add_part(d, original, part, f"{insert.dxf.handle}/", insert.dxf.layer)
    return d


def _add_part(d, original, part, prefix, insert_layer):
    """One entity of a block as inserted; an entity on layer "0" takes the insert's layer, and
    an INSERT within the block passes its own (so taken) layer on to its block's entities."""
    layer = insert_layer if original.dxf.layer == "0" else original.dxf.layer
    if part.dxftype() == "INSERT":
        block = d.doc.blocks.get(part.dxf.name)
        for o2, p2 in zip(list(block), list(part.virtual_entities())):
            _add_part(d, o2, p2, prefix + original.dxf.handle + "/", layer)
        return
    d.polygon(f"{layer} #{prefix}{original.dxf.handle}", layer,
              ([part], edges_of_entity(part), True))


def units():
    doc = new_doc(insunits=6)
    msp = doc.modelspace()
    d = Drawing("metres.dxf", doc)
    a = msp.add_lwpolyline([(100000.0, 200000.0, 0.2), (100012.5, 200000.0), (100012.5, 200008.0),
                            (100000.0, 200008.0)], format="xyb", close=True,
                           dxfattribs={"layer": "S-SLAB"})
    d.single(a)
    return d


def inches():
    doc = new_doc(insunits=1)
    msp = doc.modelspace()
    d = Drawing("inches.dxf", doc)
    d.single(msp.add_circle((120, 48), 9, dxfattribs={"layer": "S-COL"}))
    return d


def far():
    """Building coordinates near 1e8 mm with millimetre details: float would lose them."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("far.dxf", doc)
    x, y = 98765432.0, 87654321.0
    a = msp.add_lwpolyline([(x, y), (x + 3.5, y), (x + 3.5, y + 1.25, 0.4), (x, y + 1.25)],
                           format="xyb", close=True, dxfattribs={"layer": "DETAIL"})
    d.single(a)
    return d


def r12():
    doc = new_doc("R12", insunits=None)
    msp = doc.modelspace()
    d = Drawing("r12.dxf", doc)
    p = msp.add_polyline2d([(0, 0), (3000, 0), (3000, 2000), (0, 2000)], close=True,
                           dxfattribs={"layer": "SLAB"})
    p.vertices[2].dxf.bulge = 0.3
    d.single(p)
    d.single(msp.add_circle((5000, 1000), 250, dxfattribs={"layer": "COL"}))
    lines = [msp.add_line((7000, 0), (9000, 0), dxfattribs={"layer": "WALL"}),
             msp.add_line((9000, 0), (8000, 1500), dxfattribs={"layer": "WALL"}),
             msp.add_line((8000, 1500), (7000, 0), dxfattribs={"layer": "WALL"})]
    d.chained(lines)
    d.notes = 1  # no $INSUNITS
    return d


def skipped():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("skipped.dxf", doc)
    # The ellipse is read (fitted with arcs); the spline, given by fit points only, is not.
    d.curve(msp.add_ellipse((0, 0), major_axis=(1000, 0), ratio=0.5), True)
    msp.add_spline([(0, 0), (1000, 500), (2000, 0), (3000, 800)])
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (100, 0), (100, 100)], is_closed=True)
    d.hatch(hatch)  # read since hatches are
    msp.add_3dface([(0, 0, 0), (100, 0, 0), (100, 100, 50), (0, 100, 0)])
    msp.add_line((0, 0, 0), (100, 100, 100))
    msp.add_text("S1")
    msp.add_polyline3d([(0, 0, 0), (10, 0, 5), (10, 10, 0)])
    d.single(msp.add_lwpolyline([(0, 0), (500, 0), (500, 500)], close=True,
                                dxfattribs={"layer": "KEEP"}))
    d.notes = 6  # four skipped, the ellipse fitted, one "not read" for the TEXT
    return d


def layers():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("layers.dxf", doc, layers=["S-SL*", "col?"])
    keep1 = msp.add_lwpolyline([(0, 0), (100, 0), (100, 100)], close=True,
                               dxfattribs={"layer": "S-SLAB"})
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 100)], close=True, dxfattribs={"layer": "S-WALL"})
    keep2 = msp.add_circle((500, 0), 50, dxfattribs={"layer": "COL1"})
    msp.add_circle((500, 0), 50, dxfattribs={"layer": "COL12"})
    d.single(keep1)
    d.single(keep2)
    return d


def nested():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("nest.dxf", doc, nest=True)
    outline = msp.add_lwpolyline([(0, 0), (10000, 0), (10000, 8000, 0.2), (0, 8000)], format="xyb", close=True,
                                 dxfattribs={"layer": "S-SLAB"})
    hole = msp.add_lwpolyline([(1000, 1000), (1000, 3000), (3000, 3000), (3000, 1000)], close=True,
                              dxfattribs={"layer": "S-OPEN"})
    island = msp.add_lwpolyline([(1500, 1500), (2500, 1500), (2500, 2500), (1500, 2500)],
                                close=True, dxfattribs={"layer": "S-SLAB"})
    # A round opening drawn with its OCS mirrored, so that it runs clockwise.
    round_hole = msp.add_circle((-7000, 5000), 800, dxfattribs={"layer": "S-OPEN",
                                                                "extrusion": (0, 0, -1)})
    column = msp.add_lwpolyline([(6000, 1000), (6400, 1000), (6400, 1400), (6000, 1400)],
                                close=True, dxfattribs={"layer": "S-COL"})
    edge = msp.add_lwpolyline([(12000, 0), (14000, 0), (14000, 2000)], dxfattribs={"layer": "S-EDGE"})
    # Open loops are handed on as they are read, the nested polygons once the drawing is read,
    # in the order of their outlines; the island is inside a hole, so it is an outline again.
    d.single(edge)
    d.polygon(f"S-SLAB #{outline.dxf.handle}", "S-SLAB", d.entity_loop(outline),
              d.entity_loop(hole), d.entity_loop(round_hole))
    d.single(island)
    d.single(column)
    return d


def arrays():
    """INSERT in rows and columns: each copy from ezdxf's multi_insert, its parts from that copy's
    virtual entities, named after the copy's row and column."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("arrays.dxf", doc)
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 30, dxfattribs={"layer": "S-BOLT"})
    plate = doc.blocks.new("PLATE", base_point=(100, 50))
    plate.add_lwpolyline([(0, 0), (600, 0), (600, 300, 0.3), (0, 300)], format="xyb", close=True)
    plate.add_blockref("BOLT", (150, 150))
    plate.add_blockref("BOLT", (450, 150), dxfattribs={"layer": "S-BOLT"})
    # 2 rows x 3 columns, rotated and scaled (ezdxf does not scale the grid's spacing).
    grid = msp.add_blockref("PLATE", (2000, 1000), dxfattribs={
        "layer": "S-PLATE", "rotation": 30, "xscale": 1.5, "yscale": 1.5})
    grid.grid(size=(2, 3), spacing=(1200, 1500))
    # Mirrored by its extrusion, and one row because the row spacing is 0: the copies would lie
    # on one another.
    flat = msp.add_blockref("PLATE", (-3000, 0), dxfattribs={
        "layer": "S-PLATE", "rotation": 45, "extrusion": (0, 0, -1)})
    flat.grid(size=(2, 2), spacing=(0, 800))
    # One copy: the plain names.
    single = msp.add_blockref("PLATE", (0, -4000), dxfattribs={"layer": "S-PLATE"})
    single.grid(size=(1, 1), spacing=(500, 500))
    for insert in (grid, flat, single):
        rows, columns = insert.dxf.row_count, insert.dxf.column_count
        copies = list(insert.multi_insert())
        assert len(copies) == insert.mcount
        # multi_insert yields row by row, leaving out copies at a place already taken.
        cells, seen = [], set()
        for r in range(rows):
            for c in range(columns):
                offset = (c * insert.dxf.column_spacing, r * insert.dxf.row_spacing)
                if offset not in seen:
                    seen.add(offset)
                    cells.append(f"[{r},{c}]" if len(copies) > 1 else "")
        for cell, copy in zip(cells, copies):
            for original, part in zip(list(plate), list(copy.virtual_entities())):
                _add_part(d, original, part, f"{insert.dxf.handle}{cell}/", insert.dxf.layer)
    return d


def notes():
    """What the reader says of entities it does not draw: a skip note for an entity of a block
    once, when an INSERT first places the block; one summary each for entities not read and for
    those in blocks nothing inserts (a rendered DIMENSION's block and its arrowheads)."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("notes.dxf", doc)
    used = doc.blocks.new("USED")
    used.add_lwpolyline([(0, 0), (400, 0), (400, 400), (0, 400)], close=True)
    used.add_line((50, 50), (50, 50))  # of zero length: skipped
    used.add_text("C1")
    unused = doc.blocks.new("UNUSED")
    unused.add_line((0, 0), (0, 0))
    unused.add_lwpolyline([(5, 5)])
    unused.add_text("spare")
    for x in (0, 1000):
        insert = msp.add_blockref("USED", (x, 0), dxfattribs={"layer": "S-COL"})
        original = next(iter(used))
        part = next(iter(insert.virtual_entities()))
        d.polygon(f"S-COL #{insert.dxf.handle}/{original.dxf.handle}", "S-COL",
                  ([part], edges_of_entity(part), True))
    dim = msp.add_linear_dim(base=(0, 1500), p1=(0, 0), p2=(3000, 0))
    dim.render()
    dim_block = doc.blocks.get(dim.dimension.dxf.geometry)
    arrows = {e.dxf.name for e in dim_block if e.dxftype() == "INSERT"}
    assert arrows and all(doc.blocks.get(name) for name in arrows), "no arrowheads"
    msp.add_wipeout([(0, 2000), (500, 2000), (500, 2500)])
    msp.add_text("SLAB 1")
    # The zero-length line of USED (once for both inserts), the WIPEOUT, "not read" (TEXT 2,
    # DIMENSION 1) and "not drawn" (UNUSED's line and polyline, the arrowheads' blocks).
    d.notes = 4
    return d


# ---- nesting, decided here from ezdxf's geometry -------------------------------------------

def _edge_middle(edge):
    s, e, c, r, sweep = edge
    if c is None:
        return (s + e) * 0.5
    return c + Vec3.from_angle((s - c).angle + sweep / 2, r)


def _flattened(edges):
    """The loop as a Shapely polygon, its arcs as chords at most 1e-3 mm off them."""
    points = []
    for s, e, c, r, sweep in edges:
        points.append((s.x, s.y))
        if c is not None:
            steps = max(2, math.ceil(abs(sweep) / (2 * math.acos(1 - 1e-3 / r))))
            for k in range(1, steps):
                p = c + Vec3.from_angle((s - c).angle + sweep * k / steps, r)
                points.append((p.x, p.y))
    return Polygon(points)


def _place(point, polygon):
    """'on' within JOIN of the polygon's boundary, else 'in' or 'out'. The drawing keeps every
    point tried either on a boundary or clear of it, so that the arcs' flattening cannot tip it."""
    distance = polygon.exterior.distance(Point(point.x, point.y))
    assert distance <= 0.01 * JOIN or distance >= 10 * JOIN, "a point near the join tolerance"
    if distance <= JOIN:
        return "on"
    return "in" if polygon.contains(Point(point.x, point.y)) else "out"


def nest(d, loops):
    """Groups closed loops as the reader is to, from ezdxf's edges and Shapely's containment:
    `loops` are (entities, edges) in the order the reader hands them on (polylines and circles
    in file order, then chains). A loop with |area| <= JOIN x perimeter / 2 stands alone; the
    rest, largest first, take the latest taken loop that holds them (their points, edge middles
    and vertices, inside it or on its boundary) as container, or are copies of the latest whose
    boundary holds all their points; a loop inside an outline and running the other way is its
    hole. Returns the number of loops left alone (one note each)."""
    area, polygon, points = [], [], []
    alone = set()
    for i, (entities, edges) in enumerate(loops):
        a = measures(edges, True, 1.0)[0]
        area.append(a)
        if no_area(edges, a):
            alone.add(i)
            polygon.append(None)
        else:
            polygon.append(_flattened(edges))
        points.append([_edge_middle(e) for e in edges] + [e[0] for e in edges])
    order = sorted((i for i in range(len(loops)) if i not in alone), key=lambda i: -abs(area[i]))
    outline_of = {}
    for k, i in enumerate(order):
        for c in reversed(order[:k]):
            if c in alone:
                continue
            places = {_place(p, polygon[c]) for p in points[i]}
            assert not {"in", "out"} <= places, "loops that cross: the order of points would tell"
            if "in" in places:
                if c not in outline_of and (area[c] > 0) != (area[i] > 0):
                    outline_of[i] = c
                break
            if "out" not in places:
                alone.add(i)  # a copy of c
                break
    for i, (entities, edges) in enumerate(loops):
        if i in outline_of:
            continue
        holes = [h for h in range(len(loops)) if outline_of.get(h) == i]
        first = entities[0]
        d.polygon(f"{first.dxf.layer} #{first.dxf.handle}", first.dxf.layer,
                  *[(loops[k][0], loops[k][1], True) for k in [i] + holes])
    return len(alone)


def touching():
    """Loops drawn on one another's lines, as drawings have them: openings on the footprint's
    sides and on its bulged side's arc (holes), boxes against it from outside (not holes), a
    line drawn twice exactly and once more with its ends 0.4 mm apart (closed loops of no area:
    polygons of their own), and an opening drawn twice (the second a polygon of its own)."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("touching.dxf", doc, nest=True)
    S, O, N = {"layer": "S-SLAB"}, {"layer": "S-OPEN"}, {"layer": "S-NEXT"}
    # The footprint, anticlockwise, its right side bulged out by 0.25: the arc about centre,
    # radius r; a sub-arc of it from 15 degrees below its crown to 15 above, P0 to P1.
    footprint = msp.add_lwpolyline([(0, 0, 0), (12000, 0, 0.25), (12000, 9000, 0), (0, 9000, 0)],
                                   format="xyb", close=True, dxfattribs=S)
    centre, _, _, r = bulge_to_arc((12000, 0), (12000, 9000), 0.25)
    p0 = Vec3(centre) + Vec3.from_deg_angle(-15, r)
    p1 = Vec3(centre) + Vec3.from_deg_angle(15, r)
    sub = math.tan(math.radians(30) / 4)
    polylines = [
        footprint,
        # Clockwise openings whose first edge lies on the footprint's left side, its bottom, its
        # arc (the crown, which a chord would miss by 1125 mm).
        msp.add_lwpolyline([(0, 2000), (0, 4000), (2000, 4000), (2000, 2000)], close=True,
                           dxfattribs=O),
        msp.add_lwpolyline([(5000, 0), (3000, 0), (3000, 1500), (5000, 1500)], close=True,
                           dxfattribs=O),
        msp.add_lwpolyline([(p1.x, p1.y, -sub), (p0.x, p0.y, 0), (11000, p0.y, 0),
                            (11000, p1.y, 0)], format="xyb", close=True, dxfattribs=O),
        # Clockwise boxes whose first edge lies on the footprint's left side, top and arc, from
        # outside: a ray east from the left side's middle crosses the footprint once more.
        msp.add_lwpolyline([(0, 7000), (0, 5000), (-2000, 5000), (-2000, 7000)], close=True,
                           dxfattribs=N),
        msp.add_lwpolyline([(6000, 9000), (2000, 9000), (2000, 11000), (6000, 11000)],
                           close=True, dxfattribs=N),
        msp.add_lwpolyline([(p0.x, p0.y, sub), (p1.x, p1.y, 0), (15000, p1.y, 0),
                            (15000, p0.y, 0)], format="xyb", close=True, dxfattribs=N),
        # An opening drawn twice, from another corner the second time.
        msp.add_lwpolyline([(7000, 2000), (7000, 4000), (9000, 4000), (9000, 2000)], close=True,
                           dxfattribs=O),
        msp.add_lwpolyline([(9000, 4000), (9000, 2000), (7000, 2000), (7000, 4000)], close=True,
                           dxfattribs=O),
    ]
    L = {"layer": "S-LINE"}
    twice = [msp.add_line((4000, 7000), (9000, 7000), dxfattribs=L),
             msp.add_line((4000, 7000), (9000, 7000), dxfattribs=L)]
    gapped = [msp.add_line((4000, 6000), (9000, 6000), dxfattribs=L),
              msp.add_line((9000.4, 6000.3), (4000, 6000.3), dxfattribs=L)]
    loops = [([p], edges_of_entity(p)) for p in polylines]
    loops += [(lines, chain(lines)) for lines in (twice, gapped)]
    d.notes = nest(d, loops)
    return d


def layer_table():
    """More layers than a message names (12): some only in the LAYER table, holding nothing,
    some only used; an open and a closed polyline, a skipped 3D line and a text beside them, an
    insert whose block draws on a layer of its own and on layer 0, and a line in paper space."""
    doc = new_doc()
    for name in ("S-SLAB", "S-WALL", "S-COL", "S-EMPTY", "A-NOTE", "A-GRID", "A-DIMS", "S-SHEET",
                 "A-SPARE1", "A-SPARE2"):
        doc.layers.add(name)
    msp = doc.modelspace()
    d = Drawing("layer-table.dxf", doc)
    col = doc.blocks.new("COL", base_point=(0, 0))
    col.add_lwpolyline([(0, 0), (300, 0), (300, 300), (0, 300)], close=True)
    col.add_circle((150, 150), 40, dxfattribs={"layer": "S-REBAR"})
    d.single(msp.add_lwpolyline([(0, 0), (6000, 0), (6000, 4000), (0, 4000)], close=True,
                                dxfattribs={"layer": "S-SLAB"}))
    d.single(msp.add_lwpolyline([(0, 5000), (6000, 5000), (6000, 5200)],
                                dxfattribs={"layer": "S-WALL"}))
    msp.add_line((0, 0, 0), (1000, 0, 500), dxfattribs={"layer": "S-WALL"})
    msp.add_text("N1", dxfattribs={"layer": "A-NOTE"})
    insert = msp.add_blockref("COL", (1000, 1000), dxfattribs={"layer": "S-COL"})
    for original, part in zip(list(col), list(insert.virtual_entities())):
        _add_part(d, original, part, f"{insert.dxf.handle}/", insert.dxf.layer)
    d.single(msp.add_circle((9000, 0), 250, dxfattribs={"layer": "X-LOOSE"}))
    doc.active_layout().add_line((0, 0), (100, 0), dxfattribs={"layer": "S-SHEET"})
    d.notes = 3  # the 3D line, "not read" (the text), the paper space summary
    return d


def plan_edges(edges):
    """Edges seen from above: z dropped (the plan position of flat linework, the projection of
    tilted linework)."""
    return [(Vec3(s.x, s.y, 0), Vec3(e.x, e.y, 0), None if c is None else Vec3(c.x, c.y, 0), r, w)
            for s, e, c, r, w in edges]


def point_edges(points):
    """The closed loop of straight edges through ezdxf's points, in their order."""
    points = [Vec3(p) for p in points]
    return [(p, q, None, 0.0, 0.0) for p, q in zip(points, points[1:] + points[:1])]


def polyline3d_edges(polyline):
    """A 3D polyline's edges from ezdxf's virtual LINEs, which for a closed one start with the
    closing edge: turned round to start at the first vertex, as the reader walks it."""
    edges = [line_edge(part) for part in polyline.virtual_entities()]
    first = Vec3(polyline.vertices[0].dxf.location)
    start = next(i for i, edge in enumerate(edges) if edge[0].isclose(first))
    return edges[start:] + edges[:start]


def face_loop(face):
    """A SOLID or 3DFACE as a closed loop: ezdxf's wcs_vertices, in its outline order (SOLID's
    1, 2, 4, 3) and without a triangle's repeated point."""
    return [face], plan_edges(point_edges(face.wcs_vertices())), True


def wall_style(doc):
    """A two-line wall 250 wide without caps, so that ezdxf's virtual entities are the element
    lines only (the reader does not read caps: the style lies after the entities)."""
    style = doc.mline_styles.new("WALL250")
    style.dxf.flags = 0
    style.elements.append(125.0)
    style.elements.append(-125.0)
    return style


def mline_chain(d, mline, closing=()):
    """An MLINE's element lines (ezdxf's virtual entities, segment by segment) and the closing
    LINEs drawn after it, chained as the reader chains them, named by the MLINE."""
    parts = [e for e in mline.virtual_entities() if e.dxftype() == "LINE"]
    assert len(parts) == len(list(mline.virtual_entities())), "a style with caps"
    rest = parts + list(closing)
    while rest:
        walked = chain_from(rest)
        closed = walked[-1][1][1].isclose(walked[0][1][0], abs_tol=JOIN) and len(walked) > 1
        layer = mline.dxf.layer
        d.polygon(f"{layer} #{mline.dxf.handle}", layer,
                  ([e for e, _ in walked], plan_edges([edge for _, edge in walked]), closed),
                  chain=True)


def chain_from(rest):
    """Takes from `rest` (entities in file order) the chain its first entity starts, grown at its
    end only (enough for the loops drawn here), as [(entity, edge)]."""
    first = rest.pop(0)
    walked = [(first, edges_of_entity(first)[0])]
    while True:
        end = walked[-1][1][1]
        if walked[-1][1][1].isclose(walked[0][1][0], abs_tol=JOIN) and len(walked) > 1:
            return walked
        for i, entity in enumerate(rest):
            edge = edges_of_entity(entity)[0]
            if edge[0].isclose(end, abs_tol=JOIN):
                walked.append((rest.pop(i), edge))
                break
            if edge[1].isclose(end, abs_tol=JOIN):
                walked.append((rest.pop(i), reverse_edge(edge)))
                break
        else:
            return walked


def flat():
    """Linework drawn in 3D that lies flat, read at its plan position: survey lines at an
    elevation, a 3D polyline at one z, a polyline, circle and arc at an elevation, a SOLID and a
    3DFACE, an open MLINE closed by two lines and a closed one."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("flat.dxf", doc)
    z = 123.4
    S = {"layer": "SURVEY"}
    survey = [msp.add_line((0, 0, z), (4000, 0, z), dxfattribs=S),
              msp.add_line((4000, 0, z), (4000, 3000, z), dxfattribs=S),
              msp.add_line((0, 3000, z), (4000, 3000, z), dxfattribs=S),
              msp.add_line((0, 3000, z), (0, 0, z), dxfattribs=S)]
    d.chained(survey)
    p3 = msp.add_polyline3d([(6000, 0, 50), (9000, 0, 50), (9000, 2000, 50), (6000, 2500, 50)],
                            close=True, dxfattribs={"layer": "3D"})
    d.polygon(f"3D #{p3.dxf.handle}", "3D", ([p3], plan_edges(polyline3d_edges(p3)), True))
    E = {"layer": "SLAB", "elevation": 300}
    lw = msp.add_lwpolyline([(0, 5000), (3000, 5000, 0.5), (3000, 7000), (0, 7000)],
                            format="xyb", close=True, dxfattribs=E)
    d.single(lw)
    d.single(msp.add_circle((5000, 6000, 300), 400, dxfattribs={"layer": "COL"}))
    A = {"layer": "EDGE"}
    a1 = msp.add_line((7000, 5000, 300), (9000, 5000, 300), dxfattribs=A)
    a2 = msp.add_arc((9000, 6000, 300), 1000, 270, 90, dxfattribs=A)
    a3 = msp.add_line((9000, 7000, 300), (7000, 7000, 300), dxfattribs=A)
    a4 = msp.add_line((7000, 7000, 300), (7000, 5000, 300), dxfattribs=A)
    d.chained([a1, a2, a3, a4])
    F = {"layer": "FILL"}
    solid = msp.add_solid([(0, 9000, 20), (600, 9000, 20), (0, 9400, 20), (600, 9400, 20)],
                          dxfattribs=F)
    d.polygon(f"FILL #{solid.dxf.handle}", "FILL", face_loop(solid))
    tri = msp.add_solid([(1000, 9000), (1600, 9000), (1300, 9500)], dxfattribs=F)
    d.polygon(f"FILL #{tri.dxf.handle}", "FILL", face_loop(tri))
    face = msp.add_3dface([(2000, 9000, 10), (2800, 9000, 10), (2800, 9600, 10), (2000, 9600, 10)],
                          dxfattribs=F)
    d.polygon(f"FILL #{face.dxf.handle}", "FILL", face_loop(face))
    face3 = msp.add_3dface([(3000, 9000, 10), (3800, 9000, 10), (3400, 9600, 10)], dxfattribs=F)
    d.polygon(f"FILL #{face3.dxf.handle}", "FILL", face_loop(face3))
    # Tilted: skipped with a note each.
    msp.add_line((0, 12000, 0), (1000, 12000, 500), dxfattribs=S)
    msp.add_polyline3d([(2000, 12000, 0), (3000, 12000, 0), (3000, 13000, 400)],
                       dxfattribs={"layer": "3D"})
    wall_style(doc)
    W = {"layer": "WALL", "style_name": "WALL250", "scale_factor": 1.0}
    wall = msp.add_mline([(0, 15000, 100), (5000, 15000, 100), (5000, 18000, 100)], dxfattribs=W)
    # The closing lines across the wall's ends, between its two element lines' end points.
    ends = [[v.location + v.miter_direction * params[0] for params in v.line_params]
            for v in (wall.vertices[0], wall.vertices[-1])]
    caps = [msp.add_line(a, b, dxfattribs={"layer": "WALL"}) for a, b in ends]
    mline_chain(d, wall, caps)
    ring = msp.add_mline([(8000, 15000), (12000, 15000), (12000, 18000), (8000, 18000)], close=True,
                         dxfattribs=W)
    mline_chain(d, ring)
    d.notes = 3  # the tilted line and 3D polyline; the faces read as loops
    return d


def flatten():
    """Tilted linework read with flatten: projected onto the plan (z dropped), a circle or arc
    onto an ellipse fitted with arcs, except a polyline with arcs in a tilted plane and what is
    upright to the plan."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("flatten.dxf", doc, flatten=True)
    R = {"layer": "ROOF"}
    roof = [msp.add_line((0, 0, 0), (5000, 0, 0), dxfattribs=R),
            msp.add_line((5000, 0, 0), (5000, 4000, 2000), dxfattribs=R),
            msp.add_line((5000, 4000, 2000), (0, 4000, 2000), dxfattribs=R),
            msp.add_line((0, 4000, 2000), (0, 0, 0), dxfattribs=R)]
    d.polygon(f"ROOF #{roof[0].dxf.handle}", "ROOF",
              (roof, plan_edges(chain(roof)), True), chain=True)
    ramp = msp.add_polyline3d([(7000, 0, 0), (10000, 0, 0), (10000, 3000, 1500), (7000, 3000, 1500)],
                              close=True, dxfattribs={"layer": "RAMP"})
    d.polygon(f"RAMP #{ramp.dxf.handle}", "RAMP",
              ([ramp], plan_edges(polyline3d_edges(ramp)), True))
    tilt = {"extrusion": (0, -0.6, 0.8)}
    lw = msp.add_lwpolyline([(0, 6000), (3000, 6000), (3000, 8000), (0, 8000)], close=True,
                            dxfattribs=dict(tilt, layer="SLOPE", elevation=100))
    d.polygon(f"SLOPE #{lw.dxf.handle}", "SLOPE", ([lw], plan_edges(edges_of_entity(lw)), True))
    face = msp.add_3dface([(5000, 6000, 0), (6000, 6000, 0), (6000, 7000, 700), (5000, 7000, 700)],
                          dxfattribs={"layer": "FILL"})
    d.polygon(f"FILL #{face.dxf.handle}", "FILL", face_loop(face))
    solid = msp.add_solid([(7000, 6000), (8000, 6000), (7000, 7000), (8000, 7000)],
                          dxfattribs={"layer": "FILL", "extrusion": (0.6, 0, 0.8)})
    d.polygon(f"FILL #{solid.dxf.handle}", "FILL", face_loop(solid))
    # A tilted circle and a tilted arc project onto ellipses, which the reader fits with arcs:
    # checked against ezdxf's own flattening of them in 3D (a projection only shortens its
    # distances), z dropped.
    circle = msp.add_circle((12000, 2000, 50), 500, dxfattribs=dict(tilt, layer="SLOPE"))
    d.approximated(f"SLOPE #{circle.dxf.handle}", "SLOPE",
                   [[Vec3(p) for p in circle.flattening(FLATTENING)]], True, chain=False)
    # Half an ellipse closed by two tilted lines through a point on the ground: one chain.
    arc = msp.add_arc((12000, 9000), 1000, 0, 180, dxfattribs=dict(tilt, layer="HIP"))
    arc_points = [Vec3(p) for p in arc.flattening(FLATTENING)]
    ground = Vec3(12000, 5000, 0)
    msp.add_line(arc_points[-1], ground, dxfattribs={"layer": "HIP"})
    msp.add_line(ground, arc_points[0], dxfattribs={"layer": "HIP"})
    d.approximated(f"HIP #{arc.dxf.handle}", "HIP",
                   [arc_points, [arc_points[-1], ground], [ground, arc_points[0]]], True, chain=True)
    # Skipped with a note each: a tilted polyline with an arc (its plan a line and an elliptic
    # arc, which no one curve is), one in a plane upright to the plan.
    msp.add_lwpolyline([(0, 0, 0.5), (1000, 0), (1000, 1000)], format="xyb", close=True,
                       dxfattribs=dict(tilt, layer="SLOPE"))
    msp.add_lwpolyline([(0, 0), (1000, 0), (1000, 1000)], close=True,
                       dxfattribs={"layer": "SLOPE", "extrusion": (1, 0, 0)})
    d.notes = 5  # those two; the faces read as loops; the entities projected; the curves fitted
    return d


def hatches():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("hatches.dxf", doc)
    # A polyline path with bulges, both ways round.
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB"})
    h.paths.add_polyline_path([(0, 0, 0.3), (5000, 0, 0), (5000, 3000, -0.4), (0, 3000, 0)],
                              is_closed=True)
    d.hatch(h)
    # An edge path of lines and arcs: an anticlockwise arc bulging out at the right, a clockwise
    # one biting into the top left corner (ezdxf adds it by its anticlockwise angles, swapped).
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB"})
    e = h.paths.add_edge_path()
    e.add_line((8000, 0), (12000, 0))
    e.add_arc((12000, 1000), 1000, 270, 90, ccw=True)
    e.add_line((12000, 2000), (9000, 2000))
    e.add_arc((8000, 2000), 1000, 270, 360, ccw=False)
    e.add_line((8000, 1000), (8000, 0))
    d.hatch(h)
    # Two paths in one hatch, without nest two polygons named by the path's place.
    h = msp.add_hatch(dxfattribs={"layer": "S-OPEN"})
    h.paths.add_polyline_path([(0, 5000), (3000, 5000), (3000, 8000), (0, 8000)], flags=1)
    h.paths.add_polyline_path([(1000, 6000), (1000, 7000), (2000, 7000), (2000, 6000)], flags=0)
    d.hatch(h)
    # A polyline path flagged open, which the hatch's fill closes all the same.
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB"})
    h.paths.add_polyline_path([(6000, 5000), (9000, 5000, 0.5), (9000, 8000)], is_closed=False)
    d.hatch(h)
    # A mirrored hatch: its OCS has x negated, so that (-x, y) in the file is (x, y) in the plan.
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB", "extrusion": (0, 0, -1)})
    h.paths.add_polyline_path([(-14000, 5000, 0.5), (-17000, 5000, 0), (-17000, 7000, 0),
                               (-14000, 7000, 0)])
    e = h.paths.add_edge_path()
    e.add_line((-14000, 9000), (-16000, 9000))
    e.add_arc((-16000, 10000), 1000, 90, 270, ccw=False)
    e.add_line((-16000, 11000), (-14000, 11000))
    e.add_line((-14000, 11000), (-14000, 9000))
    d.hatch(h)
    # Elliptic edges (50/51 angles from the major axis, one clockwise) and a spline edge, which
    # the reader fits with arcs: half an ellipse closed by a line; a clockwise elliptic quarter
    # biting into a corner; a rational cubic spline closed by a line.
    h = msp.add_hatch(dxfattribs={"layer": "S-CURVE"})
    e = h.paths.add_edge_path()
    e.add_ellipse((32000, 0), major_axis=(2000, 0), ratio=0.5, start_angle=0, end_angle=180)
    e.add_line((30000, 0), (34000, 0))
    e = h.paths.add_edge_path()
    e.add_line((30000, 3000), (34000, 3000))
    e.add_line((34000, 3000), (34000, 6000))
    e.add_line((34000, 6000), (32000, 6000))
    # Clockwise from 0 to -90 degrees about the corner (30000, 6000): ezdxf adds it by its
    # anticlockwise angles, 270 to 360.
    e.add_ellipse((30000, 6000), major_axis=(2000, 0), ratio=0.75, start_angle=270,
                  end_angle=360, ccw=False)
    e.add_line((30000, 4500), (30000, 3000))
    e = h.paths.add_edge_path()
    e.add_line((30000, 8000), (34000, 8000))
    e.add_spline(control_points=[(34000, 8000), (35000, 10000), (31000, 11000), (30000, 8000)],
                 knot_values=[0, 0, 0, 0, 1, 1, 1, 1], weights=[1, 2, 0.5, 1], degree=3)
    d.hatch(h)
    # A hatch in a block, inserted rotated and scaled (and once mirrored).
    block = doc.blocks.new("PAD", base_point=(100, 100))
    inner = block.add_hatch()
    e = inner.paths.add_edge_path()
    e.add_line((0, 0), (800, 0))
    e.add_arc((800, 300), 300, 270, 90)
    e.add_line((800, 600), (0, 600))
    e.add_line((0, 600), (0, 0))
    e = inner.paths.add_edge_path()  # a curve fitted after the insert's scale
    e.add_ellipse((400, 900), major_axis=(300, 0), ratio=0.5, start_angle=0, end_angle=360)
    for attribs in ({"rotation": 30, "xscale": 2.5, "yscale": 2.5},
                    {"rotation": -20, "xscale": -0.5, "yscale": 0.5}):
        insert = msp.add_blockref("PAD", (20000, 2000), dxfattribs=dict(attribs, layer="S-PAD"))
        part = next(iter(insert.virtual_entities()))
        d.hatch(part, prefix=f"{insert.dxf.handle}/", layer="S-PAD", original=inner)
    # An associative hatch over the LWPOLYLINE it was made from: both are read (one note).
    lw = msp.add_lwpolyline([(0, 12000), (4000, 12000), (4000, 15000, 0.2), (0, 15000)],
                            format="xyb", close=True, dxfattribs={"layer": "S-SLAB"})
    d.single(lw)
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB"})
    path = h.paths.add_polyline_path(lw.get_points(format="xyb"), is_closed=True)
    h.associate(path, [lw])
    d.hatch(h)
    d.notes = 1
    return d


def hatch_nesting():
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("hatch-nest.dxf", doc, nest=True)
    square = lambda x, y, w: [(x, y), (x + w, y), (x + w, y + w), (x, y + w)]
    # Flagged: the outer path external, two holes, an island in the first hole outermost.
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB"})
    h.paths.add_polyline_path(square(0, 0, 10000), flags=1)
    h.paths.add_polyline_path(square(1000, 1000, 4000), flags=0)
    h.paths.add_polyline_path(square(6000, 6000, 2000), flags=0)
    h.paths.add_polyline_path(square(2000, 2000, 1000), flags=16)
    d.hatch(h)
    # Unflagged: grouped by depth among its own paths (0 outline, 1 hole, 2 outline again).
    h = msp.add_hatch(dxfattribs={"layer": "S-SLAB"})
    h.paths.add_polyline_path(square(20000, 0, 9000), flags=0)
    h.paths.add_polyline_path(square(23000, 3000, 1000), flags=0)
    h.paths.add_polyline_path(square(21000, 1000, 5000), flags=0)
    d.hatch(h)
    return d


def curves():
    """Ellipses and splines, which the reader fits with circular arcs: closed ones as loops of
    their own, open ones chained like arcs, one elliptic arc closed by lines, and a block of
    curves inserted turned and doubled."""
    doc = new_doc()
    msp = doc.modelspace()
    d = Drawing("curves.dxf", doc, notes=1)  # the note of the curves approximated
    C = {"layer": "S-CURVE"}
    d.curve(msp.add_ellipse((0, 0), major_axis=(300, 0), ratio=0.5, dxfattribs=C), True)
    d.curve(msp.add_ellipse((1000, 0), major_axis=(200, 0), ratio=0.4, start_param=0.5,
                            end_param=2.5, dxfattribs=C), False)
    d.curve(msp.add_ellipse((2000, 0), major_axis=(260, 150), ratio=0.3, dxfattribs=C), True)
    # Mirrored: with extrusion (0, 0, -1) the minor axis is flipped, the arc runs clockwise.
    d.curve(msp.add_ellipse((3000, 0), major_axis=(200, 50), ratio=0.6, start_param=0.3,
                            end_param=4.0, dxfattribs=dict(C, extrusion=(0, 0, -1))), False)
    # The upper half of an ellipse closed by three lines: one chain, one closed loop.
    J = {"layer": "S-JOIN"}
    half = msp.add_ellipse((0, 1000), major_axis=(400, 0), ratio=0.5, start_param=0,
                           end_param=math.pi, dxfattribs=J)
    lines = [msp.add_line((-400, 1000), (-400, 700), dxfattribs=J),
             msp.add_line((400, 700), (-400, 700), dxfattribs=J),
             msp.add_line((400, 700), (400, 1000), dxfattribs=J)]
    d.approximated(f"S-JOIN #{half.dxf.handle}", "S-JOIN",
                   [curve_points(half), [Vec3(-400, 1000), Vec3(-400, 700)],
                    [Vec3(-400, 700), Vec3(400, 700)], [Vec3(400, 700), Vec3(400, 1000)]],
                   True, chain=True)
    S = {"layer": "S-SPLINE"}
    d.curve(msp.add_open_spline([(0, 2000), (200, 2300), (400, 2000), (600, 2300)], degree=2,
                                dxfattribs=S), False)
    d.curve(msp.add_open_spline([(1000, 2000), (1100, 2400), (1300, 1900), (1500, 2300),
                                 (1700, 2000)], degree=3, dxfattribs=S), False)
    # Closed: ezdxf repeats the first `degree` control points at the end, uniform knots.
    for points, degree in (([(2000, 2000), (2300, 2000), (2300, 2200), (2000, 2200)], 2),
                           ([(3000, 2000), (3300, 1900), (3400, 2200), (3100, 2400),
                             (2900, 2200)], 3)):
        closed = msp.add_spline(dxfattribs=S)
        closed.set_closed([Vec3(p) for p in points], degree)
        d.curve(closed, True)
    # A quarter circle of radius 250 about (4000, 2000), exactly, as a rational quadratic.
    d.curve(msp.add_rational_spline([(4250, 2000), (4250, 2250), (4000, 2250)],
                                    [1.0, math.sqrt(0.5), 1.0], degree=2,
                                    knots=[0, 0, 0, 1, 1, 1], dxfattribs=S), False)
    block = doc.blocks.new("CURVES")
    block.add_ellipse((0, 0), major_axis=(100, 0), ratio=0.5)
    block.add_open_spline([(200, 0), (250, 100), (300, -50), (350, 60)], degree=3)
    insert = msp.add_blockref("CURVES", (6000, 0), dxfattribs={"layer": "S-BLOCK", "xscale": 2,
                                                                 "yscale": 2, "rotation": 30})
    for original, part in zip(list(block), list(insert.virtual_entities())):
        d.curve(part, original.dxftype() == "ELLIPSE",
                handle=f"{insert.dxf.handle}/{original.dxf.handle}", layer="S-BLOCK")
    return d


def code_page(name, encoding, layer_names, layers=()):
    """A drawing before R2007 saved in `encoding` (ezdxf writes $DWGCODEPAGE from doc.encoding),
    a square on each layer; the reference's layers are ezdxf's reading of the file."""
    doc = new_doc("R2000")
    doc.encoding = encoding
    msp = doc.modelspace()
    d = Drawing(name, doc, layers=layers)
    for i, layer in enumerate(layer_names):
        doc.layers.add(layer)
        x = 1000 * i
        d.single(msp.add_lwpolyline([(x, 0), (x + 500, 0), (x + 500, 500), (x, 500)], close=True,
                                    dxfattribs={"layer": layer}))
    d.after_save = d.layers_read_back
    return d


def codepage_1252():
    # Read with --layer 'tracé' (UTF-8, as a command line gives it): only the first square.
    d = code_page("codepage-1252.dxf", "cp1252", ["tracé", "autre"], layers=["tracé"])
    d.polygons = d.polygons[:1]
    return d


def codepage_932():
    return code_page("codepage-932.dxf", "cp932", ["壁", "日本語レイヤー"])


def codepage_936():
    return code_page("codepage-936.dxf", "gbk", ["楼板", "墙体"])


def codepage_unknown():
    """$DWGCODEPAGE names a code page there is none of: the reader keeps the UTF-8 layer name and
    replaces the ANSI_1252 byte of the other; the reference is ezdxf's reading of the file as
    UTF-8 with Python's replacement of what is not UTF-8. One note."""
    d = code_page("codepage-unknown.dxf", "cp1252", ["tracé", "UTF8-LAYER"])
    d.notes = 1

    def patch(path):
        with open(path, "rb") as f:
            data = f.read()
        assert data.count(b"ANSI_1252") == 1
        data = data.replace(b"ANSI_1252", b"ANSI_7777").replace(b"UTF8-LAYER", "mur-é".encode())
        with open(path, "wb") as f:
            f.write(data)
        d.layers_read_back(path, **d.read_back)
    d.read_back = {"encoding": "utf-8", "errors": "replace"}
    d.after_save = patch
    return d


def unitless():
    """$INSUNITS 0: lengths taken as millimetres, with a note."""
    doc = new_doc(insunits=0)
    msp = doc.modelspace()
    d = Drawing("unitless.dxf", doc, notes=1)
    d.single(msp.add_lwpolyline([(0, 0), (4000, 0), (4000, 3000, 0.5), (0, 3000)], format="xyb",
                                close=True, dxfattribs={"layer": "SLAB"}))
    return d


def inches_by_option():
    """A drawing in inches that says nothing of its units, read with --units in: no note."""
    doc = new_doc(insunits=None)
    msp = doc.modelspace()
    d = Drawing("inches-by-option.dxf", doc, units="in")
    d.single(msp.add_circle((120, 48), 9, dxfattribs={"layer": "S-COL"}))
    lines = [msp.add_line((0, 0), (240, 0), dxfattribs={"layer": "S-SLAB"}),
             msp.add_line((240, 0.02), (240, 144), dxfattribs={"layer": "S-SLAB"}),
             msp.add_line((240, 144), (0, 0), dxfattribs={"layer": "S-SLAB"})]
    d.chained(lines)
    return d


def floor_plan_lines():
    """A small floor plan drawn as people draw one, every wall face a loose LINE: two rooms and a
    bay behind walls 200 mm thick, a partition wall 100 mm thick with a door opening, the door's
    leaf and swing, a column, a lift shaft drawn as a closed polyline with a rounded corner, and
    the strokes that bound nothing. Lines cross, overlap, stop short and run past corners; no
    loop is closed end to end. examples/floor-plan-lines.dxf, read with --regions (the tool's
    faces are checked against Shapely's by tests/dxf/floor_plan_regions.py)."""
    doc = new_doc()
    doc.layers.add("A-WALL")
    doc.layers.add("A-ANNO")
    msp = doc.modelspace()
    W = {"layer": "A-WALL"}
    # The outer face, 9 m by 6 m: the south line runs 300 past both corners, the east one is
    # drawn in two pieces that overlap by 500.
    msp.add_line((-300, 0), (9300, 0), dxfattribs=W)
    msp.add_line((9000, -300), (9000, 3000), dxfattribs=W)
    msp.add_line((9000, 2500), (9000, 6300), dxfattribs=W)
    msp.add_line((9000, 6000), (0, 6000), dxfattribs=W)
    msp.add_line((0, 6000), (0, 0), dxfattribs=W)
    # A bay window bulging out of the east wall: a half circle about (9000, 4500).
    msp.add_arc((9000, 4500), 600, -90, 90, dxfattribs=W)
    # The inner face, 200 in; its west side an open polyline.
    msp.add_line((200, 200), (8800, 200), dxfattribs=W)
    msp.add_line((8800, 200), (8800, 5800), dxfattribs=W)
    msp.add_line((8800, 5800), (200, 5800), dxfattribs=W)
    msp.add_lwpolyline([(200, 5800), (200, 200)], dxfattribs=W)
    # The partition from x = 5000 to 5100 with a door opening from y = 1000 to 1900: its faces
    # run 100 past the inner face at the north end, into the outer wall.
    for x in (5000, 5100):
        msp.add_line((x, 200), (x, 1000), dxfattribs=W)
        msp.add_line((x, 1900), (x, 5900), dxfattribs=W)
    msp.add_line((5000, 1000), (5100, 1000), dxfattribs=W)
    msp.add_line((5000, 1900), (5100, 1900), dxfattribs=W)
    # The door: its leaf open into the west room, its swing from the leaf's end to the jamb.
    msp.add_line((5000, 1000), (4100, 1000), dxfattribs=W)
    msp.add_arc((5000, 1000), 900, 90, 180, dxfattribs=W)
    # A thin partition meeting the east wall's inner face (a T), and one that stops 300 short.
    msp.add_line((5100, 3500), (8800, 3500), dxfattribs=W)
    msp.add_line((5100, 2000), (8500, 2000), dxfattribs=W)
    # A round column in the west room, an island.
    msp.add_circle((2500, 3500), 200, dxfattribs=W)
    # A lift shaft in the north-east room, its north-west corner rounded (a quarter circle).
    msp.add_lwpolyline([(6000, 4000, 0), (7000, 4000, 0), (7000, 5200, 0),
                        (6300, 5200, math.tan(math.radians(90) / 4)), (6000, 4900, 0)],
                       format="xyb", close=True, dxfattribs=W)
    # Strokes that bound nothing: a hatching stroke inside the outer wall, one across the inner
    # face, and on a layer of its own a leader line.
    msp.add_line((1000, 50), (1100, 150), dxfattribs=W)
    msp.add_line((3000, 100), (3150, 300), dxfattribs=W)
    msp.add_line((2000, -500), (2600, -900), dxfattribs={"layer": "A-ANNO"})
    return doc


def example():
    """A slab a planner recognises: an outline with a curved edge drawn as a mirrored arc, an
    opening, a column block inserted three times, a sketched open edge and a strip narrower than
    1 mm."""
    doc = new_doc()
    doc.layers.add("S-SLAB")
    doc.layers.add("S-OPEN")
    doc.layers.add("S-COL")
    doc.layers.add("S-EDGE")
    msp = doc.modelspace()
    d = Drawing("slab-plan.dxf", doc)
    col = doc.blocks.new("COL-400", base_point=(200, 200))
    col.add_lwpolyline([(0, 0), (400, 0), (400, 400), (0, 400)], close=True)
    opening = msp.add_lwpolyline([(3000, 2000), (3000, 3500), (5000, 3500), (5000, 2000)],
                                 close=True, dxfattribs={"layer": "S-OPEN"})
    d.single(opening)
    shim = msp.add_lwpolyline([(0, -3000), (3000, -3000), (3000, -2999.5), (200, -2999.5)],
                              dxfattribs={"layer": "S-EDGE"})
    d.single(shim)
    sketch = msp.add_lwpolyline([(14000, 0), (17000, 0), (17000, 2000), (15000, 2500)],
                                dxfattribs={"layer": "S-EDGE"})
    d.single(sketch)
    for x, y in ((2000, 6500), (5500, 6500), (8000, 6500)):
        insert = msp.add_blockref("COL-400", (x, y), dxfattribs={"layer": "S-COL"})
        part = next(iter(insert.virtual_entities()))
        original = next(iter(col))
        d.polygon(f"S-COL #{insert.dxf.handle}/{original.dxf.handle}", "S-COL",
                  ([part], edges_of_entity(part), True))
    S = {"layer": "S-SLAB"}
    e1 = msp.add_line((0, 0), (12000, 0), dxfattribs=S)
    e2 = msp.add_line((12000, 0), (12000, 6000), dxfattribs=S)
    # The curved corner, a quarter circle about (9000, 6000) from (12000, 6000) to (9000, 9000),
    # written as CAD programs write an arc drawn clockwise: in a mirrored OCS (x negated), where
    # it runs anticlockwise from 90 to 180 degrees about (-9000, 6000).
    arc = msp.add_arc((-9000, 6000), 3000, 90, 180, dxfattribs=dict(S, extrusion=(0, 0, -1)))
    e4 = msp.add_line((9000, 9000), (0, 9000), dxfattribs=S)
    e5 = msp.add_line((0, 9000), (0, 0), dxfattribs=S)
    d.chained([e1, e2, arc, e4, e5])
    return d


def compact_points(text):
    """The JSON text with each list of curve points on one line, not a number to a line."""
    def one_line(match):
        return match.group(1) + json.dumps(json.loads(match.group(2)), separators=(",", ":"))
    return re.sub(r'("points": )(\[[-0-9.,\s\[\]e]*\])', one_line, text)


def main():
    drawings = [polylines(), mirrored(), chains(), blocks(), units(), inches(), far(), r12(),
                skipped(), layers(), nested(), arrays(), notes(), touching(), layer_table(),
                curves(), flat(), flatten(), hatches(), hatch_nesting(), codepage_1252(),
                codepage_932(), codepage_936(), codepage_unknown(), unitless(), inches_by_option()]
    out = os.path.join(HERE, "drawings")
    os.makedirs(out, exist_ok=True)
    for d in drawings:
        d.save(out)
    with open(os.path.join(HERE, "references.json"), "w") as f:
        f.write(compact_points(json.dumps({"generator": f"ezdxf {ezdxf.__version__}",
                                           "joinTolerance": JOIN,
                                           "drawings": [d.reference() for d in drawings]},
                                          indent=1)))
        f.write("\n")
    floor_plan_lines().saveas(os.path.join(EXAMPLES, "floor-plan-lines.dxf"))
    ex = example()
    ex.save(EXAMPLES)
    with open(os.path.join(HERE, "example-reference.json"), "w") as f:
        json.dump(ex.reference(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    sys.exit(main())
