/*
 * Turns the groups of one raw entity into a shape in plan coordinates. DecodeCurve picks a decoder
 * by type name; the decoder walks the groups, starting from defaults, so a missing group keeps its
 * default and a repeated one overrides. Polylines collect vertices, then pass through FinishLoop
 * and ProjectedLoop, while lines and arcs become single segments. An entity that is well formed
 * but unusable ends as an empty result after DecodeContext::Skip, whereas a count or bulge out of
 * range goes to FailAt. Only a POLYLINE moves the shared group reader on, so its decoder must run
 * to SEQEND even when its shape is dropped.
 */
#include "readers/DxfEntities.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "TamoMaths/Elementary.h"
#include "readers/DxfCurves.h"
#include "readers/DxfFaces.h"
#include "readers/DxfFlat.h"
#include "readers/DxfHatch.h"
#include "readers/DxfMline.h"
#include "readers/DxfReader.h"
#include "text/Text.h"

namespace tamo::tool::dxf {

namespace {

// Moves a vertex by the OCS and checks its numbers.
PlanVertex Vertex(const Transform& ocs, double x, double y, double bulge) {
    PlanVertex v;
    ocs.Apply(x, y, v.x, v.y);
    // A mirror turns a counterclockwise arc into a clockwise one, so the bulge changes sign with
    // it; otherwise the arc would swing to the other side of its chord.
    v.bulge = ocs.Mirrors() ? -bulge : bulge;
    return v;
}

// Limits the bulge in both directions, the limit itself still passing; the message quotes the
// number as written in the drawing.
void CheckBulge(const GroupReader& groups, const RawEntity& entity, const Group& group,
                double bulge) {
    if (std::fabs(bulge) > kMaxBulge) {
        FailAt(groups, entity, group.line, "bulge " + Trimmed(group.value) + " beyond ±1e3");
    }
}

// Builds vertices from a flat run of groups: each 10 opens a vertex, and the 20 and 42 after it
// fill the one opened last. So 10=0, 20=0, 42=1, 10=5, 20=0 gives (0, 0) with bulge 1 and (5, 0)
// with bulge 0.
std::optional<Shape> LwPolyline(const DecodeContext& context, const RawEntity& entity) {
    const GroupReader& groups = context.groups;
    const std::optional<PlaneMap> map = PlaneMapOf(context, entity, 38);
    if (!map) {
        return std::nullopt;
    }
    Shape shape;
    std::int64_t flags = 0;
    std::vector<PlanVertex> points;
    for (const Group& group : entity.groups) {
        switch (group.code) {
            case 70:
                flags = IntegerOf(groups, entity, group);
                break;
            // The announced count is only checked for range; the vertices come from the groups 10
            // themselves, which have their own limit below.
            case 90: {
                const std::int64_t count = IntegerOf(groups, entity, group);
                if (count < 0 || static_cast<std::uint64_t>(count) > kMaxLoopVertices) {
                    FailAt(groups, entity, group.line,
                           "vertex count " + std::to_string(count) + " beyond " +
                               std::to_string(kMaxLoopVertices));
                }
                break;
            }
            case 10:
                if (points.size() >= kMaxLoopVertices) {
                    FailAt(groups, entity, group.line,
                           "more than " + std::to_string(kMaxLoopVertices) + " vertices");
                }
                points.push_back({NumberOf(groups, entity, group), 0.0, 0.0});
                break;
            case 20:
                if (points.empty()) {
                    FailAt(groups, entity, group.line, "group 20 before its group 10");
                }
                points.back().y = NumberOf(groups, entity, group);
                break;
            case 42:
                if (points.empty()) {
                    FailAt(groups, entity, group.line, "group 42 before a vertex");
                }
                points.back().bulge = NumberOf(groups, entity, group);
                CheckBulge(groups, entity, group, points.back().bulge);
                break;
            default:
                break;
        }
    }
    // Flags and points are used only after all groups are read, so a group 70 counts wherever it
    // stands among the vertices.
    shape.loop.closed = (flags & 1) != 0;
    for (const PlanVertex& p : points) {
        shape.loop.vertices.push_back(Vertex(map->to, p.x, p.y, p.bulge));
    }
    return ProjectedLoop(context, entity, FinishLoop(context, entity, std::move(shape)), *map);
}

// One VERTEX of a POLYLINE: its point and bulge, and its flags (group 70).
PlanVertex PolylineVertex(const GroupReader& groups, const RawEntity& vertex, std::int64_t& flags) {
    PlanVertex v;
    // Cleared for each vertex, so that one without a group 70 counts as an ordinary point.
    flags = 0;
    for (const Group& g : vertex.groups) {
        if (g.code == 10) {
            v.x = NumberOf(groups, vertex, g);
        } else if (g.code == 20) {
            v.y = NumberOf(groups, vertex, g);
        } else if (g.code == 42) {
            v.bulge = NumberOf(groups, vertex, g);
            CheckBulge(groups, vertex, g, v.bulge);
        } else if (g.code == 70) {
            flags = IntegerOf(groups, vertex, g);
        }
    }
    return v;
}

// Decodes the header's groups first, then takes the vertices from the group reader, where they
// follow as entities of their own.
std::optional<Shape> Polyline(const DecodeContext& context, const RawEntity& entity,
                              std::size_t sectionLine) {
    GroupReader& groups = context.groups;
    std::int64_t flags = 0;
    for (const Group& group : entity.groups) {
        if (group.code == 70) {
            flags = IntegerOf(groups, entity, group);
        }
    }
    // Flags 16 (polygon mesh) and 64 (polyface mesh) are surfaces, no plan curves.
    const bool mesh = (flags & (16 | 64)) != 0;
    // Handed over before any VERTEX is read, so Polyline3d finds the reader at the first one. A
    // mesh flag takes precedence over flag 8.
    if (!mesh && (flags & 8) != 0) {
        return Polyline3d(context, entity, sectionLine);
    }
    // Its elevation is the z of its own point (group 30).
    const std::optional<PlaneMap> map = mesh ? std::nullopt : PlaneMapOf(context, entity, 30);
    Shape shape;
    shape.loop.closed = (flags & 1) != 0;
    // Runs for a mesh and for a polyline without a plane map too: vertices left unread would reach
    // DecodeCurve on their own and fail there as outside a POLYLINE.
    ForEachUntilSeqend(groups, entity, sectionLine, "VERTEX", "POLYLINE", [&](RawEntity&& vertex) {
        // The limit counts the vertices kept, so spline frame points do not use it up.
        if (shape.loop.vertices.size() >= kMaxLoopVertices) {
            FailAt(groups, entity, vertex.line,
                   "more than " + std::to_string(kMaxLoopVertices) + " vertices");
        }
        std::int64_t vertexFlags = 0;
        const PlanVertex v = PolylineVertex(groups, vertex, vertexFlags);
        // Flag 16: a spline frame control point, not on the curve.
        if (map && (vertexFlags & 16) == 0) {
            shape.loop.vertices.push_back(Vertex(map->to, v.x, v.y, v.bulge));
        }
    });
    if (mesh) {
        context.Skip(entity, "a polygon or polyface mesh");
        return std::nullopt;
    }
    if (!map) {
        return std::nullopt;
    }
    return ProjectedLoop(context, entity, FinishLoop(context, entity, std::move(shape)), *map);
}

std::optional<Shape> Line(const DecodeContext& context, const RawEntity& entity) {
    // Start x, y, z and then end x, y, z: group 20 gives index (20 - 10) / 10 = 1, group 31 gives
    // 3 + (31 - 11) / 10 = 5.
    double p[6] = {0, 0, 0, 0, 0, 0};
    for (const Group& group : entity.groups) {
        if (group.code == 10 || group.code == 20 || group.code == 30) {
            p[(group.code - 10) / 10] = NumberOf(context.groups, entity, group);
        } else if (group.code == 11 || group.code == 21 || group.code == 31) {
            p[3 + (group.code - 11) / 10] = NumberOf(context.groups, entity, group);
        }
    }
    // A LINE is in world coordinates: flat where its ends share one z, at any elevation.
    const bool tilted = p[2] != p[5];
    if (tilted && !TakeTilted(context, entity, "a 3D line")) {
        return std::nullopt;
    }
    // Compared in plan only, after the tilt is settled: a line from (0, 0, 0) to (0, 0, 5) that is
    // taken for projection has no length left and is skipped here.
    if (p[0] == p[3] && p[1] == p[4]) {
        context.Skip(entity, "a line of zero length");
        return std::nullopt;
    }
    Shape shape;
    shape.kind = Shape::Kind::kSegment;
    shape.segment = {p[0], p[1], p[3], p[4], 0.0};
    shape.projected = tilted;
    return shape;
}

// An ARC's or CIRCLE's centre (in its OCS), radius and angles (degrees): 0 where one is missing,
// the end angle 360.
struct CircleGroups {
    PlaneMap map;
    double cx = 0.0;
    double cy = 0.0;
    double r = 0.0;
    double a0 = 0.0;
    double a1 = 360.0;
};

// The circle's groups, or none (with a note) where its extrusion leaves the plan's plane and it
// is not projected (PlaneMapOf).
std::optional<CircleGroups> PlaneCircleOf(const DecodeContext& context, const RawEntity& entity) {
    const GroupReader& groups = context.groups;
    const std::optional<PlaneMap> map = PlaneMapOf(context, entity, 30);
    if (!map) {
        return std::nullopt;
    }
    CircleGroups circle{*map};
    for (const Group& group : entity.groups) {
        if (group.code == 10) {
            circle.cx = NumberOf(groups, entity, group);
        } else if (group.code == 20) {
            circle.cy = NumberOf(groups, entity, group);
        } else if (group.code == 40) {
            circle.r = NumberOf(groups, entity, group);
        } else if (group.code == 50) {
            circle.a0 = NumberOf(groups, entity, group);
        } else if (group.code == 51) {
            circle.a1 = NumberOf(groups, entity, group);
        }
    }
    return circle;
}

// Makes one bulged segment that runs counterclockwise from the start angle to the end angle in the
// arc's own coordinates, or hands a tilted arc to ProjectedCircle.
std::optional<Shape> Arc(const DecodeContext& context, const RawEntity& entity) {
    const std::optional<CircleGroups> circle = PlaneCircleOf(context, entity);
    if (!circle) {
        return std::nullopt;
    }
    const auto& [map, cx, cy, r, a0, a1] = *circle;
    // Brings the sweep into 0 to 360 degrees, as an arc may cross the zero direction: from 350 to
    // 10, fmod gives -340 and the correction 20.
    double sweep = std::fmod(a1 - a0, 360.0);
    if (sweep < 0.0) {
        sweep += 360.0;
    }
    // A bulge is the tangent of a quarter of the sweep, and degrees * pi / 720 is that quarter in
    // radians: 90 degrees give tan(22.5°), about 0.414.
    const double bulge = maths::Elementary::Tan(sweep * kPi / 720.0);
    // A full turn has become 0 in the fmod, so an ARC with neither angle given (0 to 360) ends
    // here as well. Close to a full turn the bulge grows without bound, hence its limit. The
    // negated comparisons also turn away values that are not numbers.
    if (!(r > 0.0) || sweep == 0.0 || !(bulge <= kMaxBulge)) {
        context.Skip(entity, "an arc of no radius, or of no or full sweep");
        return std::nullopt;
    }
    const double s0 = a0 * kPi / 180.0;
    const double s1 = s0 + sweep * kPi / 180.0;
    // A tilted circle projects to an ellipse, which one bulge cannot describe, so centre, radius
    // and angles in radians are passed on instead.
    if (map.projected) {
        return ProjectedCircle("ARC", map, cx, cy, r, s0, sweep * kPi / 180.0);
    }
    const Transform& ocs = map.to;
    Shape shape;
    shape.kind = Shape::Kind::kSegment;
    // The start carries the bulge, and Vertex flips it under a mirror while the ends keep their
    // order. A unit arc about the origin from (1, 0) to (0, 1) with bulge 0.414 becomes (-1, 0) to
    // (0, 1) with -0.414.
    const PlanVertex start = Vertex(ocs, cx + r * maths::Elementary::Cos(s0),
                                    cy + r * maths::Elementary::Sin(s0), bulge);
    const PlanVertex end =
        Vertex(ocs, cx + r * maths::Elementary::Cos(s1), cy + r * maths::Elementary::Sin(s1), 0.0);
    shape.segment = {start.x, start.y, end.x, end.y, start.bulge};
    return shape;
}

std::optional<Shape> Circle(const DecodeContext& context, const RawEntity& entity) {
    const std::optional<CircleGroups> circle = PlaneCircleOf(context, entity);
    if (!circle) {
        return std::nullopt;
    }
    const auto& [map, cx, cy, r, a0, a1] = *circle;
    if (!(r > 0.0)) {
        context.Skip(entity, "a circle of no radius");
        return std::nullopt;
    }
    if (map.projected) {
        return ProjectedCircle("CIRCLE", map, cx, cy, r, 0.0, 2.0 * kPi);
    }
    const Transform& ocs = map.to;
    Shape shape;
    shape.loop.closed = true;
    // Two half circles, each of bulge tan(180° / 4) = 1, between opposite points: centre (0, 0)
    // and radius 2 give (2, 0) and (-2, 0).
    shape.loop.vertices = {Vertex(ocs, cx + r, cy, 1.0), Vertex(ocs, cx - r, cy, 1.0)};
    return shape;
}

}  // namespace

std::optional<Shape> FinishLoop(const DecodeContext& context, const RawEntity& entity,
                                Shape shape) {
    if (shape.loop.vertices.size() < 2) {
        context.Skip(entity, "fewer than two vertices");
        return std::nullopt;
    }
    if (!shape.loop.closed) {
        // A vertex's bulge shapes the edge to the next vertex, and the last one of an open loop
        // has none.
        shape.loop.vertices.back().bulge = 0.0;
    } else {
        // A closed polyline drawn back onto its first point: that vertex again adds an edge of
        // no length, which the plan format leaves out.
        std::vector<PlanVertex>& v = shape.loop.vertices;
        // Only exact repeats go, and two vertices always stay. Closed (0, 0), (5, 0), (5, 5), (0,
        // 0) loses its last point; the bulge of (5, 5) then shapes the closing edge, which has the
        // same ends as before.
        while (v.size() > 2 && v.back().x == v.front().x && v.back().y == v.front().y) {
            v.pop_back();
        }
    }
    return shape;
}

void DecodeContext::Note(MessageCode code, const std::string& text,
                         const std::string& place) const {
    if (note) {
        note({code, groups.Source(), place, text});
    }
}

void DecodeContext::Skip(const RawEntity& entity, const std::string& why) const {
    // Counted before the note is passed on, so a caller can compare the count around a decode
    // whatever becomes of the note; the member is mutable because decoders hold the context as
    // const.
    ++skipped;
    skips.Skip(entity, why);
}

std::optional<Transform> ExtrusionOf(const GroupReader& reader, const RawEntity& entity) {
    // The direction that holds where an entity gives no extrusion; groups 210, 220 and 230 replace
    // x, y and z one by one.
    double n[3] = {0.0, 0.0, 1.0};
    for (const Group& group : entity.groups) {
        if (group.code == 210 || group.code == 220 || group.code == 230) {
            n[(group.code - 210) / 10] = NumberOf(reader, entity, group);
        }
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A written unit vector is rounded in its last digits; 1e-9 keeps only those.
    if (length == 0.0 || std::fabs(n[0]) > 1e-9 * length || std::fabs(n[1]) > 1e-9 * length) {
        return std::nullopt;
    }
    Transform t;
    // With x and y negligible the sign of z decides alone: for (0, 0, -1) a point at x = 3 moves
    // to x = -3 and y stays.
    if (n[2] < 0.0) {
        t.a = -1.0;
    }
    return t;
}

// Chooses the decoder by exact type name; sectionLine goes only to the POLYLINE decoder, which
// alone reads beyond the entity's own groups.
std::optional<Shape> DecodeCurve(const DecodeContext& context, const RawEntity& entity,
                                 std::size_t sectionLine) {
    const std::string& type = entity.type;
    if (type == "LWPOLYLINE") {
        return LwPolyline(context, entity);
    }
    if (type == "POLYLINE") {
        return Polyline(context, entity, sectionLine);
    }
    if (type == "LINE") {
        return Line(context, entity);
    }
    if (type == "ARC") {
        return Arc(context, entity);
    }
    if (type == "CIRCLE") {
        return Circle(context, entity);
    }
    if (type == "WIPEOUT" || type == "IMAGE") {
        context.Skip(entity, type == "WIPEOUT" ? "a wipeout (a masking frame, not an outline)"
                                               : "an image (a raster picture, not an outline)");
        return std::nullopt;
    }
    if (type == "SOLID" || type == "3DFACE") {
        return Face(context, entity);
    }
    if (type == "MLINE") {
        return Mline(context, entity);
    }
    if (type == "ELLIPSE" || type == "SPLINE") {
        return DecodeSmoothCurve(context, entity);
    }
    if (type == "HATCH") {
        return DecodeHatch(context, entity);
    }
    if (type == "3DSOLID" || type == "MESH" || type == "BODY" || type == "REGION" ||
        type == "SURFACE" || type == "POLYFACE" || type == "TRACE") {
        context.Skip(entity, "not a plan curve");
    } else if (type == "VERTEX" || type == "SEQEND") {
        // Polyline consumes the vertices and the SEQEND that belong to it, so one arriving here
        // follows no POLYLINE and the drawing's structure is broken: a failure, not a skip.
        context.groups.Fail(entity.line, PrintableText(type) + " outside a POLYLINE");
    }
    return std::nullopt;
}

void FailAtShape(const GroupReader& reader, std::size_t line, const Shape& shape,
                 const std::string& why) {
    // Only an insert is named by its type, told from the shape's kind; the handle is added where
    // there is one, as in "entity #2F: " before the reason.
    const char* type = shape.kind == Shape::Kind::kInsert ? "INSERT" : "entity";
    reader.Fail(line, std::string(type) +
                          (shape.handle.empty() ? "" : " #" + PrintableText(shape.handle)) + ": " +
                          why);
}

}  // namespace tamo::tool::dxf
