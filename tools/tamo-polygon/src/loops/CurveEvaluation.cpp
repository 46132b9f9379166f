#include "loops/CurveEvaluation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {
namespace {

constexpr double kTwoPi = 6.283185307179586;

bool Finite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Homogeneous points (w x, w y, w) of one span, worked on in place by de Boor's algorithm.
using Homogeneous = std::array<double, 3>;
using SpanPoints = std::array<Homogeneous, kMaxSplineDegree + 1>;

// De Boor's algorithm on the degree + 1 points d of span k (knot(k) <= u < knot(k + 1)): the
// point of the curve at u. `knot(i)` is the i-th knot of the curve d belongs to.
template <class Knot>
Homogeneous DeBoor(int degree, std::size_t k, double u, const Knot& knot, SpanPoints& d) {
    const auto p = static_cast<std::size_t>(degree);
    for (std::size_t r = 1; r <= p; ++r) {
        for (std::size_t j = p; j >= r; --j) {
            const std::size_t i = j + k - p;
            const double lo = knot(i);
            const double width = knot(i + p - r + 1) - lo;
            const double alpha = width > 0.0 ? (u - lo) / width : 0.0;
            for (std::size_t c = 0; c < 3; ++c) {
                d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
            }
        }
    }
    return d[p];
}

bool EllipseUsable(EllipticArc& e) {
    const std::vector<double> values{e.cx, e.cy, e.ux, e.uy, e.vx, e.vy, e.start, e.end};
    if (!Finite(values) || !(e.start < e.end) || e.end - e.start > kTwoPi * (1.0 + 1e-12)) {
        return false;
    }
    e.end = std::min(e.end, e.start + kTwoPi);
    const double cross = e.ux * e.vy - e.uy * e.vx;
    return std::fabs(cross) >
           1e-12 * maths::Elementary::Hypot(e.ux, e.uy) * maths::Elementary::Hypot(e.vx, e.vy);
}

bool SplineUsable(const PlaneSpline& s) {
    const std::size_t n = s.x.size();
    if (s.degree < 1 || s.degree > kMaxSplineDegree || n < static_cast<std::size_t>(s.degree) + 1 ||
        s.y.size() != n || s.knots.size() != n + s.degree + 1 ||
        (!s.weights.empty() && s.weights.size() != n)) {
        return false;
    }
    if (!Finite(s.x) || !Finite(s.y) || !Finite(s.knots) || !Finite(s.weights) ||
        !std::is_sorted(s.knots.begin(), s.knots.end()) ||
        std::any_of(s.weights.begin(), s.weights.end(), [](double w) { return !(w > 0.0); })) {
        return false;
    }
    const auto [minX, maxX] = std::minmax_element(s.x.begin(), s.x.end());
    const auto [minY, maxY] = std::minmax_element(s.y.begin(), s.y.end());
    return s.knots[s.degree] < s.knots[n] && (*maxX > *minX || *maxY > *minY);
}

}  // namespace

std::optional<CurveEvaluator> CurveEvaluator::For(const SmoothCurve& curve) {
    CurveEvaluator e;
    if (const auto* ellipse = std::get_if<EllipticArc>(&curve)) {
        e.m_ellipse = *ellipse;
        if (!EllipseUsable(e.m_ellipse)) {
            return std::nullopt;
        }
        e.m_start = e.m_ellipse.start;
        e.m_end = e.m_ellipse.end;
        e.m_closed = e.m_end - e.m_start >= kTwoPi;
        return e;
    }
    const auto& s = std::get<PlaneSpline>(curve);
    if (!SplineUsable(s)) {
        return std::nullopt;
    }
    e.m_isEllipse = false;
    e.m_degree = s.degree;
    e.m_knots = s.knots;
    const std::size_t n = s.x.size();
    const std::size_t p = s.degree;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = s.weights.empty() ? 1.0 : s.weights[i];
        e.m_rational = e.m_rational || w != (s.weights.empty() ? 1.0 : s.weights[0]);
        e.m_wx.push_back(w * s.x[i]);
        e.m_wy.push_back(w * s.y[i]);
        e.m_w.push_back(w);
    }
    e.m_start = s.knots[p];
    e.m_end = s.knots[n];
    // An inner knot repeated degree times leaves the curve only continuous there: a corner it
    // may turn; repeated more often, the curve may break, which no chain can follow.
    for (std::size_t i = p + 1; i < n;) {
        std::size_t j = i;
        while (j < n && s.knots[j] == s.knots[i]) {
            ++j;
        }
        if (j - i > p) {
            return std::nullopt;
        }
        if (j - i == p) {
            e.m_corners.push_back(s.knots[i]);
        }
        i = j;
    }
    const CurvePoint a = e.At(e.m_start);
    const CurvePoint b = e.At(e.m_end);
    const auto [minX, maxX] = std::minmax_element(s.x.begin(), s.x.end());
    const auto [minY, maxY] = std::minmax_element(s.y.begin(), s.y.end());
    const double extent = maths::Elementary::Hypot(*maxX - *minX, *maxY - *minY);
    e.m_closed = maths::Elementary::Hypot(b.x - a.x, b.y - a.y) <= 1e-12 * extent;
    return e;
}

std::size_t CurveEvaluator::SpanOf(double t, bool fromRight) const {
    const std::size_t p = m_degree;
    const std::size_t n = m_w.size();
    const auto first = m_knots.begin() + static_cast<std::ptrdiff_t>(p);
    const auto last = m_knots.begin() + static_cast<std::ptrdiff_t>(n) + 1;
    const auto found =
        fromRight ? std::upper_bound(first, last, t) : std::lower_bound(first, last, t);
    std::size_t k = static_cast<std::size_t>(found - m_knots.begin());
    k = std::clamp<std::size_t>(k == 0 ? 0 : k - 1, p, n - 1);
    // Only a clamped span can be empty (a knot repeated at an end): step inward to one with width.
    const int step = k == n - 1 && t >= m_knots[n] ? -1 : 1;
    while (m_knots[k] == m_knots[k + 1] && k > p && k + 1 < n) {
        k = step < 0 ? k - 1 : k + 1;
    }
    return k;
}

CurvePoint CurveEvaluator::At(double t) const {
    if (m_isEllipse) {
        const EllipticArc& e = m_ellipse;
        const double c = maths::Elementary::Cos(t);
        const double s = maths::Elementary::Sin(t);
        return {e.cx + e.ux * c + e.vx * s, e.cy + e.uy * c + e.vy * s};
    }
    const std::size_t p = m_degree;
    const std::size_t k = SpanOf(t, true);
    SpanPoints d{};
    for (std::size_t j = 0; j <= p; ++j) {
        d[j] = {m_wx[k - p + j], m_wy[k - p + j], m_w[k - p + j]};
    }
    const Homogeneous h = DeBoor(
        m_degree, k, t, [this](std::size_t i) { return m_knots[i]; }, d);
    return {h[0] / h[2], h[1] / h[2]};
}

CurvePoint CurveEvaluator::Derivative(double t, bool fromRight) const {
    if (m_isEllipse) {
        const EllipticArc& e = m_ellipse;
        const double c = maths::Elementary::Cos(t);
        const double s = maths::Elementary::Sin(t);
        return {-e.ux * s + e.vx * c, -e.uy * s + e.vy * c};
    }
    // The homogeneous curve's derivative is a spline of degree - 1 on the knots without the
    // first, with the points degree (P[i+1] - P[i]) / (knot[i+degree+1] - knot[i+1]); then
    // C' = (A' - w' C) / w for C = A / w.
    const std::size_t p = m_degree;
    const std::size_t k = SpanOf(t, fromRight);
    SpanPoints h{};
    for (std::size_t j = 0; j <= p; ++j) {
        h[j] = {m_wx[k - p + j], m_wy[k - p + j], m_w[k - p + j]};
    }
    SpanPoints d{};
    for (std::size_t j = 0; j < p; ++j) {
        const std::size_t i = k - p + j;
        const double width = m_knots[i + p + 1] - m_knots[i + 1];
        for (std::size_t c = 0; c < 3; ++c) {
            d[j][c] = width > 0.0 ? static_cast<double>(p) * (h[j + 1][c] - h[j][c]) / width : 0.0;
        }
    }
    const Homogeneous point = DeBoor(
        m_degree, k, t, [this](std::size_t i) { return m_knots[i]; }, h);
    const Homogeneous slope = DeBoor(
        m_degree - 1, k - 1, t, [this](std::size_t i) { return m_knots[i + 1]; }, d);
    const double x = point[0] / point[2];
    const double y = point[1] / point[2];
    return {(slope[0] - slope[2] * x) / point[2], (slope[1] - slope[2] * y) / point[2]};
}

// An ellipse's |C'| = |-U sin t + V cos t| and |C''| = |U cos t + V sin t| are at most
// sqrt(|U|^2 + |V|^2) (Cauchy-Schwarz). A plain B-spline's derivatives are convex combinations of
// their own control points (the hodographs'), so the longest of those bounds them. For a rational
// one, C' = sum N'_i w_i (P_i - C) / w and C'' = (sum N''_i w_i (P_i - C) - 2 w' C') / w with C
// held fixed in the sums; the same rewriting as differences bounds the sums by degree 2 wmax D /
// dMin and degree (degree - 1) 4 wmax D / (dMin d2Min), |w'| by degree (wmax - wmin) / dMin, D
// the diagonal of the box of the span's control points (C lies in their hull), dMin and d2Min
// the narrowest knot widths the formulas divide by, and w >= wmin.
DerivativeBounds CurveEvaluator::Bounds(double t0, double t1) const {
    if (m_isEllipse) {
        const EllipticArc& e = m_ellipse;
        const double both = std::sqrt(e.ux * e.ux + e.uy * e.uy + e.vx * e.vx + e.vy * e.vy);
        return {both, both};
    }
    const std::size_t p = m_degree;
    const double degree = m_degree;
    const std::size_t k0 = SpanOf(t0, true);
    const std::size_t k1 = std::max(k0, SpanOf(t1, false));
    const auto x = [this](std::size_t i) { return m_wx[i] / m_w[i]; };
    const auto y = [this](std::size_t i) { return m_wy[i] / m_w[i]; };
    double wMin = HUGE_VAL, wMax = 0.0;
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    double dMin = HUGE_VAL, d2Min = HUGE_VAL;
    std::vector<CurvePoint> slopes;  // the derivative's control points, from index k0 - p
    for (std::size_t i = k0 - p; i <= k1; ++i) {
        wMin = std::min(wMin, m_w[i]);
        wMax = std::max(wMax, m_w[i]);
        minX = std::min(minX, x(i)), maxX = std::max(maxX, x(i));
        minY = std::min(minY, y(i)), maxY = std::max(maxY, y(i));
        if (i < k1) {
            const double width = m_knots[i + p + 1] - m_knots[i + 1];
            dMin = width > 0.0 ? std::min(dMin, width) : dMin;
            slopes.push_back(width > 0.0 ? CurvePoint{degree * (x(i + 1) - x(i)) / width,
                                                      degree * (y(i + 1) - y(i)) / width}
                                         : CurvePoint{});
        }
    }
    DerivativeBounds bounds;
    for (std::size_t j = 0; j < slopes.size(); ++j) {
        bounds.speed = std::max(bounds.speed, maths::Elementary::Hypot(slopes[j].x, slopes[j].y));
        if (j + 1 < slopes.size() && p >= 2) {
            const std::size_t i = k0 - p + j;
            const double width = m_knots[i + p + 1] - m_knots[i + 2];
            d2Min = width > 0.0 ? std::min(d2Min, width) : d2Min;
            if (width > 0.0) {
                const double bx = (slopes[j + 1].x - slopes[j].x) / width;
                const double by = (slopes[j + 1].y - slopes[j].y) / width;
                bounds.bend =
                    std::max(bounds.bend, (degree - 1.0) * maths::Elementary::Hypot(bx, by));
            }
        }
    }
    if (!m_rational) {
        return bounds;
    }
    const double diagonal = maths::Elementary::Hypot(maxX - minX, maxY - minY);
    bounds.speed = 2.0 * degree * wMax * diagonal / (wMin * dMin);
    const double sums =
        p >= 2 ? degree * (degree - 1.0) * 4.0 * wMax * diagonal / (dMin * d2Min) : 0.0;
    const double weightSlope = degree * (wMax - wMin) / dMin;
    bounds.bend = (sums + 2.0 * weightSlope * bounds.speed) / wMin;
    return bounds;
}

}  // namespace tamo::tool
