/*
 * Checks lines and arcs as curves measured by arc length: a parameter is a distance travelled from
 * the start point. Arcs are built either from center, radius, start angle and sweep, or from two
 * ends and a bulge, which can also yield a line. Expected points come from OnCircle or from
 * hand-computed values. Tables of cases feed the parameterised tests, and separate tables hold
 * degenerate input, which must give defined answers (zero length, a straight line or NaN) instead
 * of a failed creation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "GeometryExpect.h"
#include "Shapes.h"

namespace {

using brel::IArc2d;
using brel::ICurve2d;
using brel::ILine2d;
using brel::Vector2d;
using brel::test::kPi;
using brel::test::Near;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTight = 1e-9;

// Reference point computed apart from the arc code, with the angle in radians, anticlockwise from
// the x axis: center (10, 20), radius 5 and angle pi/2 give (10, 25).
Vector2d OnCircle(const Vector2d& center, double radius, double angle) {
    return center + Vector2d(std::cos(angle), std::sin(angle)) * radius;
}

// The ends differ by (3, 4), so the length is 5 and the direction (0.6, 0.8). Parameter 2.5 is
// halfway, at (2.5, 4); -5 steps back one whole length to (-2, -2).
TEST(LineTest, AnswersByArcLengthFromItsStart) {
    const auto line = ILine2d::Create({1, 2}, {4, 6});

    EXPECT_DOUBLE_EQ(line->GetLength(), 5.0);
    EXPECT_EQ(line->GetParameterRange(), brel::Intervald(0.0, 5.0));
    EXPECT_EQ(line->GetStartPoint(), Vector2d(1, 2));
    EXPECT_EQ(line->GetEndPoint(), Vector2d(4, 6));
    EXPECT_TRUE(Near(line->GetPointAt(2.5), {2.5, 4}, kTight));
    EXPECT_TRUE(Near(line->GetTangentAt(1.0), {0.6, 0.8}, kTight));
    EXPECT_TRUE(Near(line->GetEndTangent(), {0.6, 0.8}, kTight));
    // Beyond its ends the line goes on.
    EXPECT_TRUE(Near(line->GetPointAt(-5.0), {-2, -2}, kTight));
    EXPECT_TRUE(Near(line->GetPointAt(10.0), {7, 10}, kTight));
}

// Normalising a zero vector would divide 0 by 0. The tangent must be exactly zero instead, and
// every parameter, even 7, must stay at the single point without turning into NaN.
TEST(LineTest, ZeroLengthLineHasNoDirection) {
    const auto line = ILine2d::Create({3, -3}, {3, -3});

    EXPECT_EQ(line->GetLength(), 0.0);
    EXPECT_EQ(line->GetTangentAt(0.0), Vector2d::Zero);
    EXPECT_EQ(line->GetEndTangent(), Vector2d::Zero);
    EXPECT_EQ(line->GetPointAt(7.0), Vector2d(3, -3));
    EXPECT_EQ(line->GetEndPoint(), Vector2d(3, -3));
}

TEST(LineTest, CloneIsAnEqualLine) {
    const auto line = ILine2d::Create({-1, 0}, {2, 5});
    const auto clone = line->Clone();

    ASSERT_NE(dynamic_cast<const ILine2d*>(clone.Get()), nullptr);
    // The cast brings both pointers to the same base type, so the comparison is between object
    // addresses: the clone must be a separate object.
    EXPECT_NE(clone.Get(), static_cast<const ICurve2d*>(line.Get()));
    EXPECT_EQ(clone->GetStartPoint(), line->GetStartPoint());
    EXPECT_EQ(clone->GetEndPoint(), line->GetEndPoint());
}

// Angles are in radians. The sign of the sweep gives the direction, positive being anticlockwise,
// while the length uses its absolute value.
struct ArcCase {
    std::string name;
    Vector2d center;
    double radius;
    double startAngle;
    double sweep;
};

class ArcTest : public testing::TestWithParam<ArcCase> {};

TEST_P(ArcTest, FollowsItsCircleInTheDirectionOfItsSweep) {
    const ArcCase& c = GetParam();
    const auto arc = IArc2d::Create(c.center, c.radius, c.startAngle, c.sweep);
    const double length = c.radius * std::abs(c.sweep);

    EXPECT_NEAR(arc->GetLength(), length, kTight);
    EXPECT_EQ(arc->GetParameterRange().GetMin(), 0.0);
    EXPECT_NEAR(arc->GetParameterRange().GetMax(), length, kTight);
    EXPECT_TRUE(Near(arc->GetStartPoint(), OnCircle(c.center, c.radius, c.startAngle), kTight));
    EXPECT_TRUE(
        Near(arc->GetEndPoint(), OnCircle(c.center, c.radius, c.startAngle + c.sweep), kTight));
    EXPECT_TRUE(Near(arc->GetPointAt(length / 2),
                     OnCircle(c.center, c.radius, c.startAngle + c.sweep / 2), kTight));
    // Exact equality on purpose: the end answers must agree to the last bit with evaluating at the
    // range's maximum, so callers may use either.
    EXPECT_EQ(arc->GetEndPoint(), arc->GetPointAt(arc->GetParameterRange().GetMax()));
    EXPECT_EQ(arc->GetEndTangent(), arc->GetTangentAt(arc->GetParameterRange().GetMax()));

    // The tangent is the unit direction of travel: compare it with a central difference (a step
    // in proportion to the radius keeps both its rounding and its truncation far below 1e-6).
    const double step = 1e-4 * c.radius;
    // At t = 0 and t = length one of the two samples lies a step outside the range, so this also
    // relies on the arc continuing along its circle beyond its ends.
    for (const double t : {0.0, 0.3 * length, length}) {
        const Vector2d tangent = arc->GetTangentAt(t);
        const Vector2d travelled =
            (arc->GetPointAt(t + step) - arc->GetPointAt(t - step)) * (0.5 / step);
        EXPECT_NEAR(tangent.Length(), 1.0, kTight) << "at t = " << t;
        EXPECT_TRUE(Near(tangent, travelled, 1e-6)) << "at t = " << t;
        EXPECT_NEAR((arc->GetPointAt(t) - c.center).Length(), c.radius, kTight);
    }
}

// The full circles sit exactly on the largest sweep allowed, 2 * pi, and must not be taken for
// undefined. A start angle of 7.5 * pi is equivalent to 1.5 * pi, so that arc starts at (1, -2).
// The far-away arc is only 4e4 * 0.01 = 400 long, which tests precision against large coordinates.
INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcTest,
    testing::Values(ArcCase{"QuarterAnticlockwise", {10, 20}, 5, 0, kPi / 2},
                    ArcCase{"QuarterClockwise", {10, 20}, 5, 0, -kPi / 2},
                    ArcCase{"MajorAnticlockwise", {-3, 4}, 2, kPi / 4, 1.5 * kPi},
                    ArcCase{"MajorClockwise", {-3, 4}, 2, kPi / 4, -1.5 * kPi},
                    ArcCase{"FullCircleAnticlockwise", {0, 0}, 7, 1.0, 2 * kPi},
                    ArcCase{"FullCircleClockwise", {0, 0}, 7, 1.0, -2 * kPi},
                    ArcCase{"NegativeStartAngle", {1, 1}, 3, -0.75 * kPi, kPi / 3},
                    ArcCase{"StartAngleBeyondATurn", {1, 1}, 3, 7.5 * kPi, -kPi / 3},
                    ArcCase{"LargeRadiusFarAway", {1e5, -2e5}, 4e4, 2.0, 0.01}),
    [](const testing::TestParamInfo<ArcCase>& info) { return info.param.name; });

// The bulge is the tangent of a quarter of the sweep: 1 gives a half circle, 3 gives 4 * atan(3),
// about 5.0 radians and so more than half a turn. Its sign is the sign of the sweep.
struct BulgeCase {
    std::string name;
    Vector2d start;
    Vector2d end;
    double bulge;
};

class BulgeArcTest : public testing::TestWithParam<BulgeCase> {};

TEST_P(BulgeArcTest, RunsFromStartToEndWithTheSagittaOfTheBulge) {
    const BulgeCase& c = GetParam();
    const auto curve = IArc2d::CreateFromBulge(c.start, c.end, c.bulge);
    // The factory returns a general curve, as the result may be a line; the cast proves it is an
    // arc and gives access to radius and sweep. The pointer is borrowed, so curve must stay alive.
    const auto* arc = dynamic_cast<const IArc2d*>(curve.Get());
    ASSERT_NE(arc, nullptr);
    // The arc is kept as center, radius and angles, so its points are as exact as rounding
    // relative to the radius allows (which is large for an almost straight arc).
    const double tolerance = kTight + 1e-15 * arc->GetRadius();

    EXPECT_NEAR(arc->GetSweepAngle(), 4 * std::atan(c.bulge), kTight);
    // For the almost straight case, a chord of 100 with bulge 1e-6 gives a radius of about 2.5e7,
    // which widens the tolerance from 1e-9 to about 2.6e-8.
    EXPECT_TRUE(Near(arc->GetStartPoint(), c.start, tolerance));
    EXPECT_TRUE(Near(arc->GetEndPoint(), c.end, tolerance));
    // The arc's middle lies |bulge| * chord / 2 off the chord's middle, to the right of the
    // chord for an anticlockwise (positive) bulge.
    const Vector2d chord = c.end - c.start;
    const Vector2d offset = arc->GetPointAt(arc->GetLength() / 2) - (c.start + c.end) * 0.5;
    EXPECT_NEAR(offset.Length(), std::abs(c.bulge) * chord.Length() / 2, tolerance);
    // For the half circle from (0, 0) to (2, 0) with bulge 1, the offset is (0, -1) and the cross
    // product -2, so both sides are true. With bulge -1 both are false.
    EXPECT_EQ(chord.Cross(offset) < 0, c.bulge > 0);
}

INSTANTIATE_TEST_SUITE_P(Bulges, BulgeArcTest,
                         testing::Values(BulgeCase{"HalfCircleAnticlockwise", {0, 0}, {2, 0}, 1.0},
                                         BulgeCase{"HalfCircleClockwise", {0, 0}, {2, 0}, -1.0},
                                         BulgeCase{"MinorAnticlockwise", {3, 4}, {-2, 7}, 0.25},
                                         BulgeCase{"MinorClockwise", {3, 4}, {-2, 7}, -0.7},
                                         BulgeCase{"MajorAnticlockwise", {0, 10}, {0, -10}, 3.0},
                                         BulgeCase{"MajorClockwise", {0, 10}, {0, -10}, -3.0},
                                         BulgeCase{"AlmostStraight", {0, 0}, {100, 0}, 1e-6}),
                         [](const testing::TestParamInfo<BulgeCase>& info) {
                             return info.param.name;
                         });

// Input from which no arc can be made: no bulge, no chord, or a number that is not finite. The
// result must then be a line.
struct StraightBulgeCase {
    std::string name;
    Vector2d start;
    Vector2d end;
    double bulge;
};

class BulgeLineTest : public testing::TestWithParam<StraightBulgeCase> {};

TEST_P(BulgeLineTest, GivesTheLineFromStartToEnd) {
    const StraightBulgeCase& c = GetParam();
    const auto curve = IArc2d::CreateFromBulge(c.start, c.end, c.bulge);
    const auto* line = dynamic_cast<const ILine2d*>(curve.Get());
    ASSERT_NE(line, nullptr);

    // NaN never compares equal to itself, so the ends can be compared only when finite. Otherwise
    // the length must be NaN, even for an infinite end, where a plain distance would be infinite.
    if (c.start.IsFinite() && c.end.IsFinite()) {
        EXPECT_EQ(line->GetStartPoint(), c.start);
        EXPECT_EQ(line->GetEndPoint(), c.end);
    } else {
        EXPECT_TRUE(std::isnan(line->GetLength()));
    }
}

// A bad bulge with finite ends still gives a usable line; only bad ends make it undefined.
// Coincident ends count as straight even with bulge 1, since a chord of length 0 fixes no circle.
INSTANTIATE_TEST_SUITE_P(Straight, BulgeLineTest,
                         testing::Values(StraightBulgeCase{"ZeroBulge", {0, 0}, {5, 5}, 0.0},
                                         StraightBulgeCase{"CoincidentEnds", {5, 5}, {5, 5}, 1.0},
                                         StraightBulgeCase{"NaNBulge", {0, 0}, {5, 5}, kNaN},
                                         StraightBulgeCase{"InfiniteBulge", {0, 0}, {5, 5}, kInf},
                                         StraightBulgeCase{"NaNStart", {kNaN, 0}, {5, 5}, 0.5},
                                         StraightBulgeCase{"InfiniteEnd", {0, 0}, {5, -kInf}, 0.5}),
                         [](const testing::TestParamInfo<StraightBulgeCase>& info) {
                             return info.param.name;
                         });

struct DegenerateArcCase {
    std::string name;
    Vector2d center;
    double radius;
    double startAngle;
    double sweep;
    bool undefined;  // NaN answers; otherwise length 0 at the start point
};

class DegenerateArcTest : public testing::TestWithParam<DegenerateArcCase> {};

TEST_P(DegenerateArcTest, AnswersLengthZeroOrNaN) {
    const DegenerateArcCase& c = GetParam();
    const auto arc = IArc2d::Create(c.center, c.radius, c.startAngle, c.sweep);
    // Creation succeeds even for undefined input; the problem shows only in the answers.
    ASSERT_TRUE(arc);

    // The four numbers are kept as given.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    EXPECT_TRUE(same(arc->GetRadius(), c.radius));
    EXPECT_TRUE(same(arc->GetStartAngle(), c.startAngle));
    EXPECT_TRUE(same(arc->GetSweepAngle(), c.sweep));
    if (c.undefined) {
        EXPECT_TRUE(std::isnan(arc->GetLength()));
        // Checked as not finite, so the test does not demand that each coordinate be NaN.
        EXPECT_FALSE(arc->GetPointAt(0.0).IsFinite());
        EXPECT_FALSE(arc->GetEndTangent().IsFinite());
    } else {
        EXPECT_EQ(arc->GetLength(), 0.0);
        // With zero radius this is the center itself; with zero sweep it is the point at the start
        // angle, about (3.633, 3.438) for the case below.
        const Vector2d start = OnCircle(c.center, c.radius, c.startAngle);
        EXPECT_TRUE(Near(arc->GetStartPoint(), start, kTight));
        EXPECT_TRUE(Near(arc->GetEndPoint(), start, kTight));
        // Like a line of zero length, such an arc has no direction of travel, so its tangent is
        // the zero vector and not a unit one.
        EXPECT_EQ(arc->GetTangentAt(0.0), Vector2d::Zero);
    }
}

// Zero radius or sweep is still a defined arc of length 0, while a negative radius, a sweep over 2
// * pi or a number that is not finite makes the arc undefined.
INSTANTIATE_TEST_SUITE_P(
    Degenerate, DegenerateArcTest,
    testing::Values(DegenerateArcCase{"ZeroRadius", {1, 2}, 0.0, 0.5, 1.0, false},
                    DegenerateArcCase{"ZeroSweep", {1, 2}, 3.0, 0.5, 0.0, false},
                    DegenerateArcCase{"NegativeRadius", {1, 2}, -3.0, 0.5, 1.0, true},
                    DegenerateArcCase{
                        "SweepBeyondAFullTurn", {1, 2}, 3.0, 0.5, 2 * kPi + 0.1, true},
                    DegenerateArcCase{"NaNCenter", {kNaN, 2}, 3.0, 0.5, 1.0, true},
                    DegenerateArcCase{"InfiniteRadius", {1, 2}, kInf, 0.5, 1.0, true},
                    DegenerateArcCase{"NaNStartAngle", {1, 2}, 3.0, kNaN, 1.0, true},
                    DegenerateArcCase{"NaNSweep", {1, 2}, 3.0, 0.5, kNaN, true}),
    [](const testing::TestParamInfo<DegenerateArcCase>& info) { return info.param.name; });

// The negative sweep makes sure the clone keeps the direction. Values are compared exactly,
// because a clone has to carry the same numbers, not recomputed ones.
TEST(ArcTest, CloneIsAnEqualArc) {
    const auto arc = IArc2d::Create({1, 2}, 3, 0.5, -1.25);
    const auto clone = arc->Clone();
    const auto* cloned = dynamic_cast<const IArc2d*>(clone.Get());

    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, arc.Get());
    EXPECT_EQ(cloned->GetCenter(), arc->GetCenter());
    EXPECT_EQ(cloned->GetRadius(), arc->GetRadius());
    EXPECT_EQ(cloned->GetStartAngle(), arc->GetStartAngle());
    EXPECT_EQ(cloned->GetSweepAngle(), arc->GetSweepAngle());
}

}  // namespace
