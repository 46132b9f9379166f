#pragma once

#include <optional>
#include <vector>

#include "loops/CurveFitting.h"

// A smooth curve checked and ready to be evaluated where the fitting asks: its points, its
// derivative, a bound on its speed and the parameters where it may turn a corner. Internal to
// curve fitting (loops/).
namespace tamo::tool {

struct CurvePoint {
    double x = 0.0;
    double y = 0.0;
};

// Bounds of a curve's first and second derivatives over a parameter range.
struct DerivativeBounds {
    double speed = 0.0;  // >= |dC/dt|
    double bend = 0.0;   // >= |d2C/dt2|
};

class CurveEvaluator {
public:
    // None when the curve has no shape to evaluate: numbers that are not finite, an ellipse
    // whose semi-diameters are parallel or an empty parameter range, a spline with the wrong
    // number of knots or weights, knots decreasing, a weight <= 0, an inner knot repeated more
    // than `degree` times (the curve would break), or all its control points in one place.
    static std::optional<CurveEvaluator> For(const SmoothCurve& curve);

    double Start() const { return m_start; }
    double End() const { return m_end; }
    // The parameters strictly inside (Start, End) where the curve may turn a corner (a spline's
    // knots of multiplicity >= degree), increasing; an ellipse has none.
    const std::vector<double>& Corners() const { return m_corners; }
    // Whether the curve ends where it starts (a full ellipse; a spline whose ends meet).
    bool Closed() const { return m_closed; }

    CurvePoint At(double t) const;
    // dC/dt at t: on a spline's knot, that of the span after it (`fromRight`) or before it.
    CurvePoint Derivative(double t, bool fromRight) const;
    // Bounds of the derivatives on [t0, t1], from the curve's coefficients (see the .cpp for how).
    DerivativeBounds Bounds(double t0, double t1) const;

private:
    CurveEvaluator() = default;
    std::size_t SpanOf(double t, bool fromRight) const;

    bool m_isEllipse = true;
    EllipticArc m_ellipse;
    int m_degree = 0;
    std::vector<double> m_knots;
    std::vector<double> m_wx, m_wy, m_w;  // homogeneous control points (w x, w y, w)
    bool m_rational = false;
    double m_start = 0.0, m_end = 0.0;
    std::vector<double> m_corners;
    bool m_closed = false;
};

}  // namespace tamo::tool
