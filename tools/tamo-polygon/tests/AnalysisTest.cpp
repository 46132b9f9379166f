#include "Analysis.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BrelDevService/DebugMessageMgr.h"

namespace tamo::tool {
namespace {

using ::testing::StartsWith;

PlanLoop Loop(std::vector<PlanVertex> vertices, bool closed = true) {
    return PlanLoop{closed, std::move(vertices)};
}

PlanPolygon Polygon(std::vector<PlanLoop> loops) {
    return PlanPolygon{"p", std::move(loops)};
}

void ExpectPoint(const std::optional<Vector2d>& point, double x, double y) {
    ASSERT_TRUE(point.has_value());
    EXPECT_NEAR(point->GetX(), x, 1e-9);
    EXPECT_NEAR(point->GetY(), y, 1e-9);
}

TEST(AnalysisTest, AnswersForAColumn) {
    const PolygonReport report = Analyse(
        Polygon({Loop({{1000, 2000}, {1400, 2000}, {1400, 2400}, {1000, 2400}})}), "plan.json", 3);

    EXPECT_EQ(report.source, "plan.json");
    EXPECT_EQ(report.index, 3);
    EXPECT_EQ(report.loopCount, 1);
    EXPECT_EQ(report.curveCount, 4);
    EXPECT_EQ(report.allCurvesCount, 4);
    EXPECT_EQ(report.traversedCurveCount, 4);
    EXPECT_TRUE(report.rectangle);
    EXPECT_EQ(report.firstCurveEndTangent, Vector2d(1, 0));
    EXPECT_TRUE(report.warnings.empty());

    ASSERT_EQ(report.loops.size(), 1u);
    const LoopReport& loop = report.loops[0];
    EXPECT_EQ(loop.vertexCount, 4);
    EXPECT_EQ(loop.curveCount, 4);
    EXPECT_EQ(loop.regularisedCurveCount, 4);
    ASSERT_TRUE(loop.box.has_value());
    EXPECT_EQ(loop.box->min, Vector2d(1000, 2000));
    EXPECT_EQ(loop.box->max, Vector2d(1400, 2400));
    EXPECT_TRUE(loop.anticlockwise);
    EXPECT_TRUE(loop.rectangle);
    ExpectPoint(loop.centroid, 1200, 2200);
    ExpectPoint(loop.longEdgeDirection, 1, 0);
    EXPECT_FALSE(loop.closing.has_value());
}

// A vertex's bulge bends the edge to the next vertex: a bulge of 1 on (0,0) -> (200,0) is the
// anticlockwise half circle below the chord.
TEST(AnalysisTest, ABulgeBendsTheEdgeFromItsVertex) {
    const PolygonReport report = Analyse(Polygon({Loop({{0, 0, 1}, {200, 0}})}), "in", 0);

    const LoopReport& loop = report.loops[0];
    EXPECT_EQ(loop.curveCount, 2);
    ASSERT_TRUE(loop.box.has_value());
    EXPECT_NEAR(loop.box->min.GetY(), -100, 1e-9);
    EXPECT_NEAR(loop.box->max.GetY(), 0, 1e-9);
    EXPECT_TRUE(loop.anticlockwise);
    ExpectPoint(loop.centroid, 100, -400 / (3 * std::acos(-1.0)));
    EXPECT_FALSE(loop.rectangle);
}

TEST(AnalysisTest, RegularisingCountsOnACopyPerLoop) {
    // Both loops have a side drawn in two collinear pieces; the hole runs clockwise.
    const PolygonReport report =
        Analyse(Polygon({Loop({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}),
                         Loop({{20, 20}, {20, 40}, {20, 60}, {60, 60}, {60, 20}})}),
                "in", 0);

    EXPECT_EQ(report.curveCount, 10);
    EXPECT_EQ(report.allCurvesCount, 10);
    EXPECT_EQ(report.traversedCurveCount, 10);
    EXPECT_FALSE(report.rectangle);  // two loops
    ASSERT_EQ(report.loops.size(), 2u);
    for (const LoopReport& loop : report.loops) {
        EXPECT_EQ(loop.curveCount, 5) << loop.index;  // as read, not as regularised
        EXPECT_EQ(loop.regularisedCurveCount, 4) << loop.index;
    }
    EXPECT_TRUE(report.loops[0].anticlockwise);
    EXPECT_FALSE(report.loops[1].anticlockwise);
    ExpectPoint(report.loops[1].centroid, 40, 40);
}

TEST(AnalysisTest, ClosesOpenLoopsOnACopy) {
    struct Case {
        const char* what;
        std::vector<PlanVertex> vertices;
        std::optional<Segment> segment;
        int curveCountAfter;
        bool accepted;
    };
    const Case cases[] = {
        {"a gap", {{0, 0}, {100, 0}, {100, 80}}, Segment{{100, 80}, {0, 0}}, 3, true},
        {"ends within 1 mm", {{0, 0}, {100, 0}, {100, 80}, {0, 0.5}}, std::nullopt, 3, true},
        {"too narrow",
         {{0, 0}, {3000, 0}, {3000, 0.5}, {200, 0.5}},
         Segment{{200, 0.5}, {0, 0}},
         4,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PolygonReport report = Analyse(Polygon({Loop(c.vertices, false)}), "in", 0);
        const LoopReport& loop = report.loops[0];
        EXPECT_EQ(loop.curveCount, static_cast<int>(c.vertices.size()) - 1);
        // The platform takes a chain whose ends meet within the length tolerance as closed.
        EXPECT_EQ(loop.centroid.has_value(), !c.segment.has_value());
        ASSERT_TRUE(loop.closing.has_value());
        EXPECT_EQ(loop.closing->accepted, c.accepted);
        EXPECT_EQ(loop.closing->curveCountAfter, c.curveCountAfter);
        ASSERT_EQ(loop.closing->segment.has_value(), c.segment.has_value());
        if (c.segment) {
            EXPECT_EQ(loop.closing->segment->start, c.segment->start);
            EXPECT_EQ(loop.closing->segment->end, c.segment->end);
        }
        EXPECT_EQ(report.warnings.size(), c.accepted ? 0u : 1u);
    }
}

TEST(AnalysisTest, CollectsTheLibrarysWarningsPerLoopInsteadOfPassingThemOn) {
    std::vector<brel::DebugWarning> passedOn;
    const brel::ScopedDebugSink outer(
        [&](const brel::DebugWarning& warning) { passedOn.push_back(warning); });

    // Loop 1 is narrower than the length tolerance and made of curves shorter than the model's
    // smallest size, so no long edge is chosen and regularising leaves nothing of it.
    const PolygonReport report = Analyse(Polygon({Loop({{0, 0}, {10, 0}, {10, 10}}, false),
                                                  Loop({{0, 0}, {0.0004, 0}, {0, 0.0004}}, false)}),
                                         "in", 0);

    EXPECT_TRUE(passedOn.empty());
    const LoopReport& tiny = report.loops[1];
    EXPECT_FALSE(tiny.longEdgeDirection.has_value());
    EXPECT_EQ(tiny.regularisedCurveCount, -1);
    ASSERT_TRUE(tiny.closing.has_value());
    EXPECT_FALSE(tiny.closing->accepted);

    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_EQ(report.warnings[0].loop, 1);
    EXPECT_EQ(report.warnings[0].function, "tamo::TamoPolygonUtil::GetLongEdgeDir");
    EXPECT_EQ(report.warnings[0].message, "pMaxLenCurve\xE4\xB8\xBA\xE7\xA9\xBA");
    EXPECT_EQ(report.warnings[1].loop, 1);
    EXPECT_EQ(report.warnings[1].function, "tamo::TamoPolygonUtil::MakeCurveClosed");
    EXPECT_EQ(report.warnings[1].message,
              "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
              "1mm");
    EXPECT_THAT(report.warnings[1].text, StartsWith("warning: "));

    // Once the polygon is done, warnings go where they went before.
    brel::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn("f", 1, "g", L"m", L"x", L"d");
    EXPECT_EQ(passedOn.size(), 1u);
}

}  // namespace
}  // namespace tamo::tool
