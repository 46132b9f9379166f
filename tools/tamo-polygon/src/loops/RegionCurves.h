#pragma once

#include <cstddef>
#include <vector>

#include "loops/LoopChaining.h"
#include "loops/LoopGeometry.h"

// The curves of a region arrangement: a line or an arc of at most half a turn, with what the
// intersections and the pieces ask of it (its circle, a point's parameter, the nearest point).
namespace tamo::tool {

// |bulge| below this counts as straight: the sagitta, chord |bulge| / 2, is then below a
// two-billionth of the chord, far inside any snapping tolerance for coordinates within
// kMaxCoordinate, and the circle's centre would lie absurdly far out.
inline constexpr double kStraightBulge = 1e-9;

struct RegionCurve {
    double x0, y0, x1, y1;
    double bulge;       // 0 straight, else tan(sweep / 4) with |sweep| <= pi
    double cx, cy, r;   // the circle (arcs only)
    double startAngle;  // of (x0, y0) about the centre (arcs only)
    double sweep;       // 4 atan(bulge), signed (arcs only)
    LoopBox box;
    std::size_t source;     // the caller's index for the curve's source
    std::size_t order = 0;  // position after sorting, set by SortCurves

    bool IsArc() const { return bulge != 0.0; }
};

// The curve from (x0, y0) to (x1, y1) of `bulge`, each end the lexicographically smaller first
// (an arc turned round changes its bulge's sign), straightened below kStraightBulge.
RegionCurve MakeCurve(double x0, double y0, double x1, double y1, double bulge, std::size_t source);

// Appends the curves of `edge` to `out`: one, or the two halves of an arc of more than half a
// turn; none where the ends of that one (or of each half) lie within `tolerance` of each other,
// or where the edge's ends are one point (its circle unknown).
void AppendCurves(const ChainEdge& edge, std::size_t source, double tolerance,
                  std::vector<RegionCurve>& out);

// Sorts by ends and bulge, drops exact copies, numbers `order`.
void SortCurves(std::vector<RegionCurve>& curves);

// The point at parameter t in [0, 1] (a line's fraction, an arc's fraction of its sweep).
void PointAt(const RegionCurve& curve, double t, double& x, double& y);

// The parameter of the curve's point nearest (x, y), in [0, 1], and that point.
struct NearestPoint {
    double t, x, y, distance;
};
NearestPoint Nearest(const RegionCurve& curve, double x, double y);

// The parameter of (x, y), a point on the arc's circle or its line within rounding: its
// fraction of the sweep, unclamped (a point beyond an end lies below 0 or above 1, on the side
// of the nearer end).
double ParameterOf(const RegionCurve& curve, double x, double y);

// The bulge of the curve's piece from parameter t0 to t1 (t0 < t1), in the curve's direction.
double PieceBulge(const RegionCurve& curve, double t0, double t1);

}  // namespace tamo::tool
