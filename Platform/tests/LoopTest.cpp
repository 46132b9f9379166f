/*
 * Checks loops and polygons against answers worked out by hand: signed area, orientation,
 * centroid, box, closure, rectangle recognition, and how curves are appended and handed out. Most
 * suites are a table of named cases run through one parameterized body, and the known shapes feed
 * two such suites. Tests that change the global tolerances in Constants declare a ScopedConstants
 * before the first change. The Foreign curve classes at the end count their destructions, which
 * shows what happens to curves whose ownership passes to a loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "GeometryExpect.h"
#include "Shapes.h"
#include "StandInMeasures.h"

namespace {

using brel::Box3d;
using brel::Constants;
using brel::CurveList;
using brel::IArc2d;
using brel::ICurve2d;
using brel::ILine2d;
using brel::Intervald;
using brel::IPolyCurve;
using brel::OwnerPtr;
using brel::Vector2d;
using brel::standin::SignedArea;
using namespace brel::test;

// Turns the success flag and output parameter into an optional, empty when the polygon reports no
// centroid. Callers that dereference the result unchecked depend on the shape having one.
std::optional<Vector2d> CentroidOf(const Vertices& vertices) {
    Vector2d centroid;
    if (!MakePolygon({vertices})->CalculateCentroid(centroid)) {
        return std::nullopt;
    }
    return centroid;
}

// Circular segment of a chord `length` long with `bulge` (> 0): area and the distance of its
// centroid from the circle's center, from the textbook formulas (not the ones the stand-in
// uses, which work from the sector and the triangle).
struct Segment {
    double area;
    double radius;
    double centroidFromCenter;
};
// The bulge is the tangent of a quarter of the sweep. For length 100 and bulge 0.5 the sweep is 4
// * atan(0.5) = 1.8546, the radius 100 * 1.25 / 2 = 62.5, the area about 1747.25 and the centroid
// about 47.69 from the center. A bulge of 0 would divide by zero.
Segment CircularSegment(double length, double bulge) {
    const double sweep = 4 * std::atan(bulge);
    const double radius = length * (1 + bulge * bulge) / (4 * bulge);
    const double area = radius * radius / 2 * (sweep - std::sin(sweep));
    const double half = std::sin(sweep / 2);
    return {area, radius, 4 * radius * half * half * half / (3 * (sweep - std::sin(sweep)))};
}

struct KnownShape {
    std::string name;
    Vertices vertices;
    // Signed: positive for an anticlockwise loop, negative for a clockwise one. The expected
    // orientation is taken from this sign.
    double area;
    bool rectangle;
    Box3d box;
    Vector2d centroid;
};

std::vector<KnownShape> KnownShapes() {
    // Half the width and height of the box around a 200 x 50 rectangle turned by 30 degrees: each
    // is the sum of both half sides projected on that axis. Here hx is 86.60 + 12.5 = 99.10 and hy
    // is 50 + 21.65 = 71.65.
    const double hx = 100 * std::cos(kPi / 6) + 25 * std::sin(kPi / 6);
    const double hy = 100 * std::sin(kPi / 6) + 25 * std::cos(kPi / 6);

    // The 100 x 50 rectangle with a segment on top: its circle's center sits at height
    // 50 + sagitta - radius.
    const Segment cap = CircularSegment(100, 0.5);
    // The sagitta is the bulge times half the chord, 0.5 * 50 = 25, so the top reaches 75 and the
    // center lies at 12.5. The cap's centroid is then at about 60.19, and weighting both parts by
    // area puts the whole shape's at about 34.11.
    const double capCentroidY = 50 + 0.5 * 50 - cap.radius + cap.centroidFromCenter;
    const double roundedArea = 5000 + cap.area;

    return {
        {"AxisRectangle",
         Rectangle(10, 20, 300, 100),
         30000,
         true,
         Box2d(10, 20, 310, 120),
         {160, 70}},
        {"ClockwiseRectangle",
         Reversed(Rectangle(10, 20, 300, 100)),
         -30000,
         true,
         Box2d(10, 20, 310, 120),
         {160, 70}},
        {"RotatedRectangle",
         RotatedRectangle({5, -7}, 200, 50, kPi / 6),
         10000,
         true,
         Box2d(5 - hx, -7 - hy, 5 + hx, -7 + hy),
         {5, -7}},
        {"CircleOfTwoHalves",
         Circle(100, 200, 50),
         kPi * 2500,
         false,
         Box2d(50, 150, 150, 250),
         {100, 200}},
        {"ClockwiseCircle",
         Reversed(Circle(100, 200, 50)),
         -kPi * 2500,
         false,
         Box2d(50, 150, 150, 250),
         {100, 200}},
        {"HalfDisc",
         HalfDisc(0, 0, 30),
         kPi * 900 / 2,
         false,
         Box2d(-30, 0, 30, 30),
         {0, 4 * 30 / (3 * kPi)}},
        {"LShape", LShape(), 2400, false, Box2d(0, 0, 60, 80), {20, 30}},
        {"RoundedTop",
         RoundedTop(0.5),
         roundedArea,
         false,
         Box2d(0, 0, 100, 75),
         {50, (5000 * 25 + cap.area * capCentroidY) / roundedArea}},
    };
}

class KnownShapeTest : public testing::TestWithParam<KnownShape> {};

TEST_P(KnownShapeTest, GivesTheKnownAnswers) {
    const KnownShape& shape = GetParam();
    const auto loop = MakeLoop(shape.vertices);
    // Relative to the size of the area, so 30000 allows 3e-5. The absolute value keeps the
    // tolerance positive for clockwise shapes.
    const double tolerance = 1e-9 * std::abs(shape.area);

    EXPECT_TRUE(loop->IsClosed());
    EXPECT_NEAR(SignedArea(*loop), shape.area, tolerance);
    EXPECT_EQ(loop->IsAnticlockwise(), shape.area > 0);
    EXPECT_EQ(loop->IsRectangle(), shape.rectangle);
    EXPECT_TRUE(Near(loop->GetBox(), shape.box, 1e-9));
    const std::optional<Vector2d> centroid = CentroidOf(shape.vertices);
    // Has to stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(centroid.has_value());
    EXPECT_TRUE(Near(*centroid, shape.centroid, 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Shapes, KnownShapeTest, testing::ValuesIn(KnownShapes()),
                         [](const testing::TestParamInfo<KnownShape>& info) {
                             // The name becomes part of the test name, so gtest needs it to be
                             // unique in the table and made of letters, digits or underscores
                             // only.
                             return info.param.name;
                         });

// Runs over the same table but reads only the vertices: each loop is compared with a changed copy
// of itself, not with the listed answers.
class LoopShapeTest : public testing::TestWithParam<KnownShape> {};

TEST_P(LoopShapeTest, ReversingFlipsOrientationAndKeepsBoxAndCentroid) {
    const Vertices& vertices = GetParam().vertices;
    const auto loop = MakeLoop(vertices);
    const auto reversed = MakeLoop(Reversed(vertices));
    const double area = SignedArea(*loop);

    EXPECT_NEAR(SignedArea(*reversed), -area, 1e-9 * std::abs(area));
    // Orientation has to flip, while the rectangle answer, the box and the centroid below must not
    // depend on the direction of travel.
    EXPECT_NE(reversed->IsAnticlockwise(), loop->IsAnticlockwise());
    EXPECT_EQ(reversed->IsRectangle(), loop->IsRectangle());
    EXPECT_TRUE(Near(reversed->GetBox(), loop->GetBox(), 1e-9));
    EXPECT_TRUE(Near(*CentroidOf(Reversed(vertices)), *CentroidOf(vertices), 1e-9));
}

TEST_P(LoopShapeTest, StartingAtAnotherCurveChangesNothing) {
    const Vertices& vertices = GetParam().vertices;
    const auto loop = MakeLoop(vertices);
    const double area = SignedArea(*loop);

    // Starts at 1 because starting at vertex 0 gives the original loop. Each later start makes
    // another curve the first and last one, which would expose a sum that treats the ends
    // differently.
    for (std::size_t first = 1; first < vertices.size(); ++first) {
        const auto rotated = MakeLoop(StartingAt(vertices, first));
        SCOPED_TRACE("starting at vertex " + std::to_string(first));
        EXPECT_NEAR(SignedArea(*rotated), area, 1e-9 * std::abs(area));
        EXPECT_EQ(rotated->IsAnticlockwise(), loop->IsAnticlockwise());
        EXPECT_EQ(rotated->IsRectangle(), loop->IsRectangle());
        EXPECT_TRUE(Near(rotated->GetBox(), loop->GetBox(), 1e-9));
        EXPECT_TRUE(Near(*CentroidOf(StartingAt(vertices, first)), *CentroidOf(vertices), 1e-9));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoopShapeTest, testing::ValuesIn(KnownShapes()),
                         [](const testing::TestParamInfo<KnownShape>& info) {
                             return info.param.name;
                         });

struct OpenChainCase {
    std::string name;
    Vertices vertices;  // an open chain: the last vertex only ends it
    double area;        // of the chain closed by a straight side from its end to its start
};

class OpenChainTest : public testing::TestWithParam<OpenChainCase> {};

// The closing side counts for area and orientation only: IsClosed must still answer false for the
// same chain.
TEST_P(OpenChainTest, IsTakenAsClosedByAStraightSide) {
    const OpenChainCase& c = GetParam();
    const auto chain = MakeLoop(c.vertices, false);

    EXPECT_FALSE(chain->IsClosed());
    EXPECT_NEAR(SignedArea(*chain), c.area, 1e-12 * std::abs(c.area));
    EXPECT_EQ(chain->IsAnticlockwise(), c.area > 0);
}

// The expected areas follow from the cross products of successive corners. For the sharp
// anticlockwise chain, (100, 50) with (100, 60) gives 1000, (100, 60) with (-80, -20) gives 2800,
// and the terms at the origin give 0; half of 3800 is 1900.
INSTANTIATE_TEST_SUITE_P(
    Chains, OpenChainTest,
    testing::Values(OpenChainCase{"Anticlockwise", {{0, 0}, {10, 0}, {10, 10}}, 50},
                    OpenChainCase{"Clockwise", {{0, 0}, {0, 10}, {10, 10}}, -50},
                    // The last side runs back past the start and meets the closing side at a
                    // corner of about 10 degrees: the end point decides the orientation, which
                    // comes out the other way round where the closing side is left out.
                    OpenChainCase{"SharpLastCornerAnticlockwise",
                                  {{0, 0}, {100, 50}, {100, 60}, {-80, -20}},
                                  1900},
                    OpenChainCase{"SharpLastCornerClockwise",
                                  {{0, 0}, {100, -50}, {100, -60}, {-80, 20}},
                                  -1900}),
    [](const testing::TestParamInfo<OpenChainCase>& info) { return info.param.name; });

// An area up to Constants::MIN_MODEL_SIZE squared (1e-6 mm^2 by default) counts as zero, for the
// orientation and for the centroid alike, on both ways of summing it: the plain straight loop and
// the loop whose curves do not all meet.
struct NegligibleAreaCase {
    std::string name;
    std::vector<Edge> edges;  // a closed loop
    double area;
    bool counts;  // anticlockwise, and with a centroid
};

class NegligibleAreaTest : public testing::TestWithParam<NegligibleAreaCase> {};

TEST_P(NegligibleAreaTest, AreaUpToTheModelSizeSquaredIsZero) {
    const NegligibleAreaCase& c = GetParam();
    const auto loop = MakeChain(c.edges);
    auto polygon = brel::CreationSeam::CreateStandardPolygon();
    // The polygon is given a bare pointer while `loop` keeps ownership. Being declared first,
    // `loop` is also destroyed after the polygon.
    ASSERT_TRUE(polygon->AddLoop(loop.Get()));
    Vector2d centroid;
    ScopedConstants constants;
    // Fixes the threshold at 0.001 squared, 1e-6, whatever the default is. The areas in the table,
    // 5e-7 and 2e-6, lie on either side of it.
    Constants::MIN_MODEL_SIZE = 0.001;

    // The area itself is not rounded to zero: 5e-7 must still come back as 5e-7. Only the
    // orientation and the centroid apply the threshold.
    EXPECT_NEAR(SignedArea(*loop), c.area, 1e-9 * c.area);
    EXPECT_EQ(loop->IsAnticlockwise(), c.counts);
    EXPECT_EQ(polygon->CalculateCentroid(centroid), c.counts);
}

// Thin triangles over (0, 0) - (1, 0) of height h, area h / 2; the broken ones run their long side
// as two curves with a gap at its middle point, which lies on the side.
std::vector<Edge> ThinTriangle(double height) {
    return EdgesOf({{0, 0}, {1, 0}, {0, height}});
}
std::vector<Edge> BrokenThinTriangle(double height) {
    // Only the upper half of the long side is a curve; the stretch from (1, 0) to (0.5, height /
    // 2) is the gap. Since that gap runs along the side, bridging it with a straight line leaves
    // the area at height / 2, the same as for the unbroken triangle.
    return {{{0, 0}, {1, 0}}, {{0.5, height / 2}, {0, height}}, {{0, height}, {0, 0}}};
}

INSTANTIATE_TEST_SUITE_P(
    Areas, NegligibleAreaTest,
    testing::Values(
        NegligibleAreaCase{"StraightHalfTheSquare", ThinTriangle(1e-6), 5e-7, false},
        NegligibleAreaCase{"BrokenHalfTheSquare", BrokenThinTriangle(1e-6), 5e-7, false},
        NegligibleAreaCase{"StraightTwiceTheSquare", ThinTriangle(4e-6), 2e-6, true},
        NegligibleAreaCase{"BrokenTwiceTheSquare", BrokenThinTriangle(4e-6), 2e-6, true}),
    [](const testing::TestParamInfo<NegligibleAreaCase>& info) { return info.param.name; });

struct GapCase {
    std::string name;
    Vector2d lastEnd;  // the chain starts at (0, 0)
    double lengthEps;
    bool closed;
};

class ClosureTest : public testing::TestWithParam<GapCase> {};

// Five vertices of an open chain make four sides, the last running from (0, 100) to `lastEnd`. As
// the chain starts at the origin, the gap is simply the length of `lastEnd`.
TEST_P(ClosureTest, ClosedWhenTheEndsAreWithinLengthEps) {
    const GapCase& c = GetParam();
    ScopedConstants constants;
    Constants::LENGTH_EPS = c.lengthEps;
    const auto loop = MakeLoop(
        {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {c.lastEnd.GetX(), c.lastEnd.GetY()}}, false);

    EXPECT_EQ(loop->IsClosed(), c.closed);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ClosureTest,
                         testing::Values(GapCase{"NoGap", {0, 0}, 1.0, true},
                                         GapCase{"JustInside", {0, 0.999}, 1.0, true},
                                         GapCase{"AtTolerance", {0, 1.0}, 1.0, true},
                                         GapCase{"JustOutside", {0, 1.001}, 1.0, false},
                                         GapCase{"DiagonalInside", {0.7, 0.7}, 1.0, true},
                                         GapCase{"DiagonalOutside", {0.8, 0.8}, 1.0, false},
                                         GapCase{"SmallerTolerance", {0, 0.5}, 0.1, false},
                                         GapCase{"LargerTolerance", {0, 5}, 10.0, true}),
                         [](const testing::TestParamInfo<GapCase>& info) {
                             return info.param.name;
                         });

struct RectangleCase {
    std::string name;
    std::vector<Edge> edges;
    bool rectangle;
};

// Each side brings its own two end points, so neighbours need not meet. The cases with gaps at the
// corners need this, as a plain vertex list would share every corner.
std::vector<Edge> Sides(std::vector<std::pair<Vector2d, Vector2d>> sides) {
    std::vector<Edge> edges;
    for (const auto& [start, end] : sides) {
        edges.push_back({start, end});
    }
    return edges;
}

// No tolerance is set here, so the rows hold for the default constants. They expect the angle
// limit between 0.5e-6 and 2e-6 and the length limit between 0.9 and 1.1; changing a default
// beyond these breaks them.
std::vector<RectangleCase> RectangleCases() {
    // Right angles off by a given angle: the last corner moved sideways by height * angle.
    const auto skewed = [](double angle) {
        // The left side is 50 high, so moving its top by 50 * angle tilts it by very nearly
        // `angle` radians: 2e-6 moves the corner by 1e-4.
        return EdgesOf({{0, 0}, {100, 0}, {100, 50}, {50 * angle, 50}});
    };
    // The top side longer than the bottom one, which leaves that much of a gap at the start.
    const auto longTop = [](double excess) {
        // The excess appears twice: the top is 100 + excess long against 100 below, and the chain
        // ends at (-excess, 0), that far from its start. At 1.1 both the side lengths and the
        // closure are out of tolerance.
        return Sides({{{0, 0}, {100, 0}},
                      {{100, 0}, {100, 50}},
                      {{100, 50}, {-excess, 50}},
                      {{-excess, 50}, {-excess, 0}}});
    };
    // Equal sides at right angles and a closed loop, but the top side shifted off the corners.
    const auto shiftedTop = [](double shift) {
        // The top keeps its length of 100 and the chain ends exactly where it starts, so the
        // distance at the two upper corners is the only thing that can rule the shape out.
        return Sides({{{0, 0}, {100, 0}},
                      {{100, 0}, {100, 50}},
                      {{100 + shift, 50}, {shift, 50}},
                      {{0, 50}, {0, 0}}});
    };
    // Several rows fail for a single reason. "FiveSides" outlines a true 100 x 50 rectangle but
    // splits the bottom in two, "Parallelogram" has equal opposite sides but no right angles, and
    // "Open" has four curves but stops at (0, 10), 10 short of its start.
    return {
        {"Axis", EdgesOf(Rectangle(0, 0, 100, 50)), true},
        {"Clockwise", EdgesOf(Reversed(Rectangle(0, 0, 100, 50))), true},
        {"Rotated", EdgesOf(RotatedRectangle({3, 4}, 100, 50, 0.3)), true},
        {"RotatedSquare", EdgesOf(RotatedRectangle({0, 0}, 70, 70, kPi / 4)), true},
        {"RightAngleJustInside", skewed(0.5e-6), true},
        {"RightAngleJustOutside", skewed(2e-6), false},
        {"OppositeSidesJustInside", longTop(0.9), true},
        {"OppositeSidesJustOutside", longTop(1.1), false},
        {"CornersApartJustInside", shiftedTop(0.5), true},
        {"CornersApartOutside", shiftedTop(1.5), false},
        // Every joint within LENGTH_EPS, yet the top side 1.8 longer than the bottom one.
        {"OppositeSidesApartByTheJoints",
         Sides({{{0, 0}, {100, 0}},
                {{100, 0}, {100, 50}},
                {{100.9, 50}, {-0.9, 50}},
                {{0, 50}, {0, 0}}}),
         false},
        {"SideNotLongerThanLengthEps", EdgesOf(Rectangle(0, 0, 100, 0.9)), false},
        {"Parallelogram", EdgesOf({{0, 0}, {100, 0}, {120, 50}, {20, 50}}), false},
        {"FiveSides", EdgesOf({{0, 0}, {50, 0}, {100, 0}, {100, 50}, {0, 50}}), false},
        {"ThreeSides", EdgesOf({{0, 0}, {100, 0}, {0, 50}}), false},
        {"ArcSide", EdgesOf(RoundedTop(0.5)), false},
        {"Open", EdgesOf({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 10}}, false), false},
    };
}

class RectangleTest : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleTest, RecognisesRectanglesWithinTheTolerances) {
    EXPECT_EQ(MakeChain(GetParam().edges)->IsRectangle(), GetParam().rectangle);
}

INSTANTIATE_TEST_SUITE_P(Loops, RectangleTest, testing::ValuesIn(RectangleCases()),
                         [](const testing::TestParamInfo<RectangleCase>& info) {
                             return info.param.name;
                         });

TEST(RectangleTest, FollowsTheToleranceConstants) {
    ScopedConstants constants;
    // The same loop is asked before and after the constant changes, so IsRectangle must use the
    // current tolerance and not one kept from when the loop was built. Its skew of 2e-6 passes
    // once the limit is 1e-5.
    const auto slightlySkewed = MakeLoop({{0, 0}, {100, 0}, {100, 50}, {50 * 2e-6, 50}});
    EXPECT_FALSE(slightlySkewed->IsRectangle());
    Constants::ANGLE_EPS = 1e-5;
    EXPECT_TRUE(slightlySkewed->IsRectangle());

    const auto narrow = MakeLoop(Rectangle(0, 0, 100, 0.9));
    // A side must be longer than LENGTH_EPS to count. The side of 0.9 is too short under the
    // default, as the table above expects, and long enough once the limit is 0.5.
    Constants::LENGTH_EPS = 0.5;
    EXPECT_TRUE(narrow->IsRectangle());
}

struct ArcBoxCase {
    std::string name;
    double startDegrees;
    double sweepDegrees;
    Box3d box;  // of an arc of radius 10 around the origin
};

class ArcBoxTest : public testing::TestWithParam<ArcBoxCase> {};

// An arc's box is spanned by its two end points and those of the points at 0, 90, 180 and 270
// degrees that it passes. The rows vary which of them lie within the sweep.
TEST_P(ArcBoxTest, IncludesTheExtremePointsTheArcPasses) {
    const ArcBoxCase& c = GetParam();
    const auto loop = IPolyCurve::Create();
    // The table is in degrees and the arc takes radians. A negative sweep runs clockwise.
    loop->AppendCurve(
        IArc2d::Create({0, 0}, 10, c.startDegrees * kPi / 180, c.sweepDegrees * kPi / 180));

    EXPECT_TRUE(Near(loop->GetBox(), c.box, 1e-9));
}

// Coordinates at 10 and 40 degrees on the circle of radius 10, kPi / 18 being 10 degrees: about
// 9.85 and 1.74, then 7.66 and 6.43.
const double kCos10 = 10 * std::cos(kPi / 18);
const double kSin10 = 10 * std::sin(kPi / 18);
const double kCos40 = 10 * std::cos(4 * kPi / 18);
const double kSin40 = 10 * std::sin(4 * kPi / 18);
const double kHalfRoot2 = 10 * std::sqrt(0.5);

// An arc from 350 degrees sweeping 20 crosses 360 and so passes (10, 0), which sets its right
// bound, while its ends at 9.85 set the left one. The row starting at -10 is the same arc and must
// give the same box. From 10 to 40 degrees no axis is crossed and the ends alone decide.
INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcBoxTest,
    testing::Values(
        ArcBoxCase{"QuarterOverTheTop", 45, 90, Box2d(-kHalfRoot2, kHalfRoot2, kHalfRoot2, 10)},
        ArcBoxCase{"ClockwiseOverTheRight", 45, -90,
                   Box2d(kHalfRoot2, -kHalfRoot2, 10, kHalfRoot2)},
        ArcBoxCase{"WrappingOverTheRight", 350, 20, Box2d(kCos10, -kSin10, 10, kSin10)},
        ArcBoxCase{"NegativeStartOverTheRight", -10, 20, Box2d(kCos10, -kSin10, 10, kSin10)},
        ArcBoxCase{"NoExtremePassed", 10, 30, Box2d(kCos40, kSin10, kCos10, kSin40)},
        ArcBoxCase{"ThreeQuarters", 0, 270, Box2d(-10, -10, 10, 10)},
        ArcBoxCase{"ClockwiseThreeQuarters", 0, -270, Box2d(-10, -10, 10, 10)},
        ArcBoxCase{"FullCircleClockwise", 57, -360, Box2d(-10, -10, 10, 10)}),
    [](const testing::TestParamInfo<ArcBoxCase>& info) { return info.param.name; });

TEST(LoopTest, CloneIsDeep) {
    const auto loop = MakeLoop(Rectangle(0, 0, 100, 50));
    const auto clone = loop->Clone();

    // The new line reaches (500, 500), far outside the rectangle. If the clone shared its curves
    // with the original, the original's count and box below would change too.
    ASSERT_TRUE(clone->AppendCurve(ILine2d::Create({0, 0}, {500, 500})));

    EXPECT_EQ(clone->GetCurveCount(), 5);
    EXPECT_EQ(loop->GetCurveCount(), 4);
    EXPECT_TRUE(Near(loop->GetBox(), Box2d(0, 0, 100, 50), 0));
}

TEST(LoopTest, GetCurveHandsOutIndependentCopiesOfEachKind) {
    const auto loop = MakeLoop(RoundedTop(0.5));

    // Curve 2 is the arc over the top, running from (100, 50) to (0, 50). Asking twice must give
    // two separate objects.
    const auto first = loop->GetCurve(2);
    const auto second = loop->GetCurve(2);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
    const auto* arc = dynamic_cast<const IArc2d*>(first.Get());
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->GetSweepAngle(), 4 * std::atan(0.5), 1e-12);
    EXPECT_TRUE(Near(arc->GetStartPoint(), {100, 50}, 1e-9));
    EXPECT_TRUE(Near(arc->GetEndPoint(), {0, 50}, 1e-9));
    // The temporary owner lives until the end of this expression, which is enough for a null
    // check. The arc above is used over several lines and therefore needs `first` to keep it
    // alive.
    EXPECT_NE(dynamic_cast<const ILine2d*>(loop->GetCurve(3).Get()), nullptr);
}

TEST(LoopTest, GetCurvesAppendsInLoopOrderAndKeepsEarlierEntries) {
    const Vertices vertices = LShape();
    const auto loop = MakeLoop(vertices);
    CurveList curves;
    curves.push_back(ILine2d::Create({-1, -1}, {-2, -2}));
    // The address of the curve itself, not of its owner in the list, so it can be compared after
    // the list has grown.
    const ICurve2d* const earlier = curves[0].Get();

    ASSERT_TRUE(loop->GetCurves(curves));

    // The loops's curves follow the one earlier entry, hence the offset of 1 in the indexes below.
    ASSERT_EQ(curves.size(), 1 + vertices.size());
    EXPECT_EQ(curves[0].Get(), earlier);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        ASSERT_TRUE(curves[i + 1]);
        EXPECT_EQ(curves[i + 1]->GetStartPoint(), Vector2d(vertices[i].x, vertices[i].y));
    }
}

// Curves of another implementation, as a host or a test double would hand them in.
struct Destructions {
    // Kept outside the curves so that it can still be read once they are gone.
    int count = 0;
};

class ForeignLine : public ILine2d {
public:
    ForeignLine(Vector2d start, Vector2d end, Destructions* destructions)
        : m_start(start), m_end(end), m_destructions(destructions) {}
    ~ForeignLine() override { ++m_destructions->count; }
    double GetLength() const override { return (m_end - m_start).Length(); }
    Intervald GetParameterRange() const override { return {0, GetLength()}; }
    Vector2d GetPointAt(double t) const override {
        // The parameter is the distance from the start, from 0 to the length. A line of length
        // zero would divide by zero here.
        return m_start + (m_end - m_start) * (t / GetLength());
    }
    Vector2d GetTangentAt(double) const override { return (m_end - m_start) * (1 / GetLength()); }
    // Gives an empty owner, so a loop that relied on cloning would end up without a curve. It has
    // to read the end points instead.
    OwnerPtr<ICurve2d> Clone() const override { return {}; }
    Vector2d GetStartPoint() const override { return m_start; }
    Vector2d GetEndPoint() const override { return m_end; }

private:
    Vector2d m_start;
    Vector2d m_end;
    Destructions* m_destructions;
};

class ForeignArc : public IArc2d {
public:
    explicit ForeignArc(Destructions* destructions) : m_destructions(destructions) {}
    ~ForeignArc() override { ++m_destructions->count; }
    double GetLength() const override { return 0; }  // not what the loop reads
    Intervald GetParameterRange() const override { return {}; }
    Vector2d GetPointAt(double) const override { return {}; }
    Vector2d GetTangentAt(double) const override { return {}; }
    OwnerPtr<ICurve2d> Clone() const override { return {}; }
    // Center, radius, start angle and sweep are the values the test expects back; the points,
    // tangents and range above are only default values.
    Vector2d GetCenter() const override { return {1, 2}; }
    double GetRadius() const override { return 3; }
    double GetStartAngle() const override { return 0.5; }
    double GetSweepAngle() const override { return -1.0; }

private:
    Destructions* m_destructions;
};

// A curve that is neither a line nor an arc.
class ForeignCurve : public ICurve2d {
public:
    explicit ForeignCurve(Destructions* destructions) : m_destructions(destructions) {}
    ~ForeignCurve() override { ++m_destructions->count; }
    double GetLength() const override { return 1; }
    Intervald GetParameterRange() const override { return {0, 1}; }
    Vector2d GetPointAt(double t) const override { return {t, 0}; }
    Vector2d GetTangentAt(double) const override { return {1, 0}; }
    OwnerPtr<ICurve2d> Clone() const override { return {}; }

private:
    Destructions* m_destructions;
};

TEST(AppendCurveTest, ReadsForeignLinesAndArcsThroughTheirInterfaces) {
    // Declared before the inner block, so the loop and the curves taken from it are gone when the
    // count is checked.
    Destructions destructions;
    {
        const auto loop = IPolyCurve::Create();
        EXPECT_TRUE(
            loop->AppendCurve(OwnerPtr<ICurve2d>(new ForeignLine({0, 0}, {4, 0}, &destructions))));
        EXPECT_TRUE(loop->AppendCurve(OwnerPtr<ICurve2d>(new ForeignArc(&destructions))));
        ASSERT_EQ(loop->GetCurveCount(), 2);

        const auto line = loop->GetCurve(0);
        EXPECT_EQ(line->GetStartPoint(), Vector2d(0, 0));
        EXPECT_EQ(line->GetEndPoint(), Vector2d(4, 0));
        const auto curve = loop->GetCurve(1);
        const auto* arc = dynamic_cast<const IArc2d*>(curve.Get());
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->GetCenter(), Vector2d(1, 2));
        EXPECT_EQ(arc->GetRadius(), 3.0);
        EXPECT_EQ(arc->GetStartAngle(), 0.5);
        EXPECT_EQ(arc->GetSweepAngle(), -1.0);
        // Radius 3 times a sweep of size 1. The foreign arc itself reports 0, so the length must
        // have been worked out from the radius and sweep.
        EXPECT_NEAR(arc->GetLength(), 3.0, 1e-12);
    }
    // Two curves were handed over, so a smaller count would mean that one was leaked.
    EXPECT_EQ(destructions.count, 2);
}

TEST(AppendCurveTest, DropsEmptyOwnersAndUnknownCurvesButDestroysThemOnce) {
    Destructions destructions;
    {
        const auto loop = IPolyCurve::Create();
        EXPECT_FALSE(loop->AppendCurve(OwnerPtr<ICurve2d>()));
        // Ownership passes even when the curve is refused: the caller gets false and no longer has
        // the curve, and the count after the block shows it was destroyed.
        EXPECT_FALSE(loop->AppendCurve(OwnerPtr<ICurve2d>(new ForeignCurve(&destructions))));
        EXPECT_EQ(loop->GetCurveCount(), 0);
    }
    EXPECT_EQ(destructions.count, 1);
}

TEST(AppendCurveTest, KeepsAChainThatDoesNotMeetAsGiven) {
    // The 10 x 5 rectangle whose top side breaks at x = 5: the curve ending at (5, 5) is followed
    // by one starting at (5, 7). Nothing is moved; the gap counts as a straight side, which adds
    // the triangle (5, 5), (5, 7), (0, 5).
    const auto chain = MakeChain({{{0, 0}, {10, 0}},
                                  {{10, 0}, {10, 5}},
                                  {{10, 5}, {5, 5}},
                                  {{5, 7}, {0, 5}},
                                  {{0, 5}, {0, 0}}});

    ASSERT_EQ(chain->GetCurveCount(), 5);
    EXPECT_EQ(chain->GetCurve(2)->GetEndPoint(), Vector2d(5, 5));
    EXPECT_EQ(chain->GetCurve(3)->GetStartPoint(), Vector2d(5, 7));
    // Closure looks only at the chain's first and last points, both (0, 0) here. The break of 2 in
    // the middle does not matter to it.
    EXPECT_TRUE(chain->IsClosed());
    // The rectangle gives 50. The triangle has a base of 2 from (5, 5) to (5, 7) and a height of
    // 5, which adds 5.
    EXPECT_NEAR(SignedArea(*chain), 55, 1e-12);
    // The top is 7, not 5, because the curve starting at (5, 7) is kept where it was given.
    EXPECT_TRUE(Near(chain->GetBox(), Box2d(0, 0, 10, 7), 0));
}

}  // namespace
