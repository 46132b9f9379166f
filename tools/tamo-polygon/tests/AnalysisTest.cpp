/*
 * Runs Analyse on small polygons with known answers and compares the reports field by field. The
 * first helpers build the input polygons; the later ones add squares, loops too small to survive
 * regularising, and a count taken straight from the library as a second opinion. The middle tests
 * are tables of cases, each analysed as a polygon of its own. The two warning tests depend on
 * state shared by the whole process, the debug message manager's sink. They install their own sink
 * before any analysis, so that whatever Analyse or WarningRoute lets through lands in a list they
 * can check.
 */
#include "analysis/Analysis.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Constants.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::tool {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Vertices are written {x, y} or {x, y, bulge}; leaving the bulge out gives a straight edge to the
// next vertex.
PlanLoop Loop(std::vector<PlanVertex> vertices, bool closed = true) {
    return PlanLoop{closed, std::move(vertices)};
}

// Each polygon gets the same name, so reports are told apart by the source and index handed to
// Analyse.
PlanPolygon Polygon(std::vector<PlanLoop> loops) {
    return PlanPolygon{"p", std::move(loops)};
}

// The ASSERT keeps an empty optional from being dereferenced, but it leaves only this helper: the
// calling test is marked failed and runs on.
void ExpectPoint(const std::optional<Vector2d>& point, double x, double y) {
    ASSERT_TRUE(point.has_value());
    EXPECT_NEAR(point->GetX(), x, 1e-9);
    EXPECT_NEAR(point->GetY(), y, 1e-9);
}

// A 400 by 400 square with its lower left corner at (1000, 2000), so the centroid is (1000 + 200,
// 2000 + 200). The offset from the origin would show an answer given relative to the loop instead
// of in model coordinates.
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
    // All four sides are 400 long, so this also fixes how a tie comes out: (1, 0) is the way the
    // first edge runs.
    ExpectPoint(loop.longEdgeDirection, 1, 0);
    // Closing is reported for open loops; a closed one leaves it empty.
    EXPECT_FALSE(loop.closing.has_value());
}

// A vertex's bulge bends the edge to the next vertex: a bulge of 1 on (0,0) -> (200,0) is the
// anticlockwise half circle below the chord.
TEST(AnalysisTest, ABulgeBendsTheEdgeFromItsVertex) {
    // Two vertices are enough for a loop with area here: edge 0 is the half circle and edge 1 the
    // straight way back along the chord. The radius is 100, which gives the box its lowest y of
    // -100.
    const PolygonReport report = Analyse(Polygon({Loop({{0, 0, 1}, {200, 0}})}), "in", 0);

    const LoopReport& loop = report.loops[0];
    EXPECT_EQ(loop.curveCount, 2);
    ASSERT_TRUE(loop.box.has_value());
    EXPECT_NEAR(loop.box->min.GetY(), -100, 1e-9);
    EXPECT_NEAR(loop.box->max.GetY(), 0, 1e-9);
    EXPECT_TRUE(loop.anticlockwise);
    // The centroid of a half disc lies 4r / (3 pi) from its chord. With r = 100 that is about
    // 42.44, negative because the arc is below; acos(-1) is pi.
    ExpectPoint(loop.centroid, 100, -400 / (3 * std::acos(-1.0)));
    EXPECT_FALSE(loop.rectangle);
}

TEST(AnalysisTest, RegularisingCountsOnACopyPerLoop) {
    // Both loops have a side drawn in two collinear pieces; the hole runs clockwise.
    const PolygonReport report =
        Analyse(Polygon({Loop({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}),
                         Loop({{20, 20}, {20, 40}, {20, 60}, {60, 60}, {60, 20}})}),
                "in", 0);

    // The polygon's totals are 5 + 5 edges as read. Regularising joins the two collinear pieces in
    // each loop, so totals taken afterwards would be 8.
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
    // The centroid is that of the area, not the mean of the vertices: the extra vertex at (20, 40)
    // would pull the mean's x to 180 / 5 = 36. Running clockwise must not change its sign either.
    ExpectPoint(report.loops[1].centroid, 40, 40);
}

// (x, y) is the lower left corner. The clockwise square is the same list reversed, so it starts at
// the upper left corner.
PlanLoop Square(double x, double y, double side, bool anticlockwise = true) {
    std::vector<PlanVertex> v = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (!anticlockwise) {
        std::reverse(v.begin(), v.end());
    }
    return Loop(v);
}

// Curves shorter than the model's smallest size: regularising leaves nothing of such a loop.
PlanLoop Speck(double x, double y) {
    return Loop({{x, y}, {x + 0.0004, y}, {x, y + 0.0004}});
}

// What the library answers for loop `index` on a fresh copy of the polygon, regularised for
// that one question.
int CountOnAFreshCopy(const PlanPolygon& polygon, int index) {
    // Builds the polygon anew on each call, so that regularising for one index cannot disturb the
    // answer for another. `index` counts the loops as read.
    brel::OwnerPtr<brel::IPolygon> opPolygon = brel::IPolygon::Create();
    for (const PlanLoop& planLoop : polygon.loops) {
        brel::OwnerPtr<brel::IPolyCurve> opLoop = brel::IPolyCurve::Create();
        for (int edge = 0; edge < planLoop.EdgeCount(); ++edge) {
            const PlanVertex& a = planLoop.vertices[static_cast<std::size_t>(edge)];
            // The modulo leads a closed loop's last edge back to the start: with 4 vertices, edge
            // 3 runs from vertex 3 to vertex 0.
            const PlanVertex& b =
                planLoop.vertices[(static_cast<std::size_t>(edge) + 1) % planLoop.vertices.size()];
            opLoop->AppendCurve(brel::IArc2d::CreateFromBulge({a.x, a.y}, {b.x, b.y}, a.bulge));
        }
        opPolygon->AddLoop(opLoop.Get());
    }
    return TamoPolygonUtil::GetCurvesCount4LoopInPolygon(opPolygon, index);
}

// A loop that is not anticlockwise is clockwise only where its reverse is anticlockwise; one of
// zero area is neither, and the report says so.
TEST(AnalysisTest, TellsClockwiseFromZeroArea) {
    struct Case {
        const char* what;
        PlanLoop loop;
        const char* orientation;
        bool zeroArea;
    };
    // The half circle has a bulge of -1, the mirror image of the anticlockwise one. The open chain
    // is judged as if its ends were joined: its signed area is then -10000 / 2 = -5000, hence
    // clockwise.
    const Case cases[] = {
        {"anticlockwise square", Square(0, 0, 100), "anticlockwise", false},
        {"clockwise square", Square(0, 0, 100, false), "clockwise", false},
        {"clockwise half circle", Loop({{0, 0, -1}, {100, 0}}), "clockwise", false},
        {"out and back along a line", Loop({{0, 0}, {100, 0}, {50, 0}}),
         "not anticlockwise (zero area)", true},
        {"open chain running clockwise", Loop({{0, 0}, {0, 100}, {100, 100}}, false), "clockwise",
         false},
    };
    for (const Case& c : cases) {
        const PolygonReport report = Analyse(Polygon({c.loop}), "in.json", 0);
        ASSERT_EQ(report.loops.size(), 1u) << c.what;
        EXPECT_EQ(OrientationText(report.loops[0]), c.orientation) << c.what;
        EXPECT_EQ(IsZeroArea(report.loops[0]), c.zeroArea) << c.what;
    }
}

// One regularised copy serves all loops of a polygon; where regularising removed loops, the
// report names them and says how the indices after them shift.
TEST(AnalysisTest, RegularisedCountsAndTheLoopsRegularisingRemoved) {
    struct Case {
        const char* what;
        std::vector<PlanLoop> loops;
        std::vector<int> removed;
        std::string note;
    };
    // The note speaks only of loops that still have a place after a removed one. With 1 and 3
    // removed out of five, loop 2 moves to index 1 and loop 4 to index 2, hence "by one" and "by
    // two". With four loops nothing follows loop 3, so the note still counts 2 removed loops but
    // gives only the shift after loop 1.
    const Case cases[] = {
        {"nothing removed", {Square(0, 0, 100), Square(10, 10, 20, false)}, {}, ""},
        {"the first loop removed",
         {Speck(0, 0), Square(0, 0, 100), Loop({{10, 10}, {10, 20}, {10, 30}, {30, 30}, {30, 10}})},
         {0},
         "regularising removed 1 loop: loop indices after loop 0 shift by one"},
        {"two removed in the middle",
         {Square(0, 0, 100), Speck(1, 1), Square(10, 10, 5, false), Speck(2, 2),
          Square(50, 50, 5, false)},
         {1, 3},
         "regularising removed 2 loops: loop indices after loop 1 shift by one, after loop 3 by "
         "two"},
        {"only the last removed: no index shifts", {Square(0, 0, 100), Speck(1, 1)}, {1}, ""},
        {"one in the middle and the last",
         {Square(0, 0, 100), Speck(1, 1), Square(10, 10, 5, false), Speck(2, 2)},
         {1, 3},
         "regularising removed 2 loops: loop indices after loop 1 shift by one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlanPolygon polygon = Polygon(c.loops);
        const PolygonReport report = Analyse(polygon, "in", 0);
        // The removed loops are listed by their index as read: {1, 3}, not the {1, 2} that
        // counting after the first removal would give.
        EXPECT_EQ(report.removedByRegularising, c.removed);
        EXPECT_EQ(IndexShiftNote(report), c.note);
        // Removed loops keep their entry, so the report's loops match the input one for one.
        ASSERT_EQ(report.loops.size(), c.loops.size());
        for (const LoopReport& loop : report.loops) {
            // The shared copy has to give the count a copy made for this loop alone gives, also
            // for loops whose index has shifted and for those removed.
            EXPECT_EQ(loop.regularisedCurveCount, CountOnAFreshCopy(polygon, loop.index))
                << "loop " << loop.index;
        }
    }
}

TEST(AnalysisTest, ClosesOpenLoopsOnACopy) {
    struct Case {
        const char* what;
        std::vector<PlanVertex> vertices;
        std::optional<Segment> segment;
        int curveCountAfter;
        bool accepted;
    };
    // An appended segment adds one curve: 2 edges become 3 for the gap. Ends 0.5 apart need no
    // segment, so 3 stay 3. The narrow chain is refused, yet its count still includes the segment
    // tried: 3 + 1 = 4.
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
        // Still one curve fewer than vertices, so closing has not touched the loop that was read.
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
        // A refused closing leaves exactly one warning, an accepted one none.
        EXPECT_EQ(report.warnings.size(), c.accepted ? 0u : 1u);
    }
}

TEST(AnalysisTest, CollectsTheLibrarysWarningsPerLoopInsteadOfPassingThemOn) {
    // Installed before Analyse runs, so this is the sink a leaked warning would reach.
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
    // A loop that regularising left nothing of reports -1, which keeps it apart from a real count.
    EXPECT_EQ(tiny.regularisedCurveCount, -1);
    ASSERT_TRUE(tiny.closing.has_value());
    EXPECT_FALSE(tiny.closing->accepted);

    // Loop 0 is open too but closes without complaint, so both warnings belong to loop 1. They
    // stand in the order they were raised: long edge first, then closing.
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_EQ(report.warnings[0].loop, 1);
    EXPECT_EQ(report.warnings[0].function, "tamo::TamoPolygonUtil::GetLongEdgeDir");
    EXPECT_EQ(report.warnings[0].message, "pMaxLenCurve\xE4\xB8\xBA\xE7\xA9\xBA");
    EXPECT_EQ(report.warnings[1].loop, 1);
    EXPECT_EQ(report.warnings[1].function, "tamo::TamoPolygonUtil::MakeCurveClosed");
    // The literal is split before "1mm" because a hex escape takes in every hex digit that
    // follows: unsplit, the 1 would become part of the last escape.
    EXPECT_EQ(report.warnings[1].message,
              "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
              "1mm");
    EXPECT_THAT(report.warnings[1].text, StartsWith("warning: "));

    // Once the polygon is done, warnings go where they went before.
    brel::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn("f", 1, "g", L"m", L"x", L"d");
    // The list was empty after the analysis, so the one entry is the warning just raised by hand.
    EXPECT_EQ(passedOn.size(), 1u);
}

// With one route for the run, polygons analysed on many threads at once each get their own
// warnings, and a warning from a thread that analyses nothing goes to the sink from before.
TEST(AnalysisTest, WarningsReachThePolygonOfTheirThread) {
    std::vector<std::string> passedOn;
    const brel::ScopedDebugSink outer(
        [&](const brel::DebugWarning& warning) { passedOn.push_back(warning.function); });
    constexpr int kThreads = 8;
    constexpr int kPolygonsEach = 40;
    // One slot per thread, sized before the threads start: each thread appends to its own vector
    // only, so no lock is needed.
    std::vector<std::vector<PolygonReport>> reports(kThreads);
    {
        // The route must exist before the first thread analyses and outlast the last one. The
        // block ends it after the joins and before the "after" warning.
        const WarningRoute route;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // `t` is captured by value, since the loop goes on changing it while the thread runs.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPolygonsEach; ++i) {
                    // Polygon i warns twice for each of its (i % 3) narrow open loops.
                    std::vector<PlanLoop> loops = {Square(0, 0, 100)};
                    // The square is loop 0, so round k adds the narrow chain as loop 1 + 2k and
                    // the speck as loop 2 + 2k.
                    for (int k = 0; k < i % 3; ++k) {
                        loops.push_back(Loop({{0, 0}, {3000, 0}, {3000, 0.5}, {200, 0.5}}, false));
                        // This speck is closed, so it raises the long-edge warning alone; an open
                        // one would have its closing refused as well.
                        loops.push_back(Speck(5, 5));
                    }
                    reports[static_cast<std::size_t>(t)].push_back(
                        Analyse(Polygon(loops), "in", t * kPolygonsEach + i));
                }
            });
        }
        // Raised on the main thread while the others may still be analysing: it belongs to no
        // polygon and has to reach the outer sink.
        brel::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn("f", 1, "main", L"m", L"", L"");
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    brel::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn("f", 1, "after", L"m", L"", L"");
    // Exactly these two, in this order: a warning that slipped past its polygon would show up here
    // as an extra entry.
    EXPECT_THAT(passedOn, ElementsAre("main", "after"));
    for (const auto& ofThread : reports) {
        for (const PolygonReport& report : ofThread) {
            // Undoes the index t * 40 + i. Index 85 is thread 2's polygon i = 5, and 5 % 3 = 2
            // pairs of loops give 4 warnings, on loops 1 to 4.
            const int narrow = (report.index % kPolygonsEach) % 3;
            SCOPED_TRACE(report.index);
            ASSERT_EQ(report.warnings.size(), static_cast<std::size_t>(2 * narrow));
            for (int k = 0; k < narrow; ++k) {
                // The narrow chain is refused when closed; the speck has no long edge.
                EXPECT_EQ(report.warnings[2 * k].loop, 1 + 2 * k);
                EXPECT_EQ(report.warnings[2 * k].function,
                          "tamo::TamoPolygonUtil::MakeCurveClosed");
                EXPECT_EQ(report.warnings[2 * k + 1].loop, 2 + 2 * k);
                EXPECT_EQ(report.warnings[2 * k + 1].function,
                          "tamo::TamoPolygonUtil::GetLongEdgeDir");
            }
        }
    }
}

}  // namespace
}  // namespace tamo::tool
