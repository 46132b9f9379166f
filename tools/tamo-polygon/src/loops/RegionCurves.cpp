/*
 * Turns chain edges into curves that later steps can compare and measure: segments and arcs with
 * their ends in a fixed order, their circle and their box. AppendCurves drops edges too short to
 * matter and splits large arcs, building each curve through MakeCurve, which derives the circle
 * and box from the ends and bulge. SortCurves belongs after the last append, since it removes
 * repeats and numbers what is left. The remaining functions read a finished curve by a parameter
 * running from 0 at its first end to 1 at its second.
 */
#include "loops/RegionCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Needs the ends and bulge already set. The circle, start angle and sweep must be filled before
// the extremes are tested, because ParameterOf reads them.
void Fill(RegionCurve& c) {
    c.box = LoopBox{};
    c.box.minX = std::min(c.x0, c.x1);
    c.box.maxX = std::max(c.x0, c.x1);
    c.box.minY = std::min(c.y0, c.y1);
    c.box.maxY = std::max(c.y0, c.y1);
    if (!c.IsArc()) {
        c.cx = c.cy = c.r = c.startAngle = c.sweep = 0.0;
        return;
    }
    const EdgeCircle circle = CircleOf({c.x0, c.y0, c.bulge}, {c.x1, c.y1, 0.0});
    c.cx = circle.cx;
    c.cy = circle.cy;
    c.r = circle.r;
    c.startAngle = maths::Elementary::Atan2(c.y0 - c.cy, c.x0 - c.cx);
    c.sweep = 4.0 * maths::Elementary::Atan(c.bulge);
    // The circle's extreme points (east, north, west, south) that lie on the arc widen the box
    // of its ends.
    const std::array<std::array<double, 2>, 4> extremes = {
        {{c.cx + c.r, c.cy}, {c.cx, c.cy + c.r}, {c.cx - c.r, c.cy}, {c.cx, c.cy - c.r}}};
    for (const auto& e : extremes) {
        const double t = ParameterOf(c, e[0], e[1]);
        if (t > 0.0 && t < 1.0) {
            c.box.minX = std::min(c.box.minX, e[0]);
            c.box.maxX = std::max(c.box.maxX, e[0]);
            c.box.minY = std::min(c.box.minY, e[1]);
            c.box.maxY = std::max(c.box.maxY, e[1]);
        }
    }
}

}  // namespace

RegionCurve MakeCurve(double x0, double y0, double x1, double y1, double bulge,
                      std::size_t source) {
    RegionCurve c{};
    // An arc's radius is chord * (1 + b * b) / (4 * |b|), which grows without bound as the bulge b
    // nears zero, so a nearly straight edge becomes its chord.
    if (std::fabs(bulge) < kStraightBulge) {
        bulge = 0.0;
    }
    // Ends go in order of x, then y, so an edge drawn either way gives the same curve. Reversing
    // an arc flips its sense: (3,0) to (1,0) with bulge 0.5 becomes (1,0) to (3,0) with bulge
    // -0.5.
    if (std::tie(x1, y1) < std::tie(x0, y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        bulge = -bulge;
    }
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    c.bulge = bulge;
    c.source = source;
    Fill(c);
    return c;
}

void AppendCurves(const ChainEdge& edge, std::size_t source, double tolerance,
                  std::vector<RegionCurve>& out) {
    const double chord = maths::Elementary::Hypot(edge.x1 - edge.x0, edge.y1 - edge.y0);
    if (chord == 0.0 || (std::fabs(edge.bulge) <= 1.0 && chord <= tolerance)) {
        return;
    }
    if (std::fabs(edge.bulge) <= 1.0) {
        out.push_back(MakeCurve(edge.x0, edge.y0, edge.x1, edge.y1, edge.bulge, source));
        return;
    }
    // More than half a turn: two halves, each of bulge tan(sweep / 8), each dropped where its
    // own ends are within the tolerance (an arc of nearly a full turn over a short chord keeps
    // its halves).
    const RegionCurve whole = MakeCurve(edge.x0, edge.y0, edge.x1, edge.y1, edge.bulge, source);
    double mx = 0.0, my = 0.0;
    PointAt(whole, 0.5, mx, my);
    // Taken from `whole`, not `edge`, as MakeCurve may have swapped the ends and the sign. Bulge 2
    // sweeps about 4.43 radians, so each half gets tan(0.554), about 0.618.
    const double half = maths::Elementary::Tan(whole.sweep / 8.0);
    // The middle is equally far from both ends, so one test settles both halves.
    if (maths::Elementary::Hypot(mx - whole.x0, my - whole.y0) > tolerance) {
        out.push_back(MakeCurve(whole.x0, whole.y0, mx, my, half, source));
        out.push_back(MakeCurve(mx, my, whole.x1, whole.y1, half, source));
    }
}

void SortCurves(std::vector<RegionCurve>& curves) {
    const auto key = [](const RegionCurve& c) { return std::tie(c.x0, c.y0, c.x1, c.y1, c.bulge); };
    std::sort(curves.begin(), curves.end(), [&key](const RegionCurve& a, const RegionCurve& b) {
        return key(a) < key(b) || (key(a) == key(b) && a.source < b.source);
    });
    // Equal keys are adjacent after the sort, lowest source first, so that source survives. Only
    // exactly equal ends and bulges count as repeats.
    curves.erase(std::unique(curves.begin(), curves.end(),
                             [&key](const RegionCurve& a, const RegionCurve& b) {
                                 return key(a) == key(b);
                             }),
                 curves.end());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        curves[i].order = i;
    }
}

void PointAt(const RegionCurve& curve, double t, double& x, double& y) {
    if (t <= 0.0 || t >= 1.0) {
        // The ends exactly, as given.
        x = t <= 0.0 ? curve.x0 : curve.x1;
        y = t <= 0.0 ? curve.y0 : curve.y1;
        return;
    }
    if (!curve.IsArc()) {
        x = curve.x0 + t * (curve.x1 - curve.x0);
        y = curve.y0 + t * (curve.y1 - curve.y0);
        return;
    }
    const double a = curve.startAngle + t * curve.sweep;
    x = curve.cx + curve.r * maths::Elementary::Cos(a);
    y = curve.cy + curve.r * maths::Elementary::Sin(a);
}

// Not clamped: a result below 0 or above 1 lies beyond an end. A straight curve must have distinct
// ends, or the division is by zero.
double ParameterOf(const RegionCurve& curve, double x, double y) {
    if (!curve.IsArc()) {
        const double dx = curve.x1 - curve.x0;
        const double dy = curve.y1 - curve.y0;
        return ((x - curve.x0) * dx + (y - curve.y0) * dy) / (dx * dx + dy * dy);
    }
    // The angle turned from the start in the arc's sense, in [0, 2 pi); past the sweep it is
    // read as lying before the start where the start is the nearer end.
    const double sweep = std::fabs(curve.sweep);
    double turned = maths::Elementary::Atan2(y - curve.cy, x - curve.cx) - curve.startAngle;
    if (curve.sweep < 0.0) {
        turned = -turned;
    }
    turned = std::fmod(turned, 2.0 * kPi);
    if (turned < 0.0) {
        turned += 2.0 * kPi;
    }
    // With a sweep of pi/2 the limit is 5 pi/4: a turn of 7 pi/4 becomes -pi/4, giving -0.5, while
    // a turn of pi stays and gives 2.
    if (turned > sweep + 0.5 * (2.0 * kPi - sweep)) {
        turned -= 2.0 * kPi;
    }
    return turned / sweep;
}

NearestPoint Nearest(const RegionCurve& curve, double x, double y) {
    double t = ParameterOf(curve, x, y);
    NearestPoint n{};
    if (curve.IsArc() && t > 0.0 && t < 1.0) {
        const double d = maths::Elementary::Hypot(x - curve.cx, y - curve.cy);
        n.t = t;
        // At the centre every point of the arc is equally near and there is no direction to
        // project along.
        if (d == 0.0) {
            PointAt(curve, t, n.x, n.y);
        } else {
            n.x = curve.cx + (x - curve.cx) * curve.r / d;
            n.y = curve.cy + (y - curve.cy) * curve.r / d;
        }
    } else {
        n.t = std::clamp(t, 0.0, 1.0);
        PointAt(curve, n.t, n.x, n.y);
    }
    n.distance = maths::Elementary::Hypot(x - n.x, y - n.y);
    return n;
}

// A bulge is the tangent of a quarter of the sweep, so it doesn't scale with length: half of a
// bulge 1 arc has tan(pi/8), about 0.414. With t1 below t0 the sign flips, as for the piece run
// backwards.
double PieceBulge(const RegionCurve& curve, double t0, double t1) {
    return curve.IsArc() ? maths::Elementary::Tan((t1 - t0) * curve.sweep / 4.0) : 0.0;
}

}  // namespace tamo::tool
