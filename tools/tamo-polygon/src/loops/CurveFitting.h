#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "model/PlanPolygon.h"

// Smooth curves that no plan edge is (ellipses, splines) as chains of circular arcs and lines,
// the edges a plan is made of, within a stated distance of the true curve.
namespace tamo::tool {

// An arc of an ellipse, or of any affine image of one: the points C + U cos t + V sin t for t
// from `start` to `end` (radians, start < end, end - start at most 2 pi; a full turn is a closed
// curve). U and V are conjugate semi-diameters: perpendicular for an ellipse as drawn, any two
// vectors that are not parallel once the curve has been moved by an affine map.
struct EllipticArc {
    double cx = 0.0, cy = 0.0;
    double ux = 1.0, uy = 0.0;
    double vx = 0.0, vy = 1.0;
    double start = 0.0;
    double end = 0.0;
};

// The highest spline degree fitted: far beyond drawing practice (CAD programs stop at 11 or so),
// and it bounds the work of evaluating a point.
inline constexpr int kMaxSplineDegree = 31;

// A non-uniform rational B-spline in the plane: `degree` from 1 to kMaxSplineDegree, control points
// (x, y) with their weights (empty: every weight 1, a plain B-spline), and control count + degree +
// 1 knots, not decreasing. The curve runs over [knots[degree], knots[control count]].
struct PlaneSpline {
    int degree = 3;
    std::vector<double> knots;
    std::vector<double> x, y;
    std::vector<double> weights;
};

using SmoothCurve = std::variant<EllipticArc, PlaneSpline>;

// The curve moved by the affine map p' = (a x + b y + tx, c x + d y + ty): exact for both kinds
// (an ellipse's image is an ellipse, a spline's that of its control points).
SmoothCurve Mapped(const SmoothCurve& curve, double a, double b, double c, double d, double tx,
                   double ty);

// Whether the curve has a shape to fit: finite numbers, the knots, weights and points a curve
// needs (see FitCurve), some length. FitCurve gives none for every curve that has none.
bool HasShape(const SmoothCurve& curve);

// The curve as an open chain of circular arcs and lines from its start point to its end point:
// each vertex starts an edge (its bulge the plan's), the last vertex is the curve's end point
// (bulge 0); a closed curve (a full ellipse, a spline whose ends meet) ends on its first vertex
// again, exactly. Every point of the curve lies within `tolerance` (> 0, in the curve's unit) of
// the chain and every point of the chain within `tolerance` of the curve (how that is checked:
// CurveFitting.cpp); the edges meet with the curve's own tangent (biarcs) but at a spline's
// corner knots, where the chain turns as the curve does, and they are few: each piece is the
// longest that fits from where the last ended, found by bisection, and neighbouring arcs of one
// circle are joined (a circle drawn as an ellipse gives two arcs). None where the curve has no
// shape (HasShape), or where it would need more than kMaxLoopVertices edges or more checking
// than a bounded amount of work (a curve far larger than its tolerance).
std::optional<std::vector<PlanVertex>> FitCurve(const SmoothCurve& curve, double tolerance);

}  // namespace tamo::tool
