#!/usr/bin/python3
"""Writes the DXF test drawings, their reference answers and the DXF example plan.

    tools/tamo-polygon/tests/dxf/make_drawings.py     (needs python3-ezdxf: scripts/install-deps.sh dxf)

ezdxf writes every drawing and is the oracle: the answers in references.json come from ezdxf's
own reading of what it wrote, never from tamo-polygon's reader:
  - each loop's edges in world coordinates from ezdxf's virtual entities (its bulge-to-arc
    conversion for polylines, its block-reference transforms for INSERT) and its OCS transforms
    (Arc.start_point / end_point, OCS.to_wcs for centres);
  - the box from ezdxf.bbox.extents over the loop's entities;
  - the signed area and the centroid in closed form from those lines and arcs (chord polygon plus
    circular segments);
  - the curve count as the number of those lines and arcs.
The generated files are committed, so the test suite runs without Python.
"""

import json
import math
import os
import sys

import ezdxf
from ezdxf import bbox
from ezdxf.math import BoundingBox2d, ConstructionArc, Vec3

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
    return area * unit * unit, [(o.x + mx / area) * unit, (o.y + my / area) * unit]


def exact_box(edges):
    box = BoundingBox2d()
    for s, e, c, r, sweep in edges:
        box.extend([s.vec2, e.vec2])
        if c is not None:
            a, b = (s - c).angle_deg, (e - c).angle_deg
            arc = ConstructionArc(c, r, a, b) if sweep > 0 else ConstructionArc(c, r, b, a)
            box.extend([arc.bounding_box.extmin, arc.bounding_box.extmax])
    return box


def loop_reference(entities, edges, closed, unit):
    box = exact_box(edges)
    flat = bbox.extents(entities)
    radius = max([edge[3] for edge in edges] + [0.0])
    # ezdxf's cubic Bezier arcs (at most 90 degrees each) run up to 2.73e-4 r outside the circle.
    slack = 2.8e-4 * radius + 1e-9 * max(box.size.x, box.size.y, 1.0)
    assert (flat.extmin.x >= box.extmin.x - slack and flat.extmin.y >= box.extmin.y - slack
            and flat.extmax.x <= box.extmax.x + slack and flat.extmax.y <= box.extmax.y + slack), \
        "ezdxf's flattened extents leave its exact arc box"
    area, centroid = measures(edges, closed, unit)
    size = max(abs(v) for v in (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))
    extent = max(box.size.x, box.size.y)
    perimeter = sum(abs(e[4]) * e[3] if e[2] is not None else e[0].distance(e[1]) for e in edges)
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
    }


class Drawing:
    def __init__(self, name, doc, nest=False, layers=(), notes=0, units=None):
        self.name, self.doc, self.nest, self.layers, self.notes = name, doc, nest, list(layers), notes
        self.units = units  # the reader's --units, overriding the header's $INSUNITS
        self.polygons = []
        self.chains = []  # the reader hands chains on after the polylines and circles
        code = INSUNITS_OF[units] if units else doc.header.get("$INSUNITS", 4)
        self.unit = MM_PER_UNIT[code]
        # Called with the saved file's path, to change its bytes or read names back from it.
        self.after_save = None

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

    def chained(self, entities, closed=True):
        layer = entities[0].dxf.layer
        self.polygon(f"{layer} #{entities[0].dxf.handle}", layer, (entities, chain(entities), closed),
                     chain=True)

    def reference(self):
        reference = {"file": self.name, "nest": self.nest, "layers": self.layers,
                     "notes": self.notes, "polygons": self.polygons + self.chains}
        if self.units:
            reference["units"] = self.units
        return reference

    def layers_read_back(self, path, **read):
        """Each polygon's layer, and its name, as ezdxf reads the saved file (its own decoding of
        the drawing's code page, or the one `read` gives readfile), by the entity's handle."""
        back = ezdxf.readfile(path, **read)
        layer_of = {e.dxf.handle: e.dxf.layer for e in back.modelspace()}
        for polygon in self.polygons + self.chains:
            handle = polygon["name"].rsplit(" #", 1)[1]
            polygon["layer"] = layer_of[handle]
            polygon["name"] = f"{layer_of[handle]} #{handle}"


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
    msp.add_ellipse((0, 0), major_axis=(1000, 0), ratio=0.5)
    msp.add_spline([(0, 0), (1000, 500), (2000, 0), (3000, 800)])
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (100, 0), (100, 100)], is_closed=True)
    msp.add_3dface([(0, 0, 0), (100, 0, 0), (100, 100, 50), (0, 100, 0)])
    msp.add_line((0, 0, 0), (100, 100, 100))
    msp.add_text("S1")
    msp.add_polyline3d([(0, 0, 0), (10, 0, 5), (10, 10, 0)])
    d.single(msp.add_lwpolyline([(0, 0), (500, 0), (500, 500)], close=True,
                                dxfattribs={"layer": "KEEP"}))
    d.notes = 6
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
        d.layers_read_back(path, encoding="utf-8", errors="replace")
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


def main():
    drawings = [polylines(), mirrored(), chains(), blocks(), units(), inches(), far(), r12(),
                skipped(), layers(), nested(), codepage_1252(), codepage_932(), codepage_936(),
                codepage_unknown(), unitless(), inches_by_option()]
    out = os.path.join(HERE, "drawings")
    os.makedirs(out, exist_ok=True)
    for d in drawings:
        d.doc.saveas(os.path.join(out, d.name))
        if d.after_save:
            d.after_save(os.path.join(out, d.name))
    with open(os.path.join(HERE, "references.json"), "w") as f:
        json.dump({"generator": f"ezdxf {ezdxf.__version__}", "joinTolerance": JOIN,
                   "drawings": [d.reference() for d in drawings]}, f, indent=1)
        f.write("\n")
    ex = example()
    ex.doc.saveas(os.path.join(EXAMPLES, ex.name))
    with open(os.path.join(HERE, "example-reference.json"), "w") as f:
        json.dump(ex.reference(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    sys.exit(main())
