#include <algorithm>
#include <array>
#include <cmath>

#include "TamoMaths/Elementary.h"
#include "loops/RegionIntersections.h"

// Where two curves of a region arrangement meet: the pairwise geometry of lines and arcs, every
// decision taken against the snapping tolerance (loops/Regions.h says why that is safe).
namespace tamo::tool {

namespace {

struct Candidate {
    double x, y;
};

bool NearEnd(const RegionCurve& c, double x, double y, double tolerance) {
    return maths::Elementary::Hypot(x - c.x0, y - c.y0) <= tolerance ||
           maths::Elementary::Hypot(x - c.x1, y - c.y1) <= tolerance;
}

// The parameter of a point found on the curve's line or circle, if it lies on the curve: within
// its extent, or beyond an end by no more than the tolerance (then at that end).
bool OnCurve(const RegionCurve& c, double x, double y, double tolerance, double& t) {
    t = ParameterOf(c, x, y);
    if (t >= 0.0 && t <= 1.0) {
        return true;
    }
    const bool before = t < 0.0;
    t = before ? 0.0 : 1.0;
    return maths::Elementary::Hypot(x - (before ? c.x0 : c.x1), y - (before ? c.y0 : c.y1)) <=
           tolerance;
}

// One meeting: a point on each curve. Returns whether it split either.
bool Emit(const RegionCurve& a, const Candidate& pa, const RegionCurve& b, const Candidate& pb,
          double tolerance, std::vector<MeetPoint>& out) {
    double ta = 0.0, tb = 0.0;
    if (!OnCurve(a, pa.x, pa.y, tolerance, ta) || !OnCurve(b, pb.x, pb.y, tolerance, tb)) {
        return false;
    }
    bool split = false;
    if (!NearEnd(a, pa.x, pa.y, tolerance)) {
        out.push_back({false, ta, pa.x, pa.y});
        split = true;
    }
    if (!NearEnd(b, pb.x, pb.y, tolerance)) {
        out.push_back({true, tb, pb.x, pb.y});
        split = true;
    }
    return split;
}

// The ends of `a` within the tolerance of `b` split `b`.
std::size_t EndsOn(const RegionCurve& a, const RegionCurve& b, bool bIsSecond, double tolerance,
                   std::vector<MeetPoint>& out) {
    std::size_t count = 0;
    const std::array<Candidate, 2> ends = {{{a.x0, a.y0}, {a.x1, a.y1}}};
    for (const Candidate& e : ends) {
        const NearestPoint n = Nearest(b, e.x, e.y);
        if (n.distance <= tolerance && !NearEnd(b, n.x, n.y, tolerance)) {
            out.push_back({bIsSecond, n.t, n.x, n.y});
            ++count;
        }
    }
    return count;
}

// Two lines cross where each has the other's ends strictly on either side (exact turn signs);
// lines on one line, or touching by an end, meet by EndsOn only.
std::size_t LineLine(const RegionCurve& a, const RegionCurve& b, double tolerance,
                     std::vector<MeetPoint>& out) {
    const int s0 = TurnSign(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0);
    const int s1 = TurnSign(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    const int s2 = TurnSign(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0);
    const int s3 = TurnSign(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    if (s0 * s1 >= 0 || s2 * s3 >= 0) {
        return 0;
    }
    const double dax = a.x1 - a.x0, day = a.y1 - a.y0;
    const double dbx = b.x1 - b.x0, dby = b.y1 - b.y0;
    const double denom = dax * dby - day * dbx;
    const double t = ((b.x0 - a.x0) * dby - (b.y0 - a.y0) * dbx) / denom;
    const Candidate p{a.x0 + t * dax, a.y0 + t * day};
    return Emit(a, p, b, p, tolerance, out) ? 1 : 0;
}

// A line and an arc: the line's crossings with the circle, or one touching point where the two
// crossings lie within the tolerance of each other or the line passes within it of the circle.
std::size_t LineArc(const RegionCurve& line, const RegionCurve& arc, bool arcIsSecond,
                    double tolerance, std::vector<MeetPoint>& out) {
    const double dx = line.x1 - line.x0, dy = line.y1 - line.y0;
    const double length = maths::Elementary::Hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    const double s = (arc.cx - line.x0) * ux + (arc.cy - line.y0) * uy;
    const Candidate foot{line.x0 + s * ux, line.y0 + s * uy};
    const double delta = maths::Elementary::Hypot(arc.cx - foot.x, arc.cy - foot.y);
    const double h2 = (arc.r - delta) * (arc.r + delta);
    std::vector<MeetPoint> found;
    std::size_t count = 0;
    const auto emit = [&](const Candidate& onLine, const Candidate& onArc) {
        count += arcIsSecond ? Emit(line, onLine, arc, onArc, tolerance, found)
                             : Emit(arc, onArc, line, onLine, tolerance, found);
    };
    if (h2 > 0.25 * tolerance * tolerance) {
        const double h = std::sqrt(h2);
        for (double side : {-1.0, 1.0}) {
            const Candidate p{foot.x + side * h * ux, foot.y + side * h * uy};
            emit(p, p);
        }
    } else if (delta - arc.r <= tolerance && delta > 0.0) {
        emit(foot, {arc.cx + (foot.x - arc.cx) * arc.r / delta,
                    arc.cy + (foot.y - arc.cy) * arc.r / delta});
    }
    out.insert(out.end(), found.begin(), found.end());
    return count;
}

// Two arcs: their circles' crossings, or one touching point where the crossings lie within the
// tolerance of each other or the circles pass within it of each other (outside or inside).
// Arcs of one circle (within the tolerance of each other all round) meet by EndsOn only.
std::size_t ArcArc(const RegionCurve& a, const RegionCurve& b, double tolerance,
                   std::vector<MeetPoint>& out) {
    const double ex = b.cx - a.cx, ey = b.cy - a.cy;
    const double d = maths::Elementary::Hypot(ex, ey);
    // Circles within the tolerance of each other all round (d + |ra - rb| bounds their distance)
    // are one circle: their arcs meet by EndsOn, and their pieces between the same nodes merge.
    if (d + std::fabs(a.r - b.r) <= tolerance) {
        return 0;
    }
    if (d == 0.0) {
        return 0;
    }
    const double ux = ex / d, uy = ey / d;
    // The foot of the crossings' chord on the line of centres, measured from the smaller circle's
    // centre: from the larger one, a nearly straight arc's radius (up to billions) would make h2
    // a difference of two of its squares, and their rounding would swamp a small circle's chord.
    const bool aSmaller = a.r <= b.r;
    const double smallerRadius = aSmaller ? a.r : b.r;
    const double largerRadius = aSmaller ? b.r : a.r;
    const double along =
        (smallerRadius * smallerRadius + (d - largerRadius) * (d + largerRadius)) / (2.0 * d);
    const double h2 = (smallerRadius - along) * (smallerRadius + along);
    const Candidate base = aSmaller ? Candidate{a.cx + along * ux, a.cy + along * uy}
                                    : Candidate{b.cx - along * ux, b.cy - along * uy};
    std::size_t count = 0;
    if (h2 > 0.25 * tolerance * tolerance) {
        const double h = std::sqrt(h2);
        for (double side : {-1.0, 1.0}) {
            const Candidate p{base.x - side * h * uy, base.y + side * h * ux};
            count += Emit(a, p, b, p, tolerance, out) ? 1 : 0;
        }
        return count;
    }
    // The nearest points of the circles along the line of centres.
    const double outside = std::fabs(d - a.r - b.r);
    const double inside = std::fabs(d - std::fabs(a.r - b.r));
    if (std::min(outside, inside) > tolerance) {
        return 0;
    }
    // Along (ux, uy) from each centre: facing each other, or both on the far side from the
    // larger circle's centre.
    const bool aLarger = a.r >= b.r;
    const double sa = outside <= inside ? a.r : (aLarger ? a.r : -a.r);
    const double sb = outside <= inside ? -b.r : (aLarger ? b.r : -b.r);
    return Emit(a, {a.cx + sa * ux, a.cy + sa * uy}, b, {b.cx + sb * ux, b.cy + sb * uy}, tolerance,
                out)
               ? 1
               : 0;
}

}  // namespace

std::size_t Meet(const RegionCurve& a, const RegionCurve& b, double tolerance,
                 std::vector<MeetPoint>& out) {
    std::size_t count = EndsOn(a, b, true, tolerance, out) + EndsOn(b, a, false, tolerance, out);
    if (!a.IsArc() && !b.IsArc()) {
        count += LineLine(a, b, tolerance, out);
    } else if (!a.IsArc()) {
        count += LineArc(a, b, true, tolerance, out);
    } else if (!b.IsArc()) {
        count += LineArc(b, a, false, tolerance, out);
    } else {
        count += ArcArc(a, b, tolerance, out);
    }
    return count;
}

}  // namespace tamo::tool
