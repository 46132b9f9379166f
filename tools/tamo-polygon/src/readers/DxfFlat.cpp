/*
 * Brings entities drawn in 3D onto the plan. For an entity with an extrusion, ExtrusionOf is asked
 * first for an exact transform; failing that, TakeTilted checks flatten and TiltedOcsOf supplies
 * the axes to project with. PlaneMapOf packs the outcome into an affine map, which ProjectedArc
 * applies to centres and radii. Polyline3d needs no map, as its vertices are world points. An
 * empty result means that the entity was skipped with a note, while a malformed number throws.
 */
#include "readers/DxfFlat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "readers/DxfReader.h"

namespace tamo::tool::dxf {

namespace {

// Right-handed: x cross y gives z. Parallel vectors give zero, which OcsOf avoids by its choice of
// w.
Point3 Cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector would divide by zero and give NaN; TiltedOcsOf turns such an extrusion away before
// it calls OcsOf.
Point3 Normalised(const Point3& p) {
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x / length, p.y / length, p.z / length};
}

// A missing component keeps its default, so an entity without these groups gets (0, 0, 1). The
// vector is returned as written, not normalised.
Point3 ExtrusionVectorOf(const GroupReader& groups, const RawEntity& entity) {
    Point3 n{0.0, 0.0, 1.0};
    for (const Group& group : entity.groups) {
        if (group.code == 210) {
            n.x = NumberOf(groups, entity, group);
        } else if (group.code == 220) {
            n.y = NumberOf(groups, entity, group);
        } else if (group.code == 230) {
            n.z = NumberOf(groups, entity, group);
        }
    }
    return n;
}

// One VERTEX of a 3D polyline: its world point and its flags (group 70).
Point3 WorldVertex(const GroupReader& groups, const RawEntity& vertex, std::int64_t& flags) {
    Point3 p;
    flags = 0;
    for (const Group& g : vertex.groups) {
        if (g.code == 10) {
            p.x = NumberOf(groups, vertex, g);
        } else if (g.code == 20) {
            p.y = NumberOf(groups, vertex, g);
        } else if (g.code == 30) {
            p.z = NumberOf(groups, vertex, g);
        } else if (g.code == 70) {
            flags = IntegerOf(groups, vertex, g);
        }
    }
    return p;
}

}  // namespace

Point3 Ocs::ToWorld(const Point3& p) const {
    return {p.x * ax.x + p.y * ay.x + p.z * az.x, p.x * ax.y + p.y * ay.y + p.z * az.y,
            p.x * ax.z + p.y * ay.z + p.z * az.z};
}

Ocs OcsOf(const Point3& extrusion) {
    Ocs ocs;
    // Extrusion (0, 1, 0), for example, takes w = (0, 0, 1), so ax = w x az = (-1, 0, 0) and ay =
    // az x ax = (0, 0, 1). The order of the factors matters: swapping them would turn the axes
    // round.
    ocs.az = Normalised(extrusion);
    constexpr double kNearZ = 1.0 / 64.0;
    const Point3 w = std::fabs(ocs.az.x) < kNearZ && std::fabs(ocs.az.y) < kNearZ
                         ? Point3{0.0, 1.0, 0.0}
                         : Point3{0.0, 0.0, 1.0};
    ocs.ax = Normalised(Cross(w, ocs.az));
    ocs.ay = Normalised(Cross(ocs.az, ocs.ax));
    return ocs;
}

// A tilted face counts in both totals.
void FlatReading::Count(const Shape& shape) {
    faces += shape.face ? 1 : 0;
    projected += shape.projected ? 1 : 0;
}

void NoteFlatReading(const DecodeContext& context, const FlatReading& reading) {
    if (reading.faces > 0) {
        context.Note(MessageCode::kFacesRead,
                     std::to_string(reading.faces) + " SOLID and 3DFACE read as loops");
    }
    if (reading.projected > 0) {
        context.Note(MessageCode::kProjected,
                     std::to_string(reading.projected) +
                         " tilted entities projected onto the plan (z dropped)");
    }
}

bool TakeTilted(const DecodeContext& context, const RawEntity& entity, const std::string& why) {
    if (!context.flatten) {
        context.Skip(entity, why);
        return false;
    }
    return true;
}

// Going up by z moves the point along the extrusion, whose plan part is (zx, zy). With az = (0,
// 0.6, 0.8), an elevation of 10 shifts the plan point by 6 in y.
Transform PlaneMap::At(double z) const {
    Transform t = to;
    t.tx += z * zx;
    t.ty += z * zy;
    return t;
}

std::optional<Ocs> TiltedOcsOf(const DecodeContext& context, const RawEntity& entity) {
    const Point3 n = ExtrusionVectorOf(context.groups, entity);
    // An upright plane projects onto a line; a zero vector is no plane at all.
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The limit scales with the length, so an extrusion that is not normalised is judged by its
    // direction alone. Written as a negated greater-than, the test also catches the zero vector,
    // for which 0 > 0 is false.
    if (!(std::fabs(n.z) > 1e-9 * length)) {
        context.Skip(entity, "in a plane upright to the plan, nothing to project");
        return std::nullopt;
    }
    return OcsOf(n);
}

std::optional<PlaneMap> PlaneMapOf(const DecodeContext& context, const RawEntity& entity,
                                   int elevationCode) {
    const GroupReader& groups = context.groups;
    if (const std::optional<Transform> exact = ExtrusionOf(groups, entity)) {
        // The elevation is not read here: along an extrusion of (0, 0, ±1) it moves nothing in
        // plan.
        return PlaneMap{*exact};
    }
    if (!TakeTilted(context, entity, "extrusion out of the plan's plane")) {
        return std::nullopt;
    }
    const std::optional<Ocs> ocs = TiltedOcsOf(context, entity);
    if (!ocs) {
        return std::nullopt;
    }
    PlaneMap map;
    // The columns are the plan parts of ax and ay: a and c take ax, b and d take ay. ProjectedArc
    // relies on this layout.
    map.to = Transform{ocs->ax.x, ocs->ay.x, ocs->ax.y, ocs->ay.y, 0.0, 0.0};
    map.zx = ocs->az.x;
    map.zy = ocs->az.y;
    map.projected = true;
    for (const Group& group : entity.groups) {
        if (group.code == elevationCode) {
            // The elevation is folded into the offset while zx and zy stay set, so At on the
            // returned map adds a further height to this one.
            map.to = map.At(NumberOf(groups, entity, group));
        }
    }
    return map;
}

EllipticArc ProjectedArc(const PlaneMap& map, double cx, double cy, double r, double a0,
                         double sweep) {
    // C + r (cos t, sin t) for t from a0 to a0 + sweep; a clockwise arc is C + r (cos t, -sin t)
    // for t from -a0 to -a0 + |sweep|, so that t still increases.
    const double vy = sweep < 0.0 ? -r : r;
    EllipticArc arc;
    map.to.Apply(cx, cy, arc.cx, arc.cy);
    // The half axes are directions, not points, so only the linear part of the map applies to
    // them, without its offset.
    arc.ux = map.to.a * r;
    arc.uy = map.to.c * r;
    arc.vx = map.to.b * vy;
    arc.vy = map.to.d * vy;
    // With a0 = 0.5 and sweep = -1, t runs from -0.5 to 0.5; as v is negated, the arc still goes
    // from angle 0.5 to angle -0.5.
    arc.start = sweep < 0.0 ? -a0 : a0;
    arc.end = arc.start + std::fabs(sweep);
    return arc;
}

Shape ProjectedCircle(const char* type, const PlaneMap& map, double cx, double cy, double r,
                      double a0, double sweep) {
    Shape shape;
    shape.kind = Shape::Kind::kCurve;
    // Copies of the shape share this one curve, which is const so that none can change it for the
    // others.
    shape.curve = std::make_shared<const SmoothCurve>(ProjectedArc(map, cx, cy, r, a0, sweep));
    shape.curveType = type;
    shape.projected = true;
    return shape;
}

std::optional<Shape> ProjectedLoop(const DecodeContext& context, const RawEntity& entity,
                                   std::optional<Shape> shape, const PlaneMap& map) {
    // An empty shape is passed on without a further note. The vertices are not mapped here; they
    // must have been through the map already.
    if (!shape || !map.projected) {
        return shape;
    }
    const std::vector<PlanVertex>& v = shape->loop.vertices;
    if (std::any_of(v.begin(), v.end(), [](const PlanVertex& p) { return p.bulge != 0.0; })) {
        context.Skip(entity, "a tilted polyline with arcs (an elliptic arc in plan)");
        return std::nullopt;
    }
    shape->projected = true;
    return shape;
}

std::optional<Shape> Polyline3d(const DecodeContext& context, const RawEntity& entity,
                                std::size_t sectionLine) {
    GroupReader& groups = context.groups;
    std::vector<Point3> points;
    // The vertices are read before any decision to skip, so that the reader stands past the SEQEND
    // whichever way this function returns.
    ForEachUntilSeqend(groups, entity, sectionLine, "VERTEX", "POLYLINE", [&](RawEntity&& vertex) {
        // Tested before the flags are known, so once the limit is reached any further VERTEX
        // fails, even a frame control point.
        if (points.size() >= kMaxLoopVertices) {
            FailAt(groups, entity, vertex.line,
                   "more than " + std::to_string(kMaxLoopVertices) + " vertices");
        }
        std::int64_t flags = 0;
        const Point3 p = WorldVertex(groups, vertex, flags);
        // Flag 16: a spline frame control point, not on the curve.
        if ((flags & 16) == 0) {
            points.push_back(p);
        }
    });
    // With no points this is true without calling front(), so an empty polyline goes on to
    // FinishLoop as flat.
    const bool flat = std::all_of(points.begin(), points.end(),
                                  [&](const Point3& p) { return p.z == points.front().z; });
    if (!flat && !TakeTilted(context, entity, "a 3D polyline not at one elevation")) {
        return std::nullopt;
    }
    Shape shape;
    for (const Group& group : entity.groups) {
        if (group.code == 70) {
            shape.loop.closed = (IntegerOf(groups, entity, group) & 1) != 0;
        }
    }
    // Only a projected polyline loses repeated points; a flat one keeps its own. A last point that
    // lands on the first stays in either case.
    for (const Point3& p : points) {
        std::vector<PlanVertex>& v = shape.loop.vertices;
        // An upright edge has no length in plan.
        if (!flat && !v.empty() && v.back().x == p.x && v.back().y == p.y) {
            continue;
        }
        v.push_back({p.x, p.y, 0.0});
    }
    shape.projected = !flat;
    return FinishLoop(context, entity, std::move(shape));
}

}  // namespace tamo::tool::dxf
