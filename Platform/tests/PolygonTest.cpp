/*
 * Tests a polygon's centroid and how it stores its loops. The centroid tests are table-driven: one
 * table pairs loops with a centroid worked out by hand, the other builds polygons that have none
 * and expects the output to stay untouched. The remaining tests change or discard a loop, a
 * returned loop or a clone, and check that the polygon does not notice. The last one adds a loop
 * of a foreign class, which can be copied only through its curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BrelGeometryInterface/ILine2d.h"
#include "GeometryExpect.h"
#include "Shapes.h"
#include "StandInMeasures.h"

namespace {

using brel::IPolygon;
using brel::OwnerPtr;
using brel::Vector2d;
using brel::standin::SignedArea;
using namespace brel::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct CentroidCase {
    std::string name;
    std::vector<Vertices> loops;
    Vector2d centroid;
    // Added after the loops as open chains, each ending within Constants::LENGTH_EPS of its
    // start: closed loops to the platform, whose closing side counts as a straight side.
    std::vector<Vertices> chains = {};
};

// The expected values come from the area-weighted mean: the sum of signed area times centroid,
// divided by the sum of signed areas. A hole counts as negative.
std::vector<CentroidCase> CentroidCases() {
    // 100 x 100 (area 10000, centroid 50) and a 20 x 20 square at 10..30 (area 400, centroid 20).
    const Vertices outer = Rectangle(0, 0, 100, 100);
    const Vertices inner = Rectangle(10, 10, 20, 20);
    // (500000 - 8000) / 9600 = 51.25: the hole near the lower left pushes the centroid away from
    // 50 towards the upper right. Both shapes lie symmetrically about the diagonal, so x and y are
    // equal.
    const double withHole = (10000 * 50.0 - 400 * 20.0) / 9600;
    // (500000 + 8000) / 10400 is about 48.85. Here the inner square counts twice and pulls the
    // centroid towards itself.
    const double withAddedLoop = (10000 * 50.0 + 400 * 20.0) / 10400;
    // A disc of radius 50 at the origin with a hole of radius 20 at (15, 0).
    const double discWithHole = (0 - kPi * 400 * 15) / (kPi * 2500 - kPi * 400);
    // A 40 x 40 hole at 20..60 (area 1600, centroid 40) whose chain stops 0.5 short of its start:
    // the closing side finishes its bottom side.
    const double withClosingHole = (10000 * 50.0 - 1600 * 40.0) / 8400;
    // Only the loops' directions relative to each other matter. With both reversed, the sums
    // become -492000 and -9600, which again give 51.25.
    return {
        {"SquareWithSquareHole", {outer, Reversed(inner)}, {withHole, withHole}},
        {"ClockwiseSquareWithHole", {Reversed(outer), inner}, {withHole, withHole}},
        {"HoleFirst", {Reversed(inner), outer}, {withHole, withHole}},
        {"InnerLoopRunningTheSameWayAdds", {outer, inner}, {withAddedLoop, withAddedLoop}},
        {"TwoSeparateSquares",
         {Rectangle(0, 0, 10, 10), Rectangle(100, 0, 10, 20)},
         {(100 * 5.0 + 200 * 105.0) / 300, (100 * 5.0 + 200 * 10.0) / 300}},
        {"HalfDisc", {HalfDisc(7, -3, 30)}, {7, -3 + 4 * 30 / (3 * kPi)}},
        {"DiscWithEccentricHole",
         {Circle(0, 0, 50), Reversed(Circle(15, 0, 20))},
         {discWithHole, 0}},
        {"FarFromTheOrigin", {Rectangle(1e7, -2e7, 3, 4)}, {1e7 + 1.5, -2e7 + 2}},
        {"HoleClosingWithinLengthEps",
         {outer},
         {withClosingHole, withClosingHole},
         {{{20, 20}, {20, 60}, {60, 60}, {60, 20}, {20.5, 20}}}},
    };
}

class CentroidTest : public testing::TestWithParam<CentroidCase> {};

TEST_P(CentroidTest, WeighsEachLoopBySignedArea) {
    const auto polygon = MakePolygon(GetParam().loops);
    for (const Vertices& chain : GetParam().chains) {
        // The temporary loop dies at the end of this statement, which is fine because the polygon
        // keeps a copy.
        ASSERT_TRUE(polygon->AddLoop(MakeLoop(chain, false).Get()));
    }
    Vector2d centroid;

    ASSERT_TRUE(polygon->CalculateCentroid(centroid));
    EXPECT_TRUE(Near(centroid, GetParam().centroid, 1e-9));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Polygons, CentroidTest, testing::ValuesIn(CentroidCases()),
                         [](const testing::TestParamInfo<CentroidCase>& info) {
                             return info.param.name;
                         });

struct NoCentroidCase {
    std::string name;
    // A plain function pointer, to which a lambda without captures converts. The case stays
    // copyable, and the polygon is built only when its test runs.
    OwnerPtr<IPolygon> (*make)();
};

class NoCentroidTest : public testing::TestWithParam<NoCentroidCase> {};

TEST_P(NoCentroidTest, AnswersFalseAndLeavesTheCentroidAlone) {
    const auto polygon = GetParam().make();
    // Arbitrary non-zero values, so that a result overwritten with zeros would show up as well.
    Vector2d centroid(-7, 13);

    EXPECT_FALSE(polygon->CalculateCentroid(centroid));
    EXPECT_EQ(centroid, Vector2d(-7, 13));
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, NoCentroidTest,
    testing::Values(
        NoCentroidCase{"NoLoops", [] { return brel::CreationSeam::CreateStandardPolygon(); }},
        NoCentroidCase{"EmptyLoopBesideAGoodOne",
                       [] {
                           auto polygon = MakePolygon({Rectangle(0, 0, 10, 10)});
                           // The square alone would have a centroid, but one loop without curves
                           // is enough to make the answer false.
                           polygon->AddLoop(brel::IPolyCurve::Create().Get());
                           return polygon;
                       }},
        NoCentroidCase{"OpenLoop",
                       [] {
                           auto polygon = brel::CreationSeam::CreateStandardPolygon();
                           // Without its last side the chain's ends are 10 apart, so it does not
                           // count as closed.
                           polygon->AddLoop(MakeLoop(Rectangle(0, 0, 10, 10), false).Get());
                           return polygon;
                       }},
        NoCentroidCase{
            "LoopAndItsReverseCancel",
            [] {
                // The signed areas are 100 and -100. Their sum is 0, which leaves nothing to
                // divide by.
                return MakePolygon({Rectangle(0, 0, 10, 10), Reversed(Rectangle(0, 0, 10, 10))});
            }},
        NoCentroidCase{"BackAndForth",
                       [] {
                           // Two vertices give a side out and the same side back, enclosing no
                           // area.
                           return MakePolygon({{{0, 0}, {10, 5}}});
                       }},
        // Collinear points whose area comes out as rounding noise (about -2e-16) rather than 0.
        NoCentroidCase{"CollinearWithRoundingNoise",
                       [] {
                           // Comparing the area with exactly 0 would miss this one, and dividing
                           // by the noise would yield a meaningless point.
                           return MakePolygon({{{0, 0}, {3, 0.3}, {7, 0.7}}});
                       }},
        NoCentroidCase{"NaNVertex",
                       [] {
                           // Comparisons such as less-than are false for NaN, so a check that only
                           // rejects areas that are too small would let it pass.
                           return MakePolygon({{{0, 0}, {10, 0}, {kNaN, 10}, {0, 10}}});
                       }},
        NoCentroidCase{"InfiniteVertex",
                       [] {
                           return MakePolygon({{{0, 0}, {10, 0}, {10, kInf}, {0, 10}}});
                       }},
        NoCentroidCase{
            "NaNInASecondLoop",
            [] {
                // The first loop is finite, so looking at that one alone would not be enough.
                return MakePolygon({Rectangle(0, 0, 10, 10), {{20, 0}, {30, 0}, {30, kNaN}}});
            }}),
    [](const testing::TestParamInfo<NoCentroidCase>& info) { return info.param.name; });

TEST(PolygonTest, KeepsCopiesOfItsLoops) {
    auto polygon = brel::CreationSeam::CreateStandardPolygon();
    auto loop = MakeLoop(Rectangle(0, 0, 10, 10));

    ASSERT_TRUE(polygon->AddLoop(loop.Get()));
    // Comes after AddLoop on purpose: if the polygon shared the caller's loop, this change could
    // reach it.
    loop->AppendCurve(brel::ILine2d::Create({0, 0}, {5, 5}));
    loop.Reset();  // the caller's loop gone, the polygon's copy stays

    ASSERT_EQ(polygon->GetLoopCount(), 1);
    const auto copy = polygon->GetLoop(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetCurveCount(), 4);
    // GetLoop hands out a copy too, so appending to it must leave the polygon's own loop at 4
    // curves.
    copy->AppendCurve(brel::ILine2d::Create({0, 0}, {1, 1}));
    EXPECT_EQ(polygon->GetLoop(0)->GetCurveCount(), 4);
    // Both temporaries live until the end of the statement, so equal addresses could only mean a
    // shared object.
    EXPECT_NE(polygon->GetLoop(0).Get(), polygon->GetLoop(0).Get());
}

TEST(PolygonTest, CloneIsDeep) {
    const auto polygon = MakePolygon({Rectangle(0, 0, 30, 10), Rectangle(50, 0, 10, 10)});
    auto clone = polygon->Clone();

    clone->AddLoop(MakeLoop(Rectangle(100, 100, 1, 1)).Get());
    // The longest side of the three loops is 30, well below the length tolerance of 100. Loops
    // left without curves are removed, hence the count of 0 below.
    clone->Regularize(100.0, 1.0);  // drops every curve of every loop

    EXPECT_EQ(clone->GetLoopCount(), 0);
    ASSERT_EQ(polygon->GetLoopCount(), 2);
    EXPECT_NEAR(SignedArea(*polygon->GetLoop(0)), 300, 1e-12);
    EXPECT_NEAR(SignedArea(*polygon->GetLoop(1)), 100, 1e-12);
}

TEST(PolygonTest, CopiesLoopsOfAnotherImplementationThroughTheirCurves) {
    // A loop that only the interface knows: the polygon copies it curve by curve.
    class Wrapped : public brel::IPolyCurve {
    public:
        explicit Wrapped(OwnerPtr<brel::IPolyCurve> loop) : m_loop(std::move(loop)) {}
        int GetCurveCount() const override { return m_loop->GetCurveCount(); }
        OwnerPtr<brel::ICurve2d> GetCurve(int i) const override { return m_loop->GetCurve(i); }
        bool GetCurves(brel::CurveList& curves) const override { return m_loop->GetCurves(curves); }
        bool AppendCurve(OwnerPtr<brel::ICurve2d>) override { return false; }
        // Untrue for the closed half disc it wraps. The copy is expected to be closed all the
        // same, so that answer has to come from the curves.
        bool IsClosed() const override { return false; }
        bool IsAnticlockwise() const override { return false; }
        bool IsRectangle() const override { return false; }
        brel::Box3d GetBox() const override { return {}; }
        // Gives back an empty owner, so a polygon relying on Clone would have no loop to store.
        OwnerPtr<brel::IPolyCurve> Clone() const override { return {}; }

    private:
        OwnerPtr<brel::IPolyCurve> m_loop;
    };
    const Wrapped foreign(MakeLoop(HalfDisc(0, 0, 30)));
    // The area helper cannot measure this class, so the finite area checked at the end shows that
    // the polygon stored a loop of another type.
    EXPECT_TRUE(std::isnan(SignedArea(foreign)));
    auto polygon = brel::CreationSeam::CreateStandardPolygon();

    // The loop is a local object, and AddLoop only reads it without taking ownership.
    ASSERT_TRUE(polygon->AddLoop(&foreign));

    const auto copy = polygon->GetLoop(0);
    // The arc and the diameter that closes it.
    EXPECT_EQ(copy->GetCurveCount(), 2);
    EXPECT_TRUE(copy->IsClosed());
    // Half the area of a disc of radius 30: pi * 900 / 2.
    EXPECT_NEAR(SignedArea(*copy), kPi * 450, 1e-9);
}

}  // namespace
