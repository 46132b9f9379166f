#pragma once

#include <cmath>
#include <cstddef>

#include "model/PlanPolygon.h"

// The geometry that loop building asks of a loop with circular edges: its signed area, whether
// it holds a point, a box around it. Lengths are the loop's own (the tool's are millimetres);
// bulges are the plan's, tan(sweep / 4), positive where the edge turns anticlockwise.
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
// point. A point on the boundary may count either way. In the header so that a caller holding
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
            const double r = std::hypot(dx, dy) * (1.0 + b * b) / (4.0 * std::fabs(b));
            // A positive bulge runs anticlockwise, so its arc lies right of the chord.
            const double side = dx * (y - p.y) - dy * (x - p.x);
            const bool arcSide = b > 0.0 ? side < 0.0 : side > 0.0;
            if (arcSide && std::hypot(x - cx, y - cy) < r) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// ContainsPoint on a loop's vertices (taken as closed whatever its flag says).
bool Contains(const PlanLoop& loop, double x, double y, ArcEdges arcs = ArcEdges::kFollowed);

// The middle of the loop's first edge (on the arc where it bends).
void FirstEdgeMiddle(const PlanLoop& loop, double& x, double& y);

// An axis-aligned box, empty until something is put in it.
struct LoopBox {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;

    bool Holds(double x, double y) const {
        return x >= minX && x <= maxX && y >= minY && y <= maxY;
    }
    // Widens this box to hold `other` too.
    void Include(const LoopBox& other);
};

// A box that holds the loop: its vertices, widened by each arc's sagitta-bound (the arc stays
// within the disc of radius r about its centre, and within |chord| (1 + |b|) / 2 of a vertex).
LoopBox BoxOf(const PlanLoop& loop);

}  // namespace tamo::tool
