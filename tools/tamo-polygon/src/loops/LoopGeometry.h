#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "TamoMaths/Elementary.h"
#include "model/PlanPolygon.h"

// The geometry that loop building asks of a loop with circular edges: its signed area and
// length, whether it holds a point or passes within a distance of it, a box around it. Lengths are
// the loop's own (the tool's are millimetres); bulges are the plan's, tan(sweep / 4), positive
// where the edge turns anticlockwise.
namespace tamo::tool {

// Signed area of a closed loop with its circular segments (anticlockwise positive), about its
// first vertex so that far-away loops keep their digits; 0 for an open loop or one of fewer than
// two vertices.
double SignedArea(const PlanLoop& loop);

// What a containment test makes of an edge with a bulge.
enum class ArcEdges {
    kFollowed,  // the arc bounds the loop
    kAsChords,  // the arc counts as its chord: as near as a coarse answer needs
};

// Whether (x, y) is inside the closed loop of `count` vertices, `vertexAt(i)` giving vertex i
// as a PlanVertex: the crossing parity of a ray to the east against the chords, each crossing
// taken from the edge's first vertex, and with ArcEdges::kFollowed flipped once for each
// circular segment (the part of the arc's disc on the arc's side of the chord) holding the
// point. A point on the boundary may count either way; one on an arc's chord, which is no
// boundary, is answered as a point beside it. In the header so that a caller holding
// its vertices in another layout pays no copy and no call per vertex.
template <class VertexAt>
bool ContainsPoint(std::size_t count, const VertexAt& vertexAt, double x, double y, ArcEdges arcs) {
    bool inside = false;
    for (std::size_t i = 0; i < count; ++i) {
        const PlanVertex& p = vertexAt(i);
        const PlanVertex& q = vertexAt((i + 1) % count);
        if ((p.y > y) != (q.y > y)) {
            const double cross = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
            if (cross > x) {
                inside = !inside;
            }
        }
        if (arcs == ArcEdges::kFollowed && p.bulge != 0.0) {
            const double dx = q.x - p.x;
            const double dy = q.y - p.y;
            const double b = p.bulge;
            // Centre: the chord's midpoint moved along its left normal by chord (1 - b^2) / (4 b).
            const double k = (1.0 - b * b) / (4.0 * b);
            const double cx = 0.5 * (p.x + q.x) - dy * k;
            const double cy = 0.5 * (p.y + q.y) + dx * k;
            const double r =
                maths::Elementary::Hypot(dx, dy) * (1.0 + b * b) / (4.0 * std::fabs(b));
            // A positive bulge runs anticlockwise, so its arc lies right of the chord. A point
            // on the chord's line goes to the side the crossing test above puts it on: east
            // of the chord (a crossing at its x is not counted), or above it where it is level.
            const double side = dx * (y - p.y) - dy * (x - p.x);
            const double sideTaken = side != 0.0 ? side : (dy != 0.0 ? -dy : dx);
            const bool arcSide = b > 0.0 ? sideTaken < 0.0 : sideTaken > 0.0;
            if (arcSide && maths::Elementary::Hypot(x - cx, y - cy) < r) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// ContainsPoint on a loop's vertices (taken as closed whatever its flag says).
bool Contains(const PlanLoop& loop, double x, double y, ArcEdges arcs = ArcEdges::kFollowed);

// The distance from (x, y) to the edge from p to q bent by p.bulge: to the arc itself where it
// bends, not to its chord. Kept clear of the arc's centre, which for a bulge near 0 lies far
// out: the point's power about the circle, |X - c|^2 - r^2, is formed from the chord's middle,
// so a nearly straight arc loses no digits to the size of its radius.
inline double DistanceToEdge(const PlanVertex& p, const PlanVertex& q, double x, double y) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double b = p.bulge;
    const double toP = maths::Elementary::Hypot(x - p.x, y - p.y);
    const double toQ = maths::Elementary::Hypot(x - q.x, y - q.y);
    const double chord2 = dx * dx + dy * dy;
    if (b == 0.0 || chord2 == 0.0) {
        const double t =
            chord2 == 0.0 ? 0.0 : std::clamp(((x - p.x) * dx + (y - p.y) * dy) / chord2, 0.0, 1.0);
        return maths::Elementary::Hypot(x - (p.x + t * dx), y - (p.y + t * dy));
    }
    // From the chord's middle m: the point u, the centre w (along the chord's left normal by
    // chord (1 - b^2) / (4 b)), both edge ends.
    const double k = (1.0 - b * b) / (4.0 * b);
    const double ux = x - 0.5 * (p.x + q.x);
    const double uy = y - 0.5 * (p.y + q.y);
    const double wx = -dy * k;
    const double wy = dx * k;
    // The point's direction from the centre lies within the arc's sweep: between the radii to
    // p and to q (turning with the bulge's sign), or, for more than half a circle, not between
    // the radii the other way.
    const double px = -0.5 * dx - wx, py = -0.5 * dy - wy;  // p - centre
    const double qx = 0.5 * dx - wx, qy = 0.5 * dy - wy;    // q - centre
    const double turn = b > 0.0 ? 1.0 : -1.0;
    const double fromP = turn * (px * (y - p.y) - py * (x - p.x));  // (p - c) x (X - c)
    const double toEnd = turn * ((x - q.x) * qy - (y - q.y) * qx);  // (X - c) x (q - c)
    const bool withinSweep =
        std::fabs(b) <= 1.0 ? fromP >= 0.0 && toEnd >= 0.0 : !(fromP < 0.0 && toEnd < 0.0);
    if (!withinSweep) {
        return std::min(toP, toQ);
    }
    const double r = std::sqrt(chord2) * (1.0 + b * b) / (4.0 * std::fabs(b));
    const double power = ux * ux + uy * uy - 2.0 * (ux * wx + uy * wy) - 0.25 * chord2;
    return std::fabs(power) / (maths::Elementary::Hypot(ux - wx, uy - wy) + r);
}

// Where a point lies against a closed loop.
enum class PointPlace { kInside, kOutside, kOnBoundary };

// Where (x, y) lies against the closed loop of `count` vertices (`vertexAt` as for
// ContainsPoint): on its boundary within `tolerance` of an edge (DistanceToEdge, arcs followed
// exactly), else inside or outside by ContainsPoint with its arcs followed. A point farther than
// the tolerance from every edge is answered the same whichever way rounding falls.
template <class VertexAt>
PointPlace PlacePoint(std::size_t count, const VertexAt& vertexAt, double x, double y,
                      double tolerance) {
    for (std::size_t i = 0; i < count; ++i) {
        if (DistanceToEdge(vertexAt(i), vertexAt((i + 1) % count), x, y) <= tolerance) {
            return PointPlace::kOnBoundary;
        }
    }
    return ContainsPoint(count, vertexAt, x, y, ArcEdges::kFollowed) ? PointPlace::kInside
                                                                     : PointPlace::kOutside;
}

// PlacePoint on a loop's vertices (taken as closed whatever its flag says).
PointPlace Place(const PlanLoop& loop, double x, double y, double tolerance);

// The middle of the loop's edge from vertex `edge` to the next (on the arc where it bends).
void EdgeMiddle(const PlanLoop& loop, std::size_t edge, double& x, double& y);

// The length of the closed loop's edges, its arcs along the arc; 0 for an open loop.
double Perimeter(const PlanLoop& loop);

// The sign of the turn from a through b to c: +1 anticlockwise, -1 clockwise, 0 on one line.
// Exact for any finite doubles: a double determinant whose error bound (Shewchuk's) shows its
// sign, else the determinant summed exactly in parts of doubles (or, where parts would fall
// below the normal doubles, in exact rationals).
int TurnSign(double ax, double ay, double bx, double by, double cx, double cy);

// The circle that the edge from p to q bent by p.bulge (non-zero, the chord non-empty) lies on.
struct EdgeCircle {
    double cx, cy, r;
};
EdgeCircle CircleOf(const PlanVertex& p, const PlanVertex& q);

// An axis-aligned box, empty until something is put in it.
struct LoopBox {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;

    bool Holds(double x, double y) const {
        return x >= minX && x <= maxX && y >= minY && y <= maxY;
    }
    // Widens this box to hold `other` too.
    void Include(const LoopBox& other);
    // Widens this box by `margin` on every side.
    void Grow(double margin);
};

// A box that holds the loop: its vertices, widened by each arc's sagitta-bound (the arc stays
// within the disc of radius r about its centre, and within |chord| (1 + |b|) / 2 of a vertex).
LoopBox BoxOf(const PlanLoop& loop);

}  // namespace tamo::tool
