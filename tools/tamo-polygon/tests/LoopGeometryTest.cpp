#include "loops/LoopGeometry.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The 10 x 10 square anticlockwise from the origin, its right edge (10, 0) -> (10, 10) bent by
// `bulge`: 0.5 bulges it out to x = 12.5 (sagitta chord b / 2), -0.5 in to x = 7.5, both on the
// circle of radius 6.25 about (6.25, 5) or (13.75, 5).
PlanLoop SquareWithBentRightEdge(double bulge) {
    PlanLoop loop;
    loop.vertices = {{0, 0, 0}, {10, 0, bulge}, {10, 10, 0}, {0, 10, 0}};
    return loop;
}

// The same loop the other way round: each edge's bulge goes with it, negated.
PlanLoop Reversed(const PlanLoop& loop) {
    PlanLoop reversed;
    const std::size_t n = loop.vertices.size();
    for (std::size_t k = 0; k < n; ++k) {
        const PlanVertex& v = loop.vertices[n - 1 - k];
        const PlanVertex& before = loop.vertices[(2 * n - 2 - k) % n];
        reversed.vertices.push_back({v.x, v.y, -before.bulge});
    }
    return reversed;
}

TEST(LoopGeometry, ContainmentFollowsArcsOrTakesTheirChords) {
    struct Case {
        double bulge;
        double x, y;
        bool followed;  // with ArcEdges::kFollowed
        bool chords;    // with ArcEdges::kAsChords
    };
    const Case cases[] = {
        {0.5, 11.0, 5.0, true, false},   // beyond the chord, under the arc bulging over it
        {0.5, 10.3, 0.5, true, false},   // near the arc's start, where it is at x = 10.587
        {0.5, 10.8, 0.5, false, false},  // just past the arc there
        {0.5, 13.0, 5.0, false, false},  // past the arc's crown
        {0.5, 5.0, 5.0, true, true},
        {-0.5, 8.5, 5.0, false, true},  // inside the chord, cut off by the arc bent in
        {-0.5, 7.0, 5.0, true, true},   // short of the arc's crown at x = 7.5
        {-0.5, 10.5, 5.0, false, false},
        {0.5, 10.0, 5.0, true, false},    // on the chord, under the arc
        {-0.5, 10.0, 5.0, false, false},  // on the chord, beyond the arc bent in
        {0.0, 9.999, 5.0, true, true},
        {0.0, 10.001, 5.0, false, false},
    };
    for (const Case& c : cases) {
        const PlanLoop anticlockwise = SquareWithBentRightEdge(c.bulge);
        const PlanLoop clockwise = Reversed(anticlockwise);
        for (const PlanLoop* way : {&anticlockwise, &clockwise}) {
            SCOPED_TRACE("bulge " + std::to_string(c.bulge) + " at (" + std::to_string(c.x) + ", " +
                         std::to_string(c.y) + "), " +
                         (way == &anticlockwise ? "anticlockwise" : "clockwise"));
            EXPECT_EQ(Contains(*way, c.x, c.y), c.followed);
            EXPECT_EQ(Contains(*way, c.x, c.y, ArcEdges::kAsChords), c.chords);
        }
    }
}

TEST(LoopGeometry, PlacesPointsOnTheBoundaryWithinTheToleranceFollowingArcs) {
    const double tolerance = 0.01;
    struct Case {
        double bulge;
        double x, y;
        PointPlace place;
    };
    const PointPlace in = PointPlace::kInside, out = PointPlace::kOutside,
                     on = PointPlace::kOnBoundary;
    const Case cases[] = {
        {0.5, 12.5, 5.0, on},    // the arc's crown
        {0.5, 12.495, 5.0, on},  // within the tolerance of it
        {0.5, 12.52, 5.0, out},
        {0.5, 12.48, 5.0, in},
        {0.5, 10.0, 5.0, in},  // on the chord, which is no boundary
        {0.5, 10.0, 0.0, on},  // a vertex
        {0.5, 5.0, 0.005, on},
        {0.5, 5.0, 0.02, in},
        {0.5, 5.0, -0.02, out},
        {-0.5, 7.5, 5.0, on},  // the crown of the arc bent in
        {-0.5, 10.0, 5.0, out},
        {-0.5, 7.48, 5.0, in},
        // More than half a circle, r 6.25 about (13.75, 5): its far side is on it, the rest of
        // the circle, left of the chord, is not.
        {2.0, 20.0, 5.0, on},
        {2.0, 13.75, 11.25, on},
        {2.0, 7.5, 5.0, in},
        {2.0, 20.02, 5.0, out},
    };
    for (const Case& c : cases) {
        const PlanLoop anticlockwise = SquareWithBentRightEdge(c.bulge);
        const PlanLoop clockwise = Reversed(anticlockwise);
        for (const PlanLoop* way : {&anticlockwise, &clockwise}) {
            SCOPED_TRACE("bulge " + std::to_string(c.bulge) + " at (" + std::to_string(c.x) + ", " +
                         std::to_string(c.y) + "), " +
                         (way == &anticlockwise ? "anticlockwise" : "clockwise"));
            EXPECT_EQ(Place(*way, c.x, c.y, tolerance), c.place);
        }
    }
    // A level chord: a point on it is inside when the arc bulges out below it, outside when
    // the arc is bent in above it.
    for (const double bulge : {0.5, -0.5}) {
        PlanLoop bentBottom;
        bentBottom.vertices = {{0, 0, bulge}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        for (const PlanLoop& way : {bentBottom, Reversed(bentBottom)}) {
            SCOPED_TRACE("bottom bent by " + std::to_string(bulge));
            EXPECT_EQ(Place(way, 5.0, 0.0, tolerance), bulge > 0.0 ? in : out);
            EXPECT_EQ(Place(way, 5.0, -5.0 * bulge, tolerance), on);  // the crown
        }
    }
}

TEST(LoopGeometry, NearlyStraightArcsFarAwayKeepTheirDistances) {
    // A kilometre chord at 1e8 mm bent by a sagitta of 5e-7 mm: its centre lies 2.5e17 mm
    // away, where a double's step is 32 mm, so the distance cannot come from the centre.
    const PlanVertex p{1e8, 1e8, 1e-12};
    const PlanVertex q{1e8 + 1e6, 1e8, 0.0};
    const double sagitta = 0.5 * 1e6 * 1e-12;
    const double mx = 1e8 + 5e5;
    EXPECT_NEAR(DistanceToEdge(p, q, mx, 1e8), sagitta, 1e-9);
    EXPECT_NEAR(DistanceToEdge(p, q, mx, 1e8 - 1.0), 1.0 - sagitta, 1e-8);
    EXPECT_NEAR(DistanceToEdge(p, q, mx, 1e8 + 2.0), 2.0 + sagitta, 1e-8);
    // Beyond its ends, the distance to the nearer end.
    EXPECT_NEAR(DistanceToEdge(p, q, 1e8 - 3.0, 1e8 + 4.0), 5.0, 1e-8);
    EXPECT_NEAR(DistanceToEdge(q, {p.x, p.y, 0.0}, 1e8 + 1e6 + 3.0, 1e8 - 4.0), 5.0, 1e-8);
}

TEST(LoopGeometry, PerimeterFollowsArcs) {
    PlanLoop circle;
    circle.vertices = {{3, 2, 1}, {-1, 2, 1}};  // r 2 about (1, 2)
    EXPECT_NEAR(Perimeter(circle), 4.0 * kPi, 1e-12);
    // The square of side 10 with its right side bent by 0.5: an arc of the circle of radius
    // 6.25, of sweep 4 atan 0.5.
    EXPECT_NEAR(Perimeter(SquareWithBentRightEdge(0.5)), 30.0 + 6.25 * 4.0 * std::atan(0.5), 1e-12);
    PlanLoop open = circle;
    open.closed = false;
    EXPECT_EQ(Perimeter(open), 0.0);
}

TEST(LoopGeometry, ACirclesTwoHalfArcsHaveItsArea) {
    struct Case {
        double cx, cy, r;
    };
    const Case cases[] = {{0, 0, 1}, {1e6, -1e6, 0.5}, {-3e5, 2e5, 2500}, {1e6, 1e6, 0.1}};
    for (const Case& c : cases) {
        for (const double bulge : {1.0, -1.0}) {
            SCOPED_TRACE("r " + std::to_string(c.r) + " about (" + std::to_string(c.cx) + ", " +
                         std::to_string(c.cy) + "), bulge " + std::to_string(bulge));
            PlanLoop circle;
            circle.vertices = {{c.cx + c.r, c.cy, bulge}, {c.cx - c.r, c.cy, bulge}};
            // The radius the vertices hold: far from the origin c.r is rounded into them, and
            // their difference is exact (two doubles within a factor 2 of each other).
            const double r = 0.5 * (circle.vertices[0].x - circle.vertices[1].x);
            const double expected = std::copysign(kPi * r * r, bulge);
            // The chords cancel exactly (both vertices on the first one's line); each half arc
            // is 0.5 r^2 (theta - sin theta) with theta = 4 atan(1), off pi by an ulp at most,
            // sin theta ~ 1e-16 below it, and a rounding in each of the four steps after:
            // 8 ulps of the area hold all of it.
            EXPECT_NEAR(SignedArea(circle), expected, 8 * DBL_EPSILON * std::fabs(expected));
        }
    }
    PlanLoop open;
    open.closed = false;
    open.vertices = {{1, 0, 1}, {-1, 0, 1}};
    EXPECT_EQ(SignedArea(open), 0.0);
}

TEST(LoopGeometry, TheBoxHoldsEveryArc) {
    PlanLoop circle;
    circle.vertices = {{3, 2, 1}, {-1, 2, 1}};  // r 2 about (1, 2)
    const PlanLoop bent = SquareWithBentRightEdge(0.5);
    struct Case {
        const PlanLoop& loop;
        double x, y;  // an extreme point of an arc
    };
    const Case cases[] = {
        {circle, 1, 4}, {circle, 1, 0}, {circle, 3, 2}, {circle, -1, 2}, {bent, 12.5, 5}};
    for (const Case& c : cases) {
        EXPECT_TRUE(BoxOf(c.loop).Holds(c.x, c.y)) << c.x << ", " << c.y;
    }
    EXPECT_FALSE(BoxOf(SquareWithBentRightEdge(0.0)).Holds(10.5, 5));
}

// The turn's sign against Boost.Multiprecision's exact rationals, on points a few ulps off one
// line (where the double determinant's sign is rounding), points on it exactly, and points far
// apart in magnitude (where the differences themselves round).
TEST(LoopGeometry, TurnSignIsExact) {
    using Exact = boost::multiprecision::cpp_rational;
    const auto exact = [](double ax, double ay, double bx, double by, double cx, double cy) {
        const Exact det = (Exact(bx) - Exact(ax)) * (Exact(cy) - Exact(ay)) -
                          (Exact(by) - Exact(ay)) * (Exact(cx) - Exact(ax));
        return det.sign();
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> along(-1e6, 1e6);
    std::uniform_int_distribution<int> ulps(-3, 3);
    int zeros = 0, turns = 0;
    std::uniform_int_distribution<int> small(-1000, 1000);
    for (int k = 0; k < 8000; ++k) {
        const double offset = k % 4 < 2 ? 0.0 : 1e6;
        double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
        if (k % 2 == 0) {
            // c on the line through a and b, rounded.
            ax = offset + along(random), ay = offset + 0.5 * along(random);
            bx = offset + along(random), by = offset + 0.5 * along(random);
            const double t = std::uniform_real_distribution<double>(-2.0, 3.0)(random);
            cx = ax + t * (bx - ax);
            cy = ay + t * (by - ay);
        } else {
            // On one line exactly: eighths of a millimetre along a direction of small integers.
            const double dx = small(random) / 8.0, dy = small(random) / 8.0;
            const double s = small(random), t = small(random);
            ax = offset + small(random) / 8.0, ay = offset + small(random) / 8.0;
            bx = ax + s * dx, by = ay + s * dy, cx = ax + t * dx, cy = ay + t * dy;
        }
        for (int n = ulps(random); n != 0; n += n > 0 ? -1 : 1) {
            cy = std::nextafter(cy, n > 0 ? HUGE_VAL : -HUGE_VAL);
        }
        const int expected = exact(ax, ay, bx, by, cx, cy);
        ASSERT_EQ(TurnSign(ax, ay, bx, by, cx, cy), expected) << k;
        zeros += expected == 0 ? 1 : 0;
        turns += expected != 0 ? 1 : 0;
    }
    // Both answers were asked for many times.
    EXPECT_GT(zeros, 100);
    EXPECT_GT(turns, 100);
    // Exactly on one line, and with one point tiny beside large ones.
    EXPECT_EQ(TurnSign(0.1, 0.1, 0.3, 0.3, 0.2, 0.2), exact(0.1, 0.1, 0.3, 0.3, 0.2, 0.2));
    EXPECT_EQ(TurnSign(0, 0, 1e9, 1e9, 3, 3), 0);
    EXPECT_EQ(TurnSign(1e9, 1e-300, -1e9, 0, 1e-300, 1e-300),
              exact(1e9, 1e-300, -1e9, 0, 1e-300, 1e-300));
    EXPECT_EQ(TurnSign(0, 0, 1, 0, 0.5, 1e-310), 1);
}

}  // namespace
}  // namespace tamo::tool
