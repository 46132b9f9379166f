#include "readers/DxfCurves.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "loops/CurveFitting.h"

namespace tamo::tool::dxf {

namespace {

// The parameter range an ELLIPSE runs over (groups 41 and 42, radians): anticlockwise about
// its extrusion from the start to the end, a full turn where they are 0 and 2 pi or one turn
// apart.
void EllipseRange(double start, double end, EllipticArc& e) {
    constexpr double kTurn = 2.0 * kPi;
    double sweep = std::fmod(end - start, kTurn);
    if (sweep < 0.0) {
        sweep += kTurn;
    }
    // A written 2 pi is rounded: a sweep within 1e-9 of none or a turn is a full ellipse.
    if (sweep <= 1e-9 || sweep >= kTurn - 1e-9) {
        sweep = kTurn;
    }
    e.start = start;
    e.end = start + sweep;
}

std::optional<Shape> Ellipse(const DecodeContext& context, const RawEntity& entity) {
    const GroupReader& groups = context.groups;
    if (!ExtrusionOf(groups, entity)) {
        context.Skip(entity, "extrusion out of the plan's plane");
        return std::nullopt;
    }
    double axis[3] = {0.0, 0.0, 0.0};
    double normalZ = 1.0;
    double ratio = 0.0, start = 0.0, end = 2.0 * kPi;
    EllipticArc e;
    for (const Group& group : entity.groups) {
        switch (group.code) {
            case 10:
                e.cx = NumberOf(groups, entity, group);
                break;
            case 20:
                e.cy = NumberOf(groups, entity, group);
                break;
            case 11:
                axis[0] = NumberOf(groups, entity, group);
                break;
            case 21:
                axis[1] = NumberOf(groups, entity, group);
                break;
            case 31:
                axis[2] = NumberOf(groups, entity, group);
                break;
            case 40:
                ratio = NumberOf(groups, entity, group);
                break;
            case 41:
                start = NumberOf(groups, entity, group);
                break;
            case 42:
                end = NumberOf(groups, entity, group);
                break;
            case 230:
                normalZ = NumberOf(groups, entity, group);
                break;
            default:
                break;
        }
    }
    if (axis[2] != 0.0) {
        context.Skip(entity, "an ellipse tilted out of the plan's plane");
        return std::nullopt;
    }
    if (!(ratio > 0.0) || (axis[0] == 0.0 && axis[1] == 0.0)) {
        context.Skip(entity, "an ellipse of no size");
        return std::nullopt;
    }
    // Centre and major axis are in world coordinates; the minor axis is the extrusion cross the
    // major one, times the ratio: turned a quarter anticlockwise for (0, 0, 1), clockwise for
    // (0, 0, -1), so that such an ellipse runs clockwise seen from above.
    const double turn = normalZ < 0.0 ? -1.0 : 1.0;
    e.ux = axis[0];
    e.uy = axis[1];
    e.vx = -turn * ratio * axis[1];
    e.vy = turn * ratio * axis[0];
    EllipseRange(start, end, e);
    Shape shape;
    shape.kind = Shape::Kind::kCurve;
    shape.curve = e;
    shape.curveType = "ELLIPSE";
    return shape;
}

// A periodic spline written as AutoCAD describes it, one knot more than control points: the
// first `degree` points repeated at the end and the knots continued by their own spacing, so
// that the curve over [knots[degree], knots[count]] is the one period drawn.
void Unwrap(PlaneSpline& s) {
    const std::size_t n = s.x.size();
    const auto p = static_cast<std::size_t>(s.degree);
    const double period = s.knots[n] - s.knots[0];
    std::vector<double> knots;
    for (std::size_t j = 0; j < n + 2 * p + 1; ++j) {
        // knots[j - p], continued periodically on both sides.
        const auto i = static_cast<std::int64_t>(j) - static_cast<std::int64_t>(p);
        const std::int64_t wraps = i < 0 ? -1 : (i > static_cast<std::int64_t>(n) ? 1 : 0);
        const auto at = static_cast<std::size_t>(i - wraps * static_cast<std::int64_t>(n));
        knots.push_back(s.knots[at] + static_cast<double>(wraps) * period);
    }
    s.knots = std::move(knots);
    for (std::size_t j = 0; j < p; ++j) {
        s.x.push_back(s.x[j % n]);
        s.y.push_back(s.y[j % n]);
        if (!s.weights.empty()) {
            s.weights.push_back(s.weights[j % n]);
        }
    }
}

// Appends a value of a repeated group, refusing more than kMaxLoopVertices of them.
void Append(const GroupReader& groups, const RawEntity& entity, const Group& group,
            std::vector<double>& values, const char* what) {
    if (values.size() >= kMaxLoopVertices) {
        FailAt(groups, entity, group.line,
               std::string("more than ") + std::to_string(kMaxLoopVertices) + " " + what);
    }
    values.push_back(NumberOf(groups, entity, group));
}

std::optional<Shape> Spline(const DecodeContext& context, const RawEntity& entity) {
    const GroupReader& groups = context.groups;
    std::int64_t flags = 0;
    PlaneSpline s;
    std::vector<double> z;
    std::size_t fitPoints = 0;
    std::int64_t degree = 3;
    for (const Group& group : entity.groups) {
        switch (group.code) {
            case 70:
                flags = IntegerOf(groups, entity, group);
                break;
            case 71:
                degree = IntegerOf(groups, entity, group);
                break;
            case 40:
                Append(groups, entity, group, s.knots, "knots");
                break;
            case 41:
                Append(groups, entity, group, s.weights, "weights");
                break;
            case 10:
                Append(groups, entity, group, s.x, "control points");
                break;
            case 20:
                Append(groups, entity, group, s.y, "control points");
                break;
            case 30:
                Append(groups, entity, group, z, "control points");
                break;
            case 11:
                ++fitPoints;
                break;
            default:
                break;
        }
    }
    if (s.x.empty()) {
        context.Skip(entity, fitPoints > 0 ? "a spline given by fit points only"
                                           : "a spline without control points");
        return std::nullopt;
    }
    // Control points are in world coordinates: one elevation is a plane parallel to the plan's,
    // whatever the spline's own normal (groups 210-230) says.
    for (const double height : z) {
        if (height != z.front()) {
            context.Skip(entity, "a spline out of one plane parallel to the plan's");
            return std::nullopt;
        }
    }
    if (degree < 1 || degree > kMaxSplineDegree) {
        context.Skip(entity, "a spline of degree " + std::to_string(degree) + " (1 to " +
                                 std::to_string(kMaxSplineDegree) + " taken)");
        return std::nullopt;
    }
    s.degree = static_cast<int>(degree);
    // Weights are written for rational splines (flag 4) only; all 1 is a plain B-spline.
    if ((flags & 4) == 0) {
        s.weights.clear();
    }
    if ((flags & 2) != 0 && s.x.size() == s.y.size() &&
        s.x.size() > static_cast<std::size_t>(s.degree) && s.knots.size() == s.x.size() + 1 &&
        (s.weights.empty() || s.weights.size() == s.x.size())) {
        Unwrap(s);
    }
    Shape shape;
    shape.kind = Shape::Kind::kCurve;
    shape.curve = std::move(s);
    shape.curveType = "SPLINE";
    if (!HasShape(shape.curve)) {
        context.Skip(entity,
                     "a spline whose knots, weights or points do not make a curve "
                     "(count, order, weights > 0, length)");
        return std::nullopt;
    }
    return shape;
}

}  // namespace

std::optional<Shape> DecodeSmoothCurve(const DecodeContext& context, const RawEntity& entity) {
    if (entity.type == "ELLIPSE") {
        return Ellipse(context, entity);
    }
    if (entity.type == "SPLINE") {
        return Spline(context, entity);
    }
    return std::nullopt;
}

std::size_t CurveSize(const Shape& shape) {
    if (const auto* s = std::get_if<PlaneSpline>(&shape.curve)) {
        return s->x.size() + s->knots.size();
    }
    return 1;
}

}  // namespace tamo::tool::dxf
