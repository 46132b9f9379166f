#include "loops/LoopGeometry.h"

#include <algorithm>
#include <array>

#include <boost/multiprecision/cpp_int.hpp>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {

double SignedArea(const PlanLoop& loop) {
    const std::size_t n = loop.vertices.size();
    if (n < 2 || !loop.closed) {
        return 0.0;
    }
    const double ox = loop.vertices[0].x;
    const double oy = loop.vertices[0].y;
    double twice = 0.0;
    double segments = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        twice += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
        if (p.bulge != 0.0) {
            const double chord = maths::Elementary::Hypot(q.x - p.x, q.y - p.y);
            const double b = std::fabs(p.bulge);
            const double theta = 4.0 * maths::Elementary::Atan(b);
            const double r = chord * (1.0 + b * b) / (4.0 * b);
            // theta - sin(theta) cancels for small sweeps: its series there.
            const double t2 = theta * theta;
            const double excess = theta < 1e-2
                                      ? theta * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0))
                                      : theta - maths::Elementary::Sin(theta);
            segments += std::copysign(0.5 * r * r * excess, p.bulge);
        }
    }
    return 0.5 * twice + segments;
}

bool Contains(const PlanLoop& loop, double x, double y, ArcEdges arcs) {
    const auto vertexAt = [&loop](std::size_t i) -> const PlanVertex& { return loop.vertices[i]; };
    return ContainsPoint(loop.vertices.size(), vertexAt, x, y, arcs);
}

PointPlace Place(const PlanLoop& loop, double x, double y, double tolerance) {
    const auto vertexAt = [&loop](std::size_t i) -> const PlanVertex& { return loop.vertices[i]; };
    return PlacePoint(loop.vertices.size(), vertexAt, x, y, tolerance);
}

void EdgeMiddle(const PlanLoop& loop, std::size_t edge, double& x, double& y) {
    const std::size_t n = loop.vertices.size();
    const PlanVertex& p = loop.vertices[edge % n];
    const PlanVertex& q = loop.vertices[(edge + 1) % n];
    // The arc's middle lies the sagitta (chord b / 2) right of the chord's middle.
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    x = 0.5 * (p.x + q.x) + 0.5 * p.bulge * dy;
    y = 0.5 * (p.y + q.y) - 0.5 * p.bulge * dx;
}

double Perimeter(const PlanLoop& loop) {
    const std::size_t n = loop.vertices.size();
    if (n < 2 || !loop.closed) {
        return 0.0;
    }
    double length = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        const double chord = maths::Elementary::Hypot(q.x - p.x, q.y - p.y);
        // An arc of sweep theta = 4 atan|b| over a chord c is c (theta / 2) / sin(theta / 2).
        const double half = 2.0 * maths::Elementary::Atan(std::fabs(p.bulge));
        length += half == 0.0 ? chord : chord * half / maths::Elementary::Sin(half);
    }
    return length;
}

namespace {

// a + b as a sum and its rounding error, exactly (Knuth's TwoSum).
void TwoSum(double a, double b, double& sum, double& error) {
    sum = a + b;
    const double bv = sum - a;
    error = (a - (sum - bv)) + (b - bv);
}

// The sign of the determinant's exact value: the differences and products split into parts
// that are exact (TwoSum, fma), summed into a non-overlapping expansion (Shewchuk's
// grow-expansion), whose largest part has the sum's sign. Parts too small for a normal double
// would lose digits: then exact rationals.
int ExactTurnSign(double ax, double ay, double bx, double by, double cx, double cy) {
    std::array<double, 2> u{}, v{}, w{}, z{};  // b - a (x, y), c - a (x, y): high, low
    TwoSum(bx, -ax, u[0], u[1]);
    TwoSum(cy, -ay, v[0], v[1]);
    TwoSum(by, -ay, w[0], w[1]);
    TwoSum(cx, -ax, z[0], z[1]);
    std::array<double, 32> expansion{};
    std::size_t length = 0;
    bool tiny = false;
    // Zero parts are left out (most are zero where the points lie on a grid), which keeps the
    // expansion short.
    const auto add = [&](double term) {
        if (term == 0.0) {
            return;
        }
        tiny = tiny || std::fabs(term) < 1e-280;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < length; ++i) {
            double sum = 0.0, error = 0.0;
            TwoSum(term, expansion[i], sum, error);
            if (error != 0.0) {
                expansion[kept++] = error;
            }
            term = sum;
        }
        expansion[kept++] = term;
        length = kept;
    };
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            const double p = u[i] * v[j];
            add(p);
            add(std::fma(u[i], v[j], -p));
            const double q = -(w[i] * z[j]);
            add(q);
            add(std::fma(-w[i], z[j], -q));
        }
    }
    if (tiny) {
        using Exact = boost::multiprecision::cpp_rational;
        const Exact exact = (Exact(bx) - Exact(ax)) * (Exact(cy) - Exact(ay)) -
                            (Exact(by) - Exact(ay)) * (Exact(cx) - Exact(ax));
        return exact.sign();
    }
    for (std::size_t i = length; i-- > 0;) {
        if (expansion[i] != 0.0) {
            return expansion[i] > 0.0 ? 1 : -1;
        }
    }
    return 0;
}

}  // namespace

int TurnSign(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (bx - ax) * (cy - ay);
    const double right = (by - ay) * (cx - ax);
    const double det = left - right;
    // Shewchuk's ccwerrboundA, (3 + 16 eps) eps with eps = 2^-53: the most the rounded
    // determinant can be off, relative to |left| + |right|.
    constexpr double kEps = 1.1102230246251565e-16;
    constexpr double kBound = (3.0 + 16.0 * kEps) * kEps;
    if (std::fabs(det) > kBound * (std::fabs(left) + std::fabs(right))) {
        return det > 0.0 ? 1 : -1;
    }
    return ExactTurnSign(ax, ay, bx, by, cx, cy);
}

EdgeCircle CircleOf(const PlanVertex& p, const PlanVertex& q) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double b = p.bulge;
    // As in ContainsPoint: the chord's midpoint moved along its left normal by
    // chord (1 - b^2) / (4 b).
    const double k = (1.0 - b * b) / (4.0 * b);
    return {0.5 * (p.x + q.x) - dy * k, 0.5 * (p.y + q.y) + dx * k,
            maths::Elementary::Hypot(dx, dy) * (1.0 + b * b) / (4.0 * std::fabs(b))};
}

void LoopBox::Include(const LoopBox& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

void LoopBox::Grow(double margin) {
    minX -= margin;
    minY -= margin;
    maxX += margin;
    maxY += margin;
}

LoopBox BoxOf(const PlanLoop& loop) {
    LoopBox box;
    const std::size_t n = loop.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        double grow = 0.0;
        if (p.bulge != 0.0) {
            const PlanVertex& q = loop.vertices[(i + 1) % n];
            grow = maths::Elementary::Hypot(q.x - p.x, q.y - p.y) * (1.0 + std::fabs(p.bulge));
        }
        box.minX = std::min(box.minX, p.x - grow);
        box.maxX = std::max(box.maxX, p.x + grow);
        box.minY = std::min(box.minY, p.y - grow);
        box.maxY = std::max(box.maxY, p.y + grow);
    }
    return box;
}

}  // namespace tamo::tool
