#include "loops/CurveFitting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y;
};

// The test's own evaluation of the curves, by other means than the fitting's: the ellipse from
// its definition, splines by the Cox-de Boor recursion of the basis functions.
double Basis(const std::vector<double>& knots, std::size_t i, int degree, double u) {
    if (degree == 0) {
        return knots[i] <= u && u < knots[i + 1] ? 1.0 : 0.0;
    }
    double value = 0.0;
    const double left = knots[i + degree] - knots[i];
    const double right = knots[i + degree + 1] - knots[i + 1];
    if (left > 0.0) {
        value += (u - knots[i]) / left * Basis(knots, i, degree - 1, u);
    }
    if (right > 0.0) {
        value += (knots[i + degree + 1] - u) / right * Basis(knots, i + 1, degree - 1, u);
    }
    return value;
}

std::vector<Point> DenseEllipse(const EllipticArc& e, std::size_t count) {
    std::vector<Point> points;
    for (std::size_t i = 0; i <= count; ++i) {
        const double t = e.start + (e.end - e.start) * static_cast<double>(i) / count;
        points.push_back({e.cx + e.ux * std::cos(t) + e.vx * std::sin(t),
                          e.cy + e.uy * std::cos(t) + e.vy * std::sin(t)});
    }
    return points;
}

std::vector<Point> DenseSpline(const PlaneSpline& s, std::size_t count) {
    const std::size_t n = s.x.size();
    const double from = s.knots[s.degree];
    const double to = s.knots[n];
    std::vector<Point> points;
    for (std::size_t k = 0; k <= count; ++k) {
        // The half-open basis misses the last knot: step back from it by a hair.
        const double u = k == count ? to - 1e-12 * (to - from)
                                    : from + (to - from) * static_cast<double>(k) / count;
        double x = 0.0, y = 0.0, w = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double weight = s.weights.empty() ? 1.0 : s.weights[i];
            const double b = Basis(s.knots, i, s.degree, u) * weight;
            x += b * s.x[i];
            y += b * s.y[i];
            w += b;
        }
        points.push_back({x / w, y / w});
    }
    return points;
}

// One edge of a fitted chain, from its vertex and the next.
struct TestArc {
    Point a, b;
    double bulge;

    Point At(double share) const {
        if (bulge == 0.0) {
            return {a.x + share * (b.x - a.x), a.y + share * (b.y - a.y)};
        }
        // The chord's midpoint, moved off the chord by the sagitta at the middle and by the
        // circle's shape elsewhere: simplest through the centre.
        const double k = (1.0 - bulge * bulge) / (4.0 * bulge);
        const double cx = 0.5 * (a.x + b.x) - (b.y - a.y) * k;
        const double cy = 0.5 * (a.y + b.y) + (b.x - a.x) * k;
        const double angle = std::atan2(a.y - cy, a.x - cx) + share * 4.0 * std::atan(bulge);
        const double r = std::hypot(a.x - cx, a.y - cy);
        return {cx + r * std::cos(angle), cy + r * std::sin(angle)};
    }
    // The distance from p to the arc: to its circle where p is in the arc's sector, else to the
    // nearer end.
    double DistanceTo(Point p) const {
        if (bulge == 0.0) {
            return SegmentDistanceOf(p);
        }
        const double k = (1.0 - bulge * bulge) / (4.0 * bulge);
        const double cx = 0.5 * (a.x + b.x) - (b.y - a.y) * k;
        const double cy = 0.5 * (a.y + b.y) + (b.x - a.x) * k;
        const double sweep = 4.0 * std::atan(bulge);
        double turn = std::atan2(p.y - cy, p.x - cx) - std::atan2(a.y - cy, a.x - cx);
        while (sweep > 0.0 && turn < 0.0) {
            turn += 2.0 * kPi;
        }
        while (sweep < 0.0 && turn > 0.0) {
            turn -= 2.0 * kPi;
        }
        if (std::fabs(turn) <= std::fabs(sweep)) {
            return std::fabs(std::hypot(p.x - cx, p.y - cy) - std::hypot(a.x - cx, a.y - cy));
        }
        return std::min(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
    }
    double SegmentDistanceOf(Point p) const {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double ll = dx * dx + dy * dy;
        const double s =
            ll > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / ll, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - a.x - s * dx, p.y - a.y - s * dy);
    }
    // The unit tangent at the start (share 0) or the end (share 1): the chord's direction turned
    // by half the sweep, back at the start and on at the end.
    Point Tangent(bool atEnd) const {
        const double chord = std::atan2(b.y - a.y, b.x - a.x);
        const double half = 2.0 * std::atan(bulge);
        const double angle = atEnd ? chord + half : chord - half;
        return {std::cos(angle), std::sin(angle)};
    }
};

std::vector<TestArc> Edges(const std::vector<PlanVertex>& chain) {
    std::vector<TestArc> edges;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        edges.push_back(
            {{chain[i].x, chain[i].y}, {chain[i + 1].x, chain[i + 1].y}, chain[i].bulge});
    }
    return edges;
}

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double ll = dx * dx + dy * dy;
    const double s =
        ll > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / ll, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - s * dx, p.y - a.y - s * dy);
}

// Both ways: the largest distance from the dense curve's points to the chain's edges, and from
// points along the chain's edges to the dense curve's polyline (the nearest of its segments).
struct Deviation {
    double curveToChain = 0.0;
    double chainToCurve = 0.0;
};

Deviation Measure(const std::vector<Point>& curve, const std::vector<TestArc>& edges) {
    Deviation d;
    for (const Point& p : curve) {
        double best = HUGE_VAL;
        for (const TestArc& e : edges) {
            best = std::min(best, e.DistanceTo(p));
        }
        d.curveToChain = std::max(d.curveToChain, best);
    }
    // The curve's polyline in blocks of 64 segments, each with its box, so that far blocks are
    // passed over.
    constexpr std::size_t kBlock = 64;
    struct Block {
        std::size_t first;
        double minX, minY, maxX, maxY;
    };
    std::vector<Block> blocks;
    for (std::size_t first = 0; first + 1 < curve.size(); first += kBlock) {
        Block b{first, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (std::size_t i = first; i <= std::min(first + kBlock, curve.size() - 1); ++i) {
            b.minX = std::min(b.minX, curve[i].x), b.maxX = std::max(b.maxX, curve[i].x);
            b.minY = std::min(b.minY, curve[i].y), b.maxY = std::max(b.maxY, curve[i].y);
        }
        blocks.push_back(b);
    }
    for (const TestArc& e : edges) {
        for (int k = 0; k <= 32; ++k) {
            const Point p = e.At(k / 32.0);
            double best = HUGE_VAL;
            for (const Block& b : blocks) {
                const double gap = std::hypot(std::max({b.minX - p.x, p.x - b.maxX, 0.0}),
                                              std::max({b.minY - p.y, p.y - b.maxY, 0.0}));
                if (gap >= best) {
                    continue;
                }
                for (std::size_t i = b.first; i < std::min(b.first + kBlock, curve.size() - 1);
                     ++i) {
                    best = std::min(best, SegmentDistance(p, curve[i], curve[i + 1]));
                }
            }
            d.chainToCurve = std::max(d.chainToCurve, best);
        }
    }
    return d;
}

EllipticArc Ellipse(double cx, double cy, double a, double b, double rotation, double start,
                    double end) {
    return {cx,
            cy,
            a * std::cos(rotation),
            a * std::sin(rotation),
            -b * std::sin(rotation),
            b * std::cos(rotation),
            start,
            end};
}

PlaneSpline Spline(int degree, std::vector<double> knots, std::vector<Point> points,
                   std::vector<double> weights = {}) {
    PlaneSpline s;
    s.degree = degree;
    s.knots = std::move(knots);
    for (const Point& p : points) {
        s.x.push_back(p.x);
        s.y.push_back(p.y);
    }
    s.weights = std::move(weights);
    return s;
}

// A closed periodic cubic: uniform knots, the first three control points repeated at the end.
PlaneSpline ClosedCubic() {
    std::vector<Point> points{{0, 0}, {60, -10}, {90, 40}, {50, 80}, {-10, 60}};
    points.insert(points.end(), points.begin(), points.begin() + 3);
    std::vector<double> knots;
    for (std::size_t i = 0; i < points.size() + 4; ++i) {
        knots.push_back(static_cast<double>(i));
    }
    return Spline(3, knots, points);
}

// A closed periodic quadratic: the first two points repeated.
PlaneSpline ClosedQuadratic() {
    std::vector<Point> points{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}, {100, 0}};
    std::vector<double> knots;
    for (std::size_t i = 0; i < points.size() + 3; ++i) {
        knots.push_back(static_cast<double>(i));
    }
    return Spline(2, knots, points);
}

struct Shape {
    std::string name;
    SmoothCurve curve;
    std::vector<Point> dense;  // the test's own points of the curve
    bool closed;
    std::size_t maxEdges;  // at 0.01: a little above the count measured, to catch a regression
};

std::vector<Shape> Shapes() {
    constexpr std::size_t kDense = 8000;
    const double r = std::sqrt(0.5);
    std::vector<Shape> shapes;
    const auto ellipse = [&](const std::string& name, const EllipticArc& e, bool closed,
                             std::size_t maxEdges) {
        shapes.push_back({name, e, DenseEllipse(e, kDense), closed, maxEdges});
    };
    const auto spline = [&](const std::string& name, const PlaneSpline& s, bool closed,
                            std::size_t maxEdges) {
        shapes.push_back({name, s, DenseSpline(s, kDense), closed, maxEdges});
    };
    ellipse("full ellipse", Ellipse(10, 20, 100, 40, 0, 0, 2 * kPi), true, 60);
    ellipse("elliptic arc", Ellipse(-5, 3, 80, 30, 0, 0.3, 2.5), false, 18);
    ellipse("rotated arc", Ellipse(1000, -2000, 250, 60, 0.5, -1.0, 4.0), false, 70);
    ellipse("circle as an ellipse", Ellipse(0, 0, 50, 50, 0.2, 0, 2 * kPi), true, 2);
    ellipse("circle arc as an ellipse", Ellipse(7, 7, 50, 50, 0, 0.5, 2.0), false, 1);
    // An ellipse sheared and mirrored: the map's image, compared with the image of the points.
    {
        const EllipticArc e = Ellipse(10, 0, 60, 20, 0.3, 0.0, 5.0);
        std::vector<Point> dense = DenseEllipse(e, kDense);
        for (Point& p : dense) {
            p = {1.0 * p.x + 0.5 * p.y + 3.0, -1.0 * p.y - 7.0};
        }
        shapes.push_back(
            {"sheared and mirrored", Mapped(e, 1.0, 0.5, 0.0, -1.0, 3.0, -7.0), dense, false, 44});
    }
    spline("open quadratic",
           Spline(2, {0, 0, 0, 1, 2, 3, 3, 3}, {{0, 0}, {40, 80}, {100, 90}, {140, 0}, {200, 30}}),
           false, 38);
    spline("open cubic",
           Spline(3, {0, 0, 0, 0, 0.2, 0.7, 1, 1, 1, 1},
                  {{0, 0}, {30, 100}, {90, -40}, {150, 60}, {200, 0}, {260, 50}}),
           false, 60);
    // The same cubic turned by 90 degrees, doubled and moved: the map's image against the image
    // of the points.
    {
        const PlaneSpline s =
            Spline(3, {0, 0, 0, 0, 0.2, 0.7, 1, 1, 1, 1},
                   {{0, 0}, {30, 100}, {90, -40}, {150, 60}, {200, 0}, {260, 50}});
        std::vector<Point> dense = DenseSpline(s, kDense);
        for (Point& p : dense) {
            p = {-2.0 * p.y + 100.0, 2.0 * p.x + 5.0};
        }
        shapes.push_back({"open cubic turned and doubled",
                          Mapped(s, 0.0, -2.0, 2.0, 0.0, 100.0, 5.0), dense, false, 80});
    }
    spline("closed quadratic", ClosedQuadratic(), true, 52);
    spline("closed cubic", ClosedCubic(), true, 36);
    spline("rational quarter circle",
           Spline(2, {0, 0, 0, 1, 1, 1}, {{500, 0}, {500, 500}, {0, 500}}, {1.0, r, 1.0}), false,
           1);
    spline("rational cubic",
           Spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {10, 50}, {70, 60}, {90, 0}},
                  {1.0, 3.0, 0.5, 1.0}),
           false, 30);
    spline("straight cubic",
           Spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {10, 5}, {20, 10}, {60, 30}}), false, 1);
    return shapes;
}

TEST(CurveFitting, ChainsStayWithinTheToleranceBothWaysWithFewEdges) {
    const std::vector<Shape> shapes = Shapes();
    std::vector<std::size_t> fineCounts(shapes.size());
    for (const double tolerance : {0.01, 0.5}) {
        for (std::size_t s = 0; s < shapes.size(); ++s) {
            const Shape& shape = shapes[s];
            SCOPED_TRACE(shape.name + " at " + std::to_string(tolerance));
            const auto chain = FitCurve(shape.curve, tolerance);
            ASSERT_TRUE(chain.has_value());
            ASSERT_GE(chain->size(), 2u);
            EXPECT_EQ(chain->back().bulge, 0.0);
            const std::vector<TestArc> edges = Edges(*chain);
            // Few edges: at 0.01 no more than measured when this was written (plus a little),
            // and a looser tolerance never needs more.
            if (tolerance == 0.01) {
                EXPECT_LE(edges.size(), shape.maxEdges);
                fineCounts[s] = edges.size();
            } else {
                EXPECT_LE(edges.size(), fineCounts[s]);
            }
            // The chain starts and ends where the curve does, closed ones on themselves.
            EXPECT_NEAR(edges.front().a.x, shape.dense.front().x, 1e-6);
            EXPECT_NEAR(edges.front().a.y, shape.dense.front().y, 1e-6);
            EXPECT_NEAR(edges.back().b.x, shape.dense.back().x, 1e-6);
            EXPECT_NEAR(edges.back().b.y, shape.dense.back().y, 1e-6);
            if (shape.closed) {
                EXPECT_EQ(chain->front().x, chain->back().x);
                EXPECT_EQ(chain->front().y, chain->back().y);
            }
            // The dense polylines stand for the curves to within their sagitta (below 1e-4 of
            // the tolerance here), so the bound is checked as it is stated.
            const Deviation d = Measure(shape.dense, edges);
            EXPECT_LE(d.curveToChain, tolerance);
            EXPECT_LE(d.chainToCurve, tolerance);
            // The edges meet with one tangent (none of these curves has a corner).
            for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
                const Point in = edges[i].Tangent(true);
                const Point out = edges[i + 1].Tangent(false);
                EXPECT_NEAR(std::atan2(in.x * out.y - in.y * out.x, in.x * out.x + in.y * out.y),
                            0.0, 1e-6)
                    << "joint " << i;
            }
        }
    }
}

// A knot repeated degree times is a corner: the chain has a vertex there and turns, as the
// curve does, while the stretches on either side are still smooth.
TEST(CurveFitting, KeepsTheCornersOfARepeatedKnot) {
    const PlaneSpline s =
        Spline(2, {0, 0, 0, 1, 1, 2, 2, 2}, {{0, 0}, {50, 40}, {100, 0}, {150, 40}, {200, 0}});
    const auto chain = FitCurve(s, 0.01);
    ASSERT_TRUE(chain.has_value());
    const auto corner = std::find_if(chain->begin(), chain->end(), [](const PlanVertex& v) {
        return std::fabs(v.x - 100.0) < 1e-9 && std::fabs(v.y) < 1e-9;
    });
    ASSERT_NE(corner, chain->end());
    const std::vector<TestArc> edges = Edges(*chain);
    const std::size_t at = static_cast<std::size_t>(corner - chain->begin());
    ASSERT_GT(at, 0u);
    const Point in = edges[at - 1].Tangent(true);
    const Point out = edges[at].Tangent(false);
    // In along (1, -0.8), out along (1, 0.8): a turn of about 77 degrees.
    EXPECT_NEAR(std::atan2(in.x * out.y - in.y * out.x, in.x * out.x + in.y * out.y),
                2.0 * std::atan(0.8), 1e-6);
    const Deviation d = Measure(DenseSpline(s, 8000), edges);
    EXPECT_LE(d.curveToChain, 0.01);
    EXPECT_LE(d.chainToCurve, 0.01);
}

TEST(CurveFitting, GivesNoneForCurvesWithoutShape) {
    const PlaneSpline good = Spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {10, 10}, {20, 0}});
    const auto with = [&good](const std::function<void(PlaneSpline&)>& change) {
        PlaneSpline s = good;
        change(s);
        return SmoothCurve{s};
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        SmoothCurve curve;
    };
    const std::vector<Case> cases{
        {"knot missing", with([](PlaneSpline& s) { s.knots.pop_back(); })},
        {"knots decreasing", with([](PlaneSpline& s) { s.knots = {0, 0, 0, 1, 0.5, 1}; })},
        {"no knot range", with([](PlaneSpline& s) { s.knots = {0, 0, 0, 0, 0, 0}; })},
        {"weight zero", with([](PlaneSpline& s) {
             s.weights = {1, 0, 1};
         })},
        {"weight negative", with([](PlaneSpline& s) {
             s.weights = {1, -1, 1};
         })},
        {"weight not a number", with([](PlaneSpline& s) {
             s.weights = {1, nan, 1};
         })},
        {"weight infinite", with([](PlaneSpline& s) {
             s.weights = {1, inf, 1};
         })},
        {"weights too few", with([](PlaneSpline& s) {
             s.weights = {1, 1};
         })},
        {"point not finite", with([](PlaneSpline& s) { s.x[1] = inf; })},
        {"y missing", with([](PlaneSpline& s) { s.y.pop_back(); })},
        {"all points in one place", with([](PlaneSpline& s) {
             s.x = {5, 5, 5}, s.y = {1, 1, 1};
         })},
        {"degree zero", with([](PlaneSpline& s) {
             s.degree = 0, s.knots = {0, 0, 1, 1};
         })},
        {"degree too high", with([](PlaneSpline& s) { s.degree = kMaxSplineDegree + 1; })},
        {"inner knot breaking the curve", with([](PlaneSpline& s) {
             s.x = {0, 10, 20, 30, 40, 50}, s.y = {0, 10, 0, 10, 0, 10};
             s.knots = {0, 0, 0, 1, 1, 1, 2, 2, 2};
         })},
        {"ellipse flat", EllipticArc{0, 0, 10, 0, 20, 0, 0, 1}},
        {"ellipse of no size", EllipticArc{0, 0, 0, 0, 0, 0, 0, 1}},
        {"ellipse with no range", EllipticArc{0, 0, 10, 0, 0, 5, 1, 1}},
        {"ellipse reversed", EllipticArc{0, 0, 10, 0, 0, 5, 2, 1}},
        {"ellipse beyond a turn", EllipticArc{0, 0, 10, 0, 0, 5, 0, 7}},
        {"ellipse not finite", EllipticArc{nan, 0, 10, 0, 0, 5, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(FitCurve(c.curve, 0.01).has_value()) << c.name;
    }
    EXPECT_TRUE(FitCurve(good, 0.01).has_value());
    for (const double tolerance : {0.0, -1.0, nan, inf}) {
        EXPECT_FALSE(FitCurve(good, tolerance).has_value()) << tolerance;
    }
}

// A curve far larger than its tolerance needs more checking than the work bound allows: none,
// promptly, instead of a chain of millions of edges.
TEST(CurveFitting, GivesNoneBeyondItsWorkBound) {
    EXPECT_FALSE(FitCurve(Ellipse(0, 0, 1e9, 3e8, 0, 0, 2 * kPi), 1e-6).has_value());
    EXPECT_TRUE(FitCurve(Ellipse(0, 0, 1e5, 3e4, 0, 0, 2 * kPi), 0.01).has_value());
}

}  // namespace
}  // namespace tamo::tool
