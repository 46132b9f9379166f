// The stand-in's area, orientation, centroid and box against Boost.Geometry's on random simple
// polygons of straight edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Shapes.h"
#include "StandInMeasures.h"

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
// Anticlockwise, closed: Boost's area is then positive exactly where the stand-in's is.
using BoostPolygon = bg::model::polygon<BoostPoint, false, true>;
using BoostBox = bg::model::box<BoostPoint>;

using brel::Vector2d;
using brel::standin::SignedArea;
using namespace brel::test;

// Both sides compute in double precision. The stand-in works relative to a vertex; Boost's area
// sums products of absolute coordinates, so its rounding error relative to the area grows like
// n * eps * (distance from the origin / size)^2. The polygons below (at most 200 vertices,
// within 1000 of the origin, at least 50 across) keep that under 1e-11, and the centroid (which
// Boost computes relative to a vertex too) lower still: 1e-9 leaves room without hiding a
// wrong formula, which is off by far more.
constexpr double kRelative = 1e-9;

// A star-shaped polygon: vertices at sorted random angles and random radii around a centre,
// which makes it simple.
Vertices RandomStar(std::mt19937_64& random, Vector2d center, double minRadius, double maxRadius) {
    std::uniform_int_distribution<int> count(3, 200);
    std::uniform_real_distribution<double> angle(0.0, 2 * kPi);
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    std::vector<double> angles(static_cast<std::size_t>(count(random)));
    for (double& a : angles) {
        a = angle(random);
    }
    std::sort(angles.begin(), angles.end());
    Vertices vertices;
    for (const double a : angles) {
        const double r = radius(random);
        vertices.push_back({center.GetX() + r * std::cos(a), center.GetY() + r * std::sin(a)});
    }
    return vertices;
}

void AppendRing(const Vertices& vertices, std::vector<BoostPoint>& ring) {
    for (const Vertex& vertex : vertices) {
        ring.emplace_back(vertex.x, vertex.y);
    }
    ring.emplace_back(vertices.front().x, vertices.front().y);
}

TEST(GeometryCrossCheckTest, SingleLoopsAgreeWithBoostGeometry) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> place(-1000.0, 1000.0);
    std::uniform_real_distribution<double> size(50.0, 1000.0);

    for (int run = 0; run < 300; ++run) {
        const double outer = size(random);
        Vertices vertices = RandomStar(random, {place(random), place(random)}, outer / 2, outer);
        if (run % 2 == 1) {
            vertices = Reversed(vertices);
        }
        SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(vertices.size()) +
                     " vertices");
        BoostPolygon boostPolygon;
        AppendRing(vertices, boostPolygon.outer());
        const auto loop = MakeLoop(vertices);

        const double boostArea = bg::area(boostPolygon);
        EXPECT_NEAR(SignedArea(*loop), boostArea, kRelative * std::abs(boostArea));
        EXPECT_EQ(loop->IsAnticlockwise(), boostArea > 0);

        BoostPoint boostCentroid;
        bg::centroid(boostPolygon, boostCentroid);
        Vector2d centroid;
        ASSERT_TRUE(MakePolygon({vertices})->CalculateCentroid(centroid));
        EXPECT_NEAR(centroid.GetX(), boostCentroid.x(), kRelative * outer);
        EXPECT_NEAR(centroid.GetY(), boostCentroid.y(), kRelative * outer);

        // The box is the minimum and maximum of the same numbers on both sides: exact.
        BoostBox boostBox;
        bg::envelope(boostPolygon, boostBox);
        const brel::Box3d box = loop->GetBox();
        EXPECT_EQ(box.GetMin().GetX(), boostBox.min_corner().x());
        EXPECT_EQ(box.GetMin().GetY(), boostBox.min_corner().y());
        EXPECT_EQ(box.GetMax().GetX(), boostBox.max_corner().x());
        EXPECT_EQ(box.GetMax().GetY(), boostBox.max_corner().y());
    }
}

TEST(GeometryCrossCheckTest, CentroidWithAHoleAgreesWithBoostGeometry) {
    std::mt19937_64 random(20240612);
    std::uniform_real_distribution<double> place(-1000.0, 1000.0);
    std::uniform_real_distribution<double> size(100.0, 1000.0);

    for (int run = 0; run < 200; ++run) {
        // The hole, a smaller star inside the outer loop's inner radius, runs the other way.
        const double outer = size(random);
        const Vector2d center(place(random), place(random));
        const Vertices outerLoop = RandomStar(random, center, outer / 2, outer);
        const Vertices hole = Reversed(RandomStar(random, center, outer / 10, outer / 2.5));
        SCOPED_TRACE("run " + std::to_string(run));
        BoostPolygon boostPolygon;
        AppendRing(outerLoop, boostPolygon.outer());
        boostPolygon.inners().emplace_back();
        AppendRing(hole, boostPolygon.inners().back());

        BoostPoint boostCentroid;
        bg::centroid(boostPolygon, boostCentroid);
        Vector2d centroid;
        ASSERT_TRUE(MakePolygon({outerLoop, hole})->CalculateCentroid(centroid));
        EXPECT_NEAR(centroid.GetX(), boostCentroid.x(), kRelative * outer);
        EXPECT_NEAR(centroid.GetY(), boostCentroid.y(), kRelative * outer);
    }
}

}  // namespace
