#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BrelGeometryInterface/IArc2d.h"
#include "GeometryExpect.h"
#include "Shapes.h"

namespace {

using brel::IArc2d;
using brel::Vector2d;
using namespace brel::test;

// A curve as Regularize should leave it: its start point and its sweep (0 for a line).
struct Expected {
    double x = 0.0;
    double y = 0.0;
    double sweep = 0.0;
};
using ExpectedLoop = std::vector<Expected>;

ExpectedLoop Straight(const Vertices& vertices) {
    ExpectedLoop loop;
    for (const Vertex& vertex : vertices) {
        loop.push_back({vertex.x, vertex.y});
    }
    return loop;
}

struct RegularizeCase {
    std::string name;
    std::vector<std::vector<Edge>> loops;
    bool changed;
    std::vector<ExpectedLoop> expected;
    double lengthTolerance = 0.001;
    double angleTolerance = 1e-6;
};

const double kQuarter = std::tan(kPi / 8);  // the bulge of a quarter circle

std::vector<RegularizeCase> Cases() {
    const Vertices square = Rectangle(0, 0, 100, 100);
    // A slot: the right end a half circle around (100, 50) made of two quarters.
    const Vertices slot = {{0, 0}, {100, 0, kQuarter}, {150, 50, kQuarter}, {100, 100}, {0, 100}};
    const ExpectedLoop mergedSlot = {{0, 0}, {100, 0, kPi}, {100, 100}, {0, 100}};
    // The slot's second quarter starting 1e-5 rad further round its circle: a gap of 0.0005.
    const double gapAngle = 1e-5;
    const std::vector<Edge> slotWithGap = {
        {{0, 0}, {100, 0}},
        {{100, 0}, {150, 50}, kQuarter},
        {{100 + 50 * std::cos(gapAngle), 50 + 50 * std::sin(gapAngle)},
         {100, 100},
         std::tan((kPi / 2 - gapAngle) / 4)},
        {{100, 100}, {0, 100}},
        {{0, 100}, {0, 0}}};
    const auto bentBottom = [](double angle) {
        return EdgesOf({{0, 0}, {50, 0}, {100, 50 * std::tan(angle)}, {100, 100}, {0, 100}});
    };
    return {
        {"NothingToDoForARectangle", {EdgesOf(square)}, false, {Straight(square)}},
        {"NothingToDoForAHalfDisc",
         {EdgesOf(HalfDisc(0, 0, 30))},
         false,
         {{{-30, 0}, {30, 0, kPi}}}},
        {"LinesTurningBackAreKept",
         {EdgesOf({{0, 0}, {100, 0}, {100, 100}, {20, 100}, {60, 100}, {0, 100}})},
         false,
         {Straight({{0, 0}, {100, 0}, {100, 100}, {20, 100}, {60, 100}, {0, 100}})}},
        // Only curves shorter than the length tolerance are dropped.
        {"CurveOfExactlyTheLengthToleranceKept",
         {EdgesOf({{0, 0}, {0.001, 0}, {100, 100}, {0, 100}})},
         false,
         {}},
        {"ShortLineDropped",
         {EdgesOf({{0, 0}, {100, 0}, {100.0003, 0.0004}, {100, 100}, {0, 100}})},
         true,
         {Straight(square)}},
        {"ShortArcDropped",
         {EdgesOf({{0, 0}, {100, 0, 0.5}, {100, 0.0006}, {100, 100}, {0, 100}})},
         true,
         {Straight(square)}},
        {"CollinearLinesMerged",
         {EdgesOf({{0, 0}, {30, 0}, {70, 0}, {100, 0}, {100, 100}, {0, 100}})},
         true,
         {Straight(square)}},
        // Directions within an angle tolerance of 0 are the same direction exactly.
        {"ExactlyCollinearLinesMergedAtAngleToleranceZero",
         {EdgesOf({{0, 0}, {30, 0}, {70, 0}, {100, 0}, {100, 100}, {0, 100}})},
         true,
         {Straight(square)},
         0.001,
         0.0},
        {"BendWithinAngleToleranceMerged",
         {bentBottom(0.5e-6)},
         true,
         {{{0, 0}, {100, 50 * std::tan(0.5e-6)}, {100, 100}, {0, 100}}}},
        {"BendBeyondAngleToleranceKept", {bentBottom(2e-6)}, false, {}},
        {"LinesMergedOverADroppedCurve",
         {EdgesOf({{0, 0}, {50, 0}, {50.0004, 0.0003}, {100, 0}, {100, 100}, {0, 100}})},
         true,
         {Straight(square)}},
        {"ArcsOfOneCircleMerged", {EdgesOf(slot)}, true, {mergedSlot}},
        // The second arc starts within the length tolerance of the first one's end; the circle
        // each reports from its own ends agrees only within rounding.
        {"ArcsOfOneCircleMergedOverASmallGap",
         {slotWithGap},
         true,
         {{{0, 0}, {100, 0, kPi - gapAngle}, {100, 100}, {0, 100}}}},
        {"QuarterArcsMakeOneFullCircle",
         {EdgesOf({{50, 0, kQuarter}, {0, 50, kQuarter}, {-50, 0, kQuarter}, {0, -50, kQuarter}})},
         true,
         {{{50, 0, 2 * kPi}}}},
        {"ArcsOfDifferentCirclesKept",
         {EdgesOf({{0, 0, 0.3}, {100, 0, 0.3}, {200, 0}, {200, 100}, {0, 100}})},
         false,
         {}},
        {"ArcsRunningOverAFullTurnKept",
         // Three quarters and then a half of one circle: joined they would overlap themselves.
         {{{{50, 0}, {0, -50}, std::tan(3 * kPi / 8)},
           {{0, -50}, {0, 50}, 1.0},
           {{0, 50}, {50, 0}}}},
         false,
         {}},
        {"ArcsTurningOppositeWaysKept",
         {{{{50, 0}, {0, 50}, kQuarter}, {{0, 50}, {50, 0}, -kQuarter}}},
         false,
         {}},
        {"LinesMergedAcrossTheClosingJoint",
         {EdgesOf({{50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}})},
         true,
         {Straight(square)}},
        {"ArcsMergedAcrossTheClosingJoint",
         {EdgesOf(StartingAt(slot, 2))},
         true,
         {{{100, 0, kPi}, {100, 100}, {0, 100}, {0, 0}}}},
        {"CurveDroppedAtTheClosingJoint",
         // The next line (the first) starts where the last kept curve ends.
         {EdgesOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0.0005}})},
         true,
         {Straight({{0, 0.0005}, {100, 0}, {100, 100}, {0, 100}})}},
        {"OpenChainNotJoinedAcrossItsEnds",
         // The ends are 10 apart: within the length tolerance, but the chain is open.
         {EdgesOf({{50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {40, 0}}, false)},
         false,
         {},
         15.0},
        {"EmptyLoopRemoved", {EdgesOf(square), {}}, true, {Straight(square)}},
        {"LoopOfShortCurvesRemoved",
         {EdgesOf({{0, 0}, {0.0005, 0}, {0, 0.0005}}), EdgesOf(square)},
         true,
         {Straight(square)}},
    };
}

ExpectedLoop CurvesOf(const brel::IPolyCurve& loop) {
    ExpectedLoop curves;
    for (int i = 0; i < loop.GetCurveCount(); ++i) {
        const auto curve = loop.GetCurve(i);
        const auto* arc = dynamic_cast<const IArc2d*>(curve.Get());
        const Vector2d start = curve->GetStartPoint();
        curves.push_back({start.GetX(), start.GetY(), arc != nullptr ? arc->GetSweepAngle() : 0.0});
    }
    return curves;
}

class RegularizeTest : public testing::TestWithParam<RegularizeCase> {};

TEST_P(RegularizeTest, TidiesEachLoop) {
    const RegularizeCase& c = GetParam();
    auto polygon = brel::CreationSeam::CreateStandardPolygon();
    for (const std::vector<Edge>& edges : c.loops) {
        polygon->AddLoop(MakeChain(edges).Get());
    }
    const auto before = polygon->Clone();

    EXPECT_EQ(polygon->Regularize(c.lengthTolerance, c.angleTolerance), c.changed);

    // A case without expected loops must leave the polygon as it was.
    const bool asBefore = c.expected.empty();
    const int loopCount = asBefore ? before->GetLoopCount() : static_cast<int>(c.expected.size());
    ASSERT_EQ(polygon->GetLoopCount(), loopCount);
    for (int l = 0; l < loopCount; ++l) {
        SCOPED_TRACE("loop " + std::to_string(l));
        const auto loop = polygon->GetLoop(l);
        const ExpectedLoop expected = asBefore ? CurvesOf(*before->GetLoop(l)) : c.expected[l];
        ASSERT_EQ(loop->GetCurveCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < loop->GetCurveCount(); ++i) {
            SCOPED_TRACE("curve " + std::to_string(i));
            const auto curve = loop->GetCurve(i);
            const auto* arc = dynamic_cast<const IArc2d*>(curve.Get());
            EXPECT_TRUE(Near(curve->GetStartPoint(), {expected[i].x, expected[i].y}, 1e-9));
            EXPECT_NEAR(arc != nullptr ? arc->GetSweepAngle() : 0.0, expected[i].sweep, 1e-9);
            // The tidied chain meets at every joint.
            const int next = (i + 1) % loop->GetCurveCount();
            if (next != 0 || loop->IsClosed()) {
                EXPECT_TRUE(
                    Near(curve->GetEndPoint(), loop->GetCurve(next)->GetStartPoint(), 1e-9));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, RegularizeTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RegularizeCase>& info) {
                             return info.param.name;
                         });

// Every curve of every loop, exactly: ends, and for an arc its centre form, as hexadecimal
// floating point, so that "the same" means the same bits.
std::string Exactly(const brel::IPolygon& polygon) {
    std::string text;
    char buffer[160];
    for (int l = 0; l < polygon.GetLoopCount(); ++l) {
        const auto loop = polygon.GetLoop(l);
        text += "loop:";
        for (int i = 0; i < loop->GetCurveCount(); ++i) {
            const auto curve = loop->GetCurve(i);
            const Vector2d start = curve->GetStartPoint();
            const Vector2d end = curve->GetEndPoint();
            std::snprintf(buffer, sizeof buffer, " %a,%a->%a,%a", start.GetX(), start.GetY(),
                          end.GetX(), end.GetY());
            text += buffer;
            if (const auto* arc = dynamic_cast<const IArc2d*>(curve.Get())) {
                std::snprintf(buffer, sizeof buffer, " arc %a,%a r %a from %a sweep %a",
                              arc->GetCenter().GetX(), arc->GetCenter().GetY(), arc->GetRadius(),
                              arc->GetStartAngle(), arc->GetSweepAngle());
                text += buffer;
            }
        }
        text += "\n";
    }
    return text;
}

// Regularising a polygon that is regular already finds nothing to do and changes nothing, bit
// for bit. The second run is on a new polygon of the once-regularised loops, so that it does the
// work again rather than trust that the first run was enough.
void ExpectTwiceIsOnce(const brel::IPolygon& original, double lengthTolerance,
                       double angleTolerance) {
    const auto once = original.Clone();
    once->Regularize(lengthTolerance, angleTolerance);
    const std::string expected = Exactly(*once);

    auto again = brel::CreationSeam::CreateStandardPolygon();
    for (int l = 0; l < once->GetLoopCount(); ++l) {
        again->AddLoop(once->GetLoop(l).Get());
    }
    EXPECT_FALSE(again->Regularize(lengthTolerance, angleTolerance));
    EXPECT_EQ(Exactly(*again), expected);
    EXPECT_FALSE(once->Regularize(lengthTolerance, angleTolerance));
    EXPECT_EQ(Exactly(*once), expected);
}

TEST_P(RegularizeTest, TwiceIsOnce) {
    const RegularizeCase& c = GetParam();
    auto polygon = brel::CreationSeam::CreateStandardPolygon();
    for (const std::vector<Edge>& edges : c.loops) {
        polygon->AddLoop(MakeChain(edges).Get());
    }
    ExpectTwiceIsOnce(*polygon, c.lengthTolerance, c.angleTolerance);
}

// Random loops with what Regularize tidies: sides split into pieces that bend by about the angle
// tolerance, curves about as short as the length tolerance, arcs split into pieces of their
// circle, and starts anywhere along the loop, either way round.
TEST(RegularizeTest, TwiceIsOnceOnRandomLoops) {
    std::mt19937 random(20261223);
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int corners = 3 + pick(8);
        Vertices outline;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2 * kPi * (i + uniform(0.0, 0.8)) / corners;
            const double radius = uniform(50, 100);
            outline.push_back({radius * std::cos(angle), radius * std::sin(angle),
                               pick(4) == 0 ? uniform(-0.8, 0.8) : 0.0});
        }
        Vertices vertices;
        for (int i = 0; i < corners; ++i) {
            const Vertex& a = outline[static_cast<std::size_t>(i)];
            const Vertex& b = outline[static_cast<std::size_t>((i + 1) % corners)];
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double length = std::hypot(dx, dy);
            const double nx = dy / length;  // the right-hand normal of a -> b
            const double ny = -dx / length;
            if (a.bulge != 0.0) {
                // The arc in two halves of its circle, through its middle point.
                const double sagitta = a.bulge * length / 2;
                const double half = std::tan(std::atan(a.bulge) / 2);
                vertices.push_back({a.x, a.y, half});
                vertices.push_back(
                    {a.x + dx / 2 + sagitta * nx, a.y + dy / 2 + sagitta * ny, half});
                continue;
            }
            vertices.push_back({a.x, a.y});
            const int pieces = pick(4);
            for (int k = 1; k <= pieces; ++k) {
                const double t = (k + uniform(-0.3, 0.3)) / (pieces + 1);
                // Off the side by about the angle tolerance's worth of its length, or by about
                // the length tolerance.
                const double offsets[] = {0.0, 1e-6 * length * uniform(-1, 1),
                                          1e-3 * uniform(-1, 1), 1e-4 * length * uniform(-1, 1)};
                const double off = offsets[pick(4)];
                vertices.push_back({a.x + t * dx + off * nx, a.y + t * dy + off * ny});
                if (pick(3) == 0) {
                    // A curve about the length tolerance long.
                    const double step = uniform(0.0002, 0.002);
                    vertices.push_back({a.x + t * dx + step * dx / length,
                                        a.y + t * dy + step * dy / length + uniform(0, 0.001)});
                }
            }
        }
        Vertices loop =
            StartingAt(vertices, static_cast<std::size_t>(pick(static_cast<int>(vertices.size()))));
        if (pick(2) == 0) {
            loop = Reversed(loop);
        }
        const bool closed = pick(4) != 0;
        auto polygon = brel::CreationSeam::CreateStandardPolygon();
        polygon->AddLoop(MakeLoop(loop, closed).Get());
        const double lengthTolerances[] = {0.001, 0.01, 1.0};
        const double angleTolerances[] = {1e-6, 1e-4, 0.05};
        ExpectTwiceIsOnce(*polygon, lengthTolerances[pick(3)], angleTolerances[pick(3)]);
    }
}

TEST(RegularizeTest, SecondRunFindsNothingToDo) {
    auto polygon = MakePolygon(
        {{{50, 0}, {70, 0}, {100, 0}, {100, 0.0004}, {100, 100}, {0, 100}, {0, 0}},
         {{150, 50, kQuarter}, {100, 100}, {100, 100.0002}, {0, 100}, {0, 0}, {100, 0, kQuarter}}});

    ASSERT_TRUE(polygon->Regularize(0.001, 1e-6));
    EXPECT_FALSE(polygon->Regularize(0.001, 1e-6));
}

}  // namespace
