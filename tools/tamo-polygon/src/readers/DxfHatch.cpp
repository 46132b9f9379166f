#include "readers/DxfHatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TamoMaths/Elementary.h"
#include "loops/LoopGeometry.h"
#include "readers/DxfReader.h"

namespace tamo::tool::dxf {

namespace {

// The groups of a hatch's boundary, walked in their order: a code is only known by where it
// stands (10 is the elevation point, a vertex, a centre, a control point or a seed point).
class PathGroups {
public:
    PathGroups(const GroupReader& groups, const RawEntity& entity, std::size_t next)
        : m_groups(groups), m_entity(entity), m_next(next) {}

    bool NextIs(int code) const {
        return m_next < m_entity.groups.size() && m_entity.groups[m_next].code == code;
    }

    const Group& Take(int code) {
        if (!NextIs(code)) {
            const bool end = m_next >= m_entity.groups.size();
            const std::size_t line = end ? m_entity.groups.back().line : Here().line;
            Fail(line, "expected group " + std::to_string(code) +
                           (end ? ", found the entity's end"
                                : ", found group " + std::to_string(Here().code)));
        }
        return m_entity.groups[m_next++];
    }

    double Number(int code) { return NumberOf(m_groups, m_entity, Take(code)); }
    std::int64_t Integer(int code) { return IntegerOf(m_groups, m_entity, Take(code)); }
    bool Flag(int code, bool absent) { return NextIs(code) ? Integer(code) != 0 : absent; }

    // A count, bounded as every loop's vertices are.
    std::size_t Count(int code, const char* what) {
        const Group& group = Take(code);
        const std::int64_t count = IntegerOf(m_groups, m_entity, group);
        if (count < 0 || static_cast<std::uint64_t>(count) > kMaxLoopVertices) {
            Fail(group.line, std::string(what) + " " + std::to_string(count) + " beyond " +
                                 std::to_string(kMaxLoopVertices));
        }
        return static_cast<std::size_t>(count);
    }

    double Bulge() {
        const Group& group = Take(42);
        const double bulge = NumberOf(m_groups, m_entity, group);
        if (std::fabs(bulge) > kMaxBulge) {
            Fail(group.line, "bulge " + Trimmed(group.value) + " beyond ±1e3");
        }
        return bulge;
    }

    // The code of the group after the next one, or -1.
    int CodeAfterNext() const {
        return m_next + 1 < m_entity.groups.size() ? m_entity.groups[m_next + 1].code : -1;
    }
    const Group& Here() const { return m_entity.groups[m_next]; }
    // The line of the group taken last.
    std::size_t LastLine() const { return m_entity.groups[m_next - 1].line; }
    void StartPath(std::size_t index) { m_path = index; }

    [[noreturn]] void Fail(std::size_t line, const std::string& why) const {
        FailAt(m_groups, m_entity, line,
               (m_path ? "boundary path " + std::to_string(*m_path + 1) + ": " : "") + why);
    }

private:
    const GroupReader& m_groups;
    const RawEntity& m_entity;
    std::size_t m_next;
    std::optional<std::size_t> m_path;  // the path being read, for messages
};

// A point in the hatch's plane: its OCS applied.
void Place(const Transform& ocs, double x, double y, double& ox, double& oy) {
    ocs.Apply(x, y, ox, oy);
}

HatchEdge Straight(const Transform& ocs, double x0, double y0, double x1, double y1, double bulge) {
    HatchEdge edge;
    Place(ocs, x0, y0, edge.x0, edge.y0);
    Place(ocs, x1, y1, edge.x1, edge.y1);
    edge.bulge = ocs.Mirrors() ? -bulge : bulge;
    return edge;
}

// A polyline path closes back to its first vertex whatever its flag (73) says: a hatch's area is
// closed, and its fill runs from the last vertex to the first. A last vertex that repeats the
// first makes an edge of no length, which the placing leaves out.
void PolylinePath(PathGroups& in, const Transform& ocs, HatchPath& path) {
    // Group 72 (has bulges) says whether 42 follows each vertex; a 42 is taken where it stands.
    while (in.NextIs(72) || in.NextIs(73)) {
        in.Integer(in.NextIs(72) ? 72 : 73);
    }
    const std::size_t count = in.Count(93, "vertex count");
    std::vector<PlanVertex> points;
    for (std::size_t i = 0; i < count; ++i) {
        PlanVertex p;
        p.x = in.Number(10);
        p.y = in.Number(20);
        p.bulge = in.NextIs(42) ? in.Bulge() : 0.0;
        points.push_back(p);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const PlanVertex& p = points[i];
        const PlanVertex& q = points[(i + 1) % count];
        path.edges.push_back(Straight(ocs, p.x, p.y, q.x, q.y, p.bulge));
    }
}

// The sweep from `start` to `end` (degrees) anticlockwise, in (0, 360]; 0 where they are equal.
double SweepDegrees(double start, double end) {
    if (start == end) {
        return 0.0;
    }
    double sweep = std::fmod(end - start, 360.0);
    if (sweep <= 0.0) {
        sweep += 360.0;
    }
    return sweep;
}

// A circular arc edge. A clockwise one (group 73 = 0) has its angles written measured clockwise
// (360 minus the anticlockwise angle), so it runs from -start to -end; a full turn is split in
// halves, as a bulge cannot make one.
void ArcEdge(PathGroups& in, const Transform& ocs, HatchPath& path) {
    const double cx = in.Number(10);
    const double cy = in.Number(20);
    const double r = in.Number(40);
    const double start = in.Number(50);
    const double end = in.Number(51);
    const double turn = in.Flag(73, true) ? 1.0 : -1.0;
    const double sweep = SweepDegrees(start, end);
    if (!(r > 0.0)) {
        path.unusable = "an arc edge of no radius";
        return;
    }
    if (sweep == 0.0) {
        return;  // no length: adds nothing to the path
    }
    const int pieces = sweep >= 360.0 ? 2 : 1;
    const double step = sweep / pieces;
    const double bulge = turn * maths::Elementary::Tan(step * kPi / 720.0);
    for (int k = 0; k < pieces; ++k) {
        const double a0 = (start + k * step) * kPi / 180.0;
        const double a1 = (start + (k + 1) * step) * kPi / 180.0;
        path.edges.push_back(Straight(ocs, cx + r * maths::Elementary::Cos(a0),
                                      cy + turn * r * maths::Elementary::Sin(a0),
                                      cx + r * maths::Elementary::Cos(a1),
                                      cy + turn * r * maths::Elementary::Sin(a1), bulge));
    }
}

// An elliptic arc edge: its angles (50, 51) are angles from the major axis, as the format says
// and ezdxf reads them, not the curve's parameters; a clockwise one is the anticlockwise arc of
// the same angles in the frame mirrored about the major axis (the minor axis negated).
void EllipseEdge(PathGroups& in, const Transform& ocs, HatchPath& path) {
    const double cx = in.Number(10);
    const double cy = in.Number(20);
    const double mx = in.Number(11);
    const double my = in.Number(21);
    const double ratio = in.Number(40);
    const double start = in.Number(50);
    const double end = in.Number(51);
    const double turn = in.Flag(73, true) ? 1.0 : -1.0;
    if (!(ratio > 0.0) || (mx == 0.0 && my == 0.0)) {
        path.unusable = "an elliptic edge of no axis";
        return;
    }
    const double sweep = SweepDegrees(start, end);
    if (sweep == 0.0) {
        return;
    }
    const auto parameter = [ratio](double degrees) {
        const double a = degrees * kPi / 180.0;
        return maths::Elementary::Atan2(maths::Elementary::Sin(a) / ratio,
                                        maths::Elementary::Cos(a));
    };
    EllipticArc arc;
    arc.cx = cx;
    arc.cy = cy;
    arc.ux = mx;
    arc.uy = my;
    arc.vx = -turn * ratio * my;
    arc.vy = turn * ratio * mx;
    arc.start = parameter(start);
    double span = parameter(end) - arc.start;
    if (sweep >= 360.0) {
        span = 2.0 * kPi;
    } else if (span <= 0.0) {
        span += 2.0 * kPi;
    }
    arc.end = arc.start + span;
    HatchEdge edge;
    edge.curve = Mapped(arc, ocs.a, ocs.b, ocs.c, ocs.d, ocs.tx, ocs.ty);
    path.edges.push_back(std::move(edge));
}

// A spline edge's fit data (after its control points): a group 97 here is the fit point count
// unless it is the path's count of source entities, which follows the last edge. It is the fit
// count where the edge is not the path's last, where fit points follow it, or where it is 0
// and tangents or another 97 follow it.
void SkipFitData(PathGroups& in, bool lastEdge) {
    if (in.NextIs(97)) {
        const int after = in.CodeAfterNext();
        const bool fitCount =
            !lastEdge || after == 11 ||
            (Trimmed(in.Here().value) == "0" && (after == 97 || after == 12 || after == 13));
        if (fitCount) {
            const std::size_t fit = in.Count(97, "fit point count");
            for (std::size_t i = 0; i < fit; ++i) {
                in.Number(11);
                in.Number(21);
            }
        }
    }
    for (const int code : {12, 13}) {
        if (in.NextIs(code)) {
            in.Number(code);
            in.Number(code + 10);
        }
    }
}

// A spline edge: degree (94), rational and periodic flags (73, 74; the curve is the one its
// knots, control points and weights make either way, as ezdxf reads it), knots (40), control
// points (10, 20, with 42 where rational), then fit data, which a spline with control points
// does not need.
void SplineEdge(PathGroups& in, const Transform& ocs, HatchPath& path, bool lastEdge) {
    PlaneSpline spline;
    const std::int64_t degree = in.Integer(94);
    in.Flag(73, false);
    in.Flag(74, false);
    const std::size_t knots = in.Count(95, "knot count");
    const std::size_t controls = in.Count(96, "control point count");
    for (std::size_t i = 0; i < knots; ++i) {
        spline.knots.push_back(in.Number(40));
    }
    for (std::size_t i = 0; i < controls; ++i) {
        spline.x.push_back(in.Number(10));
        spline.y.push_back(in.Number(20));
        if (in.NextIs(42)) {
            spline.weights.push_back(in.Number(42));
        }
    }
    SkipFitData(in, lastEdge);
    if (controls == 0) {
        path.unusable = "a spline edge given by fit points only";
    } else if (degree < 1 || degree > kMaxSplineDegree ||
               static_cast<std::uint64_t>(degree) >= controls ||
               knots != controls + static_cast<std::size_t>(degree) + 1) {
        path.unusable = "a spline edge whose degree, knots and control points do not agree";
    } else if (!spline.weights.empty() && spline.weights.size() != controls) {
        path.unusable = "a spline edge with weights for some of its control points only";
    } else {
        spline.degree = static_cast<int>(degree);
        HatchEdge edge;
        edge.curve = Mapped(spline, ocs.a, ocs.b, ocs.c, ocs.d, ocs.tx, ocs.ty);
        path.edges.push_back(std::move(edge));
    }
}

// A flat switch over the four edge types.
void EdgePath(PathGroups& in, const Transform& ocs, HatchPath& path) {
    const std::size_t count = in.Count(93, "edge count");
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t type = in.Integer(72);
        switch (type) {
            case 1: {
                const double x0 = in.Number(10);
                const double y0 = in.Number(20);
                const double x1 = in.Number(11);
                const double y1 = in.Number(21);
                path.edges.push_back(Straight(ocs, x0, y0, x1, y1, 0.0));
                break;
            }
            case 2:
                ArcEdge(in, ocs, path);
                break;
            case 3:
                EllipseEdge(in, ocs, path);
                break;
            case 4:
                SplineEdge(in, ocs, path, i + 1 == count);
                break;
            default:
                in.Fail(in.LastLine(), "edge type " + std::to_string(type) + " is none of 1 to 4");
        }
    }
}

// One path: its flags (92), its polyline or edges, the handles of its source entities (97, 330).
HatchPath Path(PathGroups& in, const Transform& ocs) {
    HatchPath path;
    path.flags = in.Integer(92);
    if ((path.flags & 2) != 0) {
        PolylinePath(in, ocs, path);
    } else {
        EdgePath(in, ocs, path);
    }
    if (in.NextIs(97)) {
        const std::size_t count = in.Count(97, "source entity count");
        for (std::size_t i = 0; i < count; ++i) {
            path.sources.push_back(Trimmed(in.Take(330).value));
        }
    }
    return path;
}

// Where the boundary begins: the path count (91) of the hatch's own subclass (after 100
// AcDbHatch where the drawing marks it), none where the hatch has none.
std::optional<std::size_t> PathCountAt(const RawEntity& entity) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < entity.groups.size(); ++i) {
        if (entity.groups[i].code == 100 && Trimmed(entity.groups[i].value) == "AcDbHatch") {
            from = i + 1;
            break;
        }
    }
    for (std::size_t i = from; i < entity.groups.size(); ++i) {
        if (entity.groups[i].code == 91) {
            return i;
        }
    }
    return std::nullopt;
}

double Distance(double x0, double y0, double x1, double y1) {
    return maths::Elementary::Hypot(x1 - x0, y1 - y0);
}

// An edge placed: its vertices in millimetres, the last one its end.
std::optional<std::vector<PlanVertex>> PlacedEdge(const HatchEdge& edge, const HatchPlacing& how) {
    const Transform& t = how.toMm;
    std::vector<PlanVertex> chain;
    if (edge.curve) {
        auto fitted =
            FitCurve(Mapped(*edge.curve, t.a, t.b, t.c, t.d, t.tx, t.ty), how.curveTolerance);
        if (!fitted) {
            return std::nullopt;
        }
        chain = std::move(*fitted);
    } else {
        PlanVertex start, end;
        t.Apply(edge.x0, edge.y0, start.x, start.y);
        t.Apply(edge.x1, edge.y1, end.x, end.y);
        start.bulge = t.Mirrors() ? -edge.bulge : edge.bulge;
        chain = {start, end};
    }
    for (const PlanVertex& v : chain) {
        how.check(v.x, v.y);
    }
    return chain;
}

// The path's loop, or why it makes none.
std::optional<PlanLoop> PlacedPath(const HatchPath& path, const HatchPlacing& how,
                                   std::string& why) {
    PlanLoop loop;
    double gap = 0.0;
    PlanVertex first, last;
    bool any = false;
    for (const HatchEdge& edge : path.edges) {
        const auto chain = PlacedEdge(edge, how);
        if (!chain) {
            why = "a curve edge that cannot be fitted with arcs";
            return std::nullopt;
        }
        if (chain->size() < 2 || (chain->size() == 2 && chain->front().x == chain->back().x &&
                                  chain->front().y == chain->back().y)) {
            continue;  // an edge of no length
        }
        if (any) {
            gap = std::max(gap, Distance(last.x, last.y, chain->front().x, chain->front().y));
        } else {
            first = chain->front();
        }
        if (loop.vertices.size() + chain->size() > kMaxLoopVertices) {
            why = "more than " + std::to_string(kMaxLoopVertices) + " vertices";
            return std::nullopt;
        }
        loop.vertices.insert(loop.vertices.end(), chain->begin(), chain->end() - 1);
        last = chain->back();
        any = true;
    }
    if (any) {
        gap = std::max(gap, Distance(last.x, last.y, first.x, first.y));
    }
    if (gap > how.joinTolerance) {
        why = "its edges' ends lie up to " + std::to_string(gap) +
              " mm apart, beyond the join tolerance: it does not close";
        return std::nullopt;
    }
    if (loop.vertices.size() < 2 || SignedArea(loop) == 0.0) {
        why = "a path of no area";
        return std::nullopt;
    }
    return loop;
}

}  // namespace

std::optional<Shape> DecodeHatch(const DecodeContext& context, const RawEntity& entity) {
    const auto ocs = ExtrusionOf(context.groups, entity);
    if (!ocs) {
        context.Skip(entity, "extrusion out of the plan's plane");
        return std::nullopt;
    }
    const std::optional<std::size_t> at = PathCountAt(entity);
    if (!at) {
        context.Skip(entity, "a hatch without boundary paths");
        return std::nullopt;
    }
    PathGroups in(context.groups, entity, *at);
    const std::size_t count = in.Count(91, "boundary path count");
    Shape shape;
    shape.kind = Shape::Kind::kHatch;
    for (std::size_t i = 0; i < count; ++i) {
        in.StartPath(i);
        shape.hatch.paths.push_back(Path(in, *ocs));
    }
    // What follows (style, pattern, seed points) says how the area is filled, not where it is.
    if (shape.hatch.paths.empty()) {
        context.Skip(entity, "a hatch without boundary paths");
        return std::nullopt;
    }
    return shape;
}

std::vector<PlacedHatchPath> PlaceHatchPaths(const Hatch& hatch, const HatchPlacing& how) {
    std::vector<PlacedHatchPath> placed;
    for (std::size_t i = 0; i < hatch.paths.size(); ++i) {
        const HatchPath& path = hatch.paths[i];
        std::string why = path.unusable;
        std::optional<PlanLoop> loop;
        if (why.empty()) {
            loop = PlacedPath(path, how, why);
        }
        if (!loop) {
            how.skip(i, why);
            continue;
        }
        placed.push_back({i, std::move(*loop)});
    }
    return placed;
}

std::string WithSuffix(const std::string& name, const std::string& suffix) {
    if (name.size() + suffix.size() <= kMaxDxfNameBytes) {
        return name + suffix;
    }
    std::size_t keep = kMaxDxfNameBytes - std::min(kMaxDxfNameBytes, suffix.size() + 3);
    // Back to a character's first byte, so that no UTF-8 sequence is cut short.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return name.substr(0, keep) + "..." + suffix;
}

}  // namespace tamo::tool::dxf
