// Bad input gives the neutral answers the interfaces document, and never a crash.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "GeometryExpect.h"
#include "Shapes.h"
#include "StandInMeasures.h"

namespace {

using brel::Box3d;
using brel::CurveList;
using brel::IArc2d;
using brel::ILine2d;
using brel::IPolyCurve;
using brel::Vector2d;
using brel::standin::SignedArea;
using namespace brel::test;

// Feeds loops and polygons NaN, infinities, impossible radii, indexes out of range, null, nothing
// at all and unusable tolerances, and checks the answers they fall back to. A parameterised test
// runs one set of checks over a table of closed vertex lists, each row carrying its own expected
// closedness and box. The remaining tests take one kind of bad input each and build their shapes
// in the test body, so no geometry is shared and the order of the tests does not matter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct NonFiniteCase {
    std::string name;
    Vertices vertices;  // a closed loop
    // NaN compares unequal even to itself, so a loop that starts and ends at a vertex with a NaN
    // cannot find its two ends equal. A NaN at a later vertex leaves this true.
    bool closed;        // only the first vertex decides
    // Each coordinate counts by itself: in NaNInTheMiddle the vertex (NaN, 10) still contributes
    // its y. Infinities count as well and push the box out to them.
    Box3d box;          // of the coordinates that are not NaN
};

class NonFiniteLoopTest : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteLoopTest, GivesNeutralAnswers) {
    const NonFiniteCase& c = GetParam();
    const auto loop = MakeLoop(c.vertices);
    auto polygon = MakePolygon({c.vertices});
    // A recognisable value rather than the default, so that the check after the failed call can
    // show the output was left untouched.
    Vector2d centroid(1, 2);

    EXPECT_EQ(loop->GetCurveCount(), static_cast<int>(c.vertices.size()));
    EXPECT_EQ(loop->IsClosed(), c.closed);
    EXPECT_TRUE(std::isnan(SignedArea(*loop)));
    EXPECT_FALSE(loop->IsAnticlockwise());
    EXPECT_FALSE(loop->IsRectangle());
    EXPECT_TRUE(Near(loop->GetBox(), c.box, 1e-12));
    // Without an x or a y other than NaN the box is the default box itself, not just empty.
    EXPECT_EQ(loop->GetBox() == Box3d(), c.box == Box3d());
    EXPECT_FALSE(polygon->CalculateCentroid(centroid));
    EXPECT_EQ(centroid, Vector2d(1, 2));
    // The result is deliberately left open here; what matters is that the call returns and the
    // loop is still there afterwards.
    polygon->Regularize(0.001, 1e-6);
    EXPECT_EQ(polygon->GetLoopCount(), 1);
}

// The last argument turns each row's name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores. In NaNBesideAnArc the third number, 0.5, is the bulge of
// the side that starts at (0, 10): over a chord of 10 the arc rises 0.5 * 10 / 2 = 2.5, hence the
// box's left edge at -2.5.
INSTANTIATE_TEST_SUITE_P(
    Loops, NonFiniteLoopTest,
    testing::Values(
        NonFiniteCase{
            "NaNInTheMiddle", {{0, 0}, {10, 0}, {kNaN, 10}, {0, 10}}, true, Box2d(0, 0, 10, 10)},
        NonFiniteCase{"InfinityInTheMiddle",
                      {{0, 0}, {10, 0}, {10, kInf}, {0, 10}},
                      true,
                      Box2d(0, 0, 10, kInf)},
        NonFiniteCase{"MinusInfinityOnBothAxes",
                      {{0, 0}, {10, 0}, {-kInf, -kInf}, {0, 10}},
                      true,
                      Box2d(-kInf, -kInf, 10, 10)},
        NonFiniteCase{
            "NaNFirst", {{kNaN, 0}, {10, 0}, {10, 10}, {0, 10}}, false, Box2d(0, 0, 10, 10)},
        NonFiniteCase{"AllNaN", {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}}, false, Box3d()},
        // The only y is +inf: a box of no height at infinity (its height is then NaN).
        NonFiniteCase{
            "NoFiniteY", {{0, kNaN}, {10, kInf}, {5, kNaN}}, false, Box2d(0, kInf, 10, kInf)},
        NonFiniteCase{"NoYButNaN", {{0, kNaN}, {10, kNaN}, {5, kNaN}}, false, Box3d()},
        NonFiniteCase{"NoXButNaN", {{kNaN, 0}, {kNaN, 10}, {kNaN, 5}}, false, Box3d()},
        // The arc from (0, 10) to (0, 0) bulges 2.5 to the left.
        NonFiniteCase{"NaNBesideAnArc",
                      {{0, 0}, {10, 0}, {kNaN, 10}, {0, 10, 0.5}},
                      true,
                      Box2d(-2.5, 0, 10, 10)}),
    [](const testing::TestParamInfo<NonFiniteCase>& info) { return info.param.name; });

TEST(BadInputTest, InvalidArcInALoopMakesItsMeasuresNaN) {
    for (const double radius : {-5.0, kNaN, kInf}) {
        // Built anew for every radius, because the append below changes the loop.
        const auto loop = MakeLoop(Rectangle(0, 0, 10, 10));
        loop->AppendCurve(IArc2d::Create({0, 0}, radius, 0, 1));
        SCOPED_TRACE("radius " + std::to_string(radius));

        EXPECT_TRUE(std::isnan(SignedArea(*loop)));
        EXPECT_FALSE(loop->IsAnticlockwise());
        // With a tolerance of 0 the box must be exactly that of the rectangle, so the invalid arc
        // adds nothing to it.
        EXPECT_TRUE(Near(loop->GetBox(), Box2d(0, 0, 10, 10), 0));
        // The copy handed out keeps the numbers as given.
        const auto copy = loop->GetCurve(4);
        const auto* arc = dynamic_cast<const IArc2d*>(copy.Get());
        ASSERT_NE(arc, nullptr);
        // NaN is not equal to itself, so the plain comparison covers -5 and infinity, and the NaN
        // radius needs the second clause.
        EXPECT_TRUE(arc->GetRadius() == radius ||
                    (std::isnan(radius) && std::isnan(arc->GetRadius())));
    }
}

TEST(BadInputTest, IndexesOutsideTheRangeGiveEmptyOwners) {
    const auto loop = MakeLoop(Rectangle(0, 0, 10, 10));
    const auto polygon = MakePolygon({Rectangle(0, 0, 10, 10), Rectangle(20, 0, 5, 5)});

    // 4 is the first index past the four sides, as 2 is past the two loops below. The extreme
    // integers would expose index arithmetic that overflows before the range check.
    for (const int index : {-1, 4, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(loop->GetCurve(index)) << index;
    }
    for (const int index : {-1, 2, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(polygon->GetLoop(index)) << index;
    }
    // The last valid indexes still give an owner, which pins the upper limit from both sides.
    EXPECT_TRUE(loop->GetCurve(3));
    EXPECT_TRUE(polygon->GetLoop(1));
}

TEST(BadInputTest, NullLoopIsNotAdded) {
    auto polygon = MakePolygon({Rectangle(0, 0, 10, 10)});

    EXPECT_FALSE(polygon->AddLoop(nullptr));
    EXPECT_EQ(polygon->GetLoopCount(), 1);
}

// An empty loop differs from a non-finite one: its area is exactly 0, not NaN. Copying out its
// curves counts as success with an empty list, while asking for curve 0 is already out of range.
TEST(BadInputTest, EmptyLoopAnswersNeutrally) {
    const auto loop = IPolyCurve::Create();
    CurveList curves;

    EXPECT_EQ(loop->GetCurveCount(), 0);
    EXPECT_FALSE(loop->IsClosed());
    EXPECT_FALSE(loop->IsAnticlockwise());
    EXPECT_FALSE(loop->IsRectangle());
    EXPECT_EQ(loop->GetBox(), Box3d());
    EXPECT_EQ(SignedArea(*loop), 0.0);
    EXPECT_TRUE(loop->GetCurves(curves));
    EXPECT_TRUE(curves.empty());
    EXPECT_FALSE(loop->GetCurve(0));
    EXPECT_EQ(loop->Clone()->GetCurveCount(), 0);
}

TEST(BadInputTest, NonFiniteLineEndsAreKeptAsGiven) {
    const auto loop = IPolyCurve::Create();
    // Appending must succeed before going on, since the curve fetched next is dereferenced without
    // a check.
    ASSERT_TRUE(loop->AppendCurve(ILine2d::Create({1, 2}, {kNaN, 5})));

    const auto line = loop->GetCurve(0);
    EXPECT_TRUE(std::isnan(line->GetLength()));
    EXPECT_FALSE(line->GetStartPoint().IsFinite());
    // The box keeps what is finite: the whole start point and the end's y.
    EXPECT_TRUE(Near(loop->GetBox(), Box2d(1, 2, 1, 5), 0));
}

TEST(BadInputTest, RegularizeWithUnusableTolerancesChangesNothing) {
    // The vertex (50, 0) lies on the straight bottom side and the side from (100, 0) to (100,
    // 0.0001) is tiny. These give a clean-up something to remove, so a count that stays at 6 is a
    // real sign that nothing was done.
    const Vertices shape = {{0, 0}, {50, 0}, {100, 0}, {100, 0.0001}, {100, 100}, {0, 100}};
    for (const auto& [length, angle] :
         std::vector<std::pair<double, double>>{{kNaN, 1e-6}, {kNaN, kNaN}, {-1.0, -1.0}}) {
        auto polygon = MakePolygon({shape});
        SCOPED_TRACE(std::to_string(length) + ", " + std::to_string(angle));

        EXPECT_FALSE(polygon->Regularize(length, angle));
        EXPECT_EQ(polygon->GetLoop(0)->GetCurveCount(), 6);
    }
}

}  // namespace
