// The problems the tool finds in a polygon's shape: on hand-made faulty polygons against
// Shapely's explain_validity (quantities/references.json, written by
// quantities/make_references.py), on valid ones (the examples, generated polygons) against
// Shapely's is_valid, and on arcs against where their closed forms put the fault.

#include "analysis/Validity.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QuantityReferences.h"
#include "TestSupport.h"
#include "analysis/Analysis.h"
#include "loops/LoopGeometry.h"
#include "readers/Plan.h"

namespace tamo::tool {
namespace {

using nlohmann::json;

json References() {
    return testing::QuantityReferences();
}

PlanPolygon FromVertices(const json& loops) {
    return testing::FromVertices(loops, "case");
}

std::string Codes(const std::vector<Problem>& problems) {
    std::string codes;
    for (const Problem& problem : problems) {
        codes += (codes.empty() ? "" : ", ") + problem.code + " (loop " +
                 std::to_string(problem.loop) + ")";
    }
    return codes;
}

// What the tool says of each hand-made case, and the reason Shapely gives for it: Shapely names
// one reason per polygon, and calls several of the tool's faults a self-intersection.
struct Expected {
    const char* code;  // empty: no problem
    int loop;
    int otherLoop;
    const char* shapelyReason;
    bool shapelysPoint;  // the tool's point is Shapely's
};

const std::map<std::string, Expected>& ExpectedByCase() {
    static const std::map<std::string, Expected> expected = {
        {"bow-tie", {"self-intersection", 0, -1, "Self-intersection", true}},
        {"hole outside its outline", {"hole-outside", 1, 0, "Hole lies outside shell", true}},
        {"hole across its outline", {"hole-outside", 1, 0, "Self-intersection", false}},
        {"overlapping holes", {"holes-overlap", 2, 1, "Self-intersection", false}},
        {"nested holes", {"holes-overlap", 2, 1, "Holes are nested", false}},
        {"repeated hole", {"repeated-loop", 2, 1, "Self-intersection", false}},
        {"hole repeating its outline", {"repeated-loop", 1, 0, "Self-intersection", false}},
        {"two-point loop",
         {"too-few-vertices", 0, -1, "Too few points in geometry component", false}},
        {"three points on a line", {"zero-area", 0, -1, "Self-intersection", false}},
        {"square with a hole", {"", -1, -1, "Valid Geometry", false}},
        {"repeated vertex", {"", -1, -1, "Valid Geometry", false}},
        {"hole touching its outline", {"", -1, -1, "Valid Geometry", false}},
        {"hole touching its outline off the grid", {"", -1, -1, "Valid Geometry", false}},
    };
    return expected;
}

TEST(ValidityTest, HandMadeFaultsAsShapelyExplainsThem) {
    const json cases = References()["validity"];
    ASSERT_EQ(cases.size(), ExpectedByCase().size());
    for (const json& test : cases) {
        const std::string name = test["name"];
        SCOPED_TRACE(name);
        const auto found = ExpectedByCase().find(name);
        ASSERT_NE(found, ExpectedByCase().end());
        const Expected& expected = found->second;
        EXPECT_EQ(test["reason"], expected.shapelyReason);

        const PolygonReport report = Analyse(FromVertices(test["vertices"]), "case", 0);
        if (std::string(expected.code).empty()) {
            EXPECT_TRUE(report.problems.empty()) << Codes(report.problems);
            continue;
        }
        ASSERT_EQ(report.problems.size(), 1U) << Codes(report.problems);
        const Problem& problem = report.problems[0];
        EXPECT_EQ(problem.code, expected.code);
        EXPECT_EQ(problem.loop, expected.loop);
        EXPECT_EQ(problem.otherLoop, expected.otherLoop);
        EXPECT_FALSE(problem.text.empty());
        if (expected.shapelysPoint) {
            ASSERT_TRUE(problem.point.has_value());
            EXPECT_EQ(problem.point->GetX(), test["point"][0].get<double>());
            EXPECT_EQ(problem.point->GetY(), test["point"][1].get<double>());
        }
    }
}

// Where the tool points inside an overlap or outside the outline, the point is there.
TEST(ValidityTest, PointsLieInTheFault) {
    const json cases = References()["validity"];
    for (const json& test : cases) {
        SCOPED_TRACE(test["name"].get<std::string>());
        const PlanPolygon polygon = FromVertices(test["vertices"]);
        for (const Problem& problem : Analyse(polygon, "case", 0).problems) {
            if (!problem.point) {
                continue;
            }
            const double x = problem.point->GetX();
            const double y = problem.point->GetY();
            const PlanLoop& loop = polygon.loops[static_cast<std::size_t>(problem.loop)];
            if (problem.code == "holes-overlap") {
                const PlanLoop& other = polygon.loops[static_cast<std::size_t>(problem.otherLoop)];
                EXPECT_NE(Place(loop, x, y, 1e-9), PointPlace::kOutside);
                EXPECT_NE(Place(other, x, y, 1e-9), PointPlace::kOutside);
            } else if (problem.code == "hole-outside") {
                EXPECT_NE(Place(loop, x, y, 1e-9), PointPlace::kOutside);
                EXPECT_NE(Place(polygon.loops[0], x, y, 1e-9), PointPlace::kInside);
            }
        }
    }
}

// Shapely holds every straight example and every generated polygon valid: the tool finds no
// problem in them either.
TEST(ValidityTest, ValidPolygonsHaveNoProblems) {
    const json references = References();
    for (const char* set : {"examples", "generated"}) {
        int index = 0;
        for (const json& reference : references[set]) {
            SCOPED_TRACE(std::string(set) + " " + std::to_string(index++));
            ASSERT_TRUE(reference["valid"].get<bool>());
            EXPECT_TRUE(Analyse(FromVertices(reference["vertices"]), set, 0).problems.empty());
        }
    }
}

// Where no vertex of a hole lies in the fault, the point is found along its edges (taken
// clockwise from the first vertex): two holes laid across each other as a plus sign (no vertex
// of either inside the other) overlap where the first one's upper edge runs through the second,
// and a hole bridging the notch of a U (every vertex in the U's arms) leaves the outline where
// its upper edge crosses the notch.
TEST(ValidityTest, PointsAlongEdgesWhereNoVertexIsInTheFault) {
    const PlanLoop outline{true, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    const PlanLoop across{true, {{20, 40}, {80, 40}, {80, 60}, {20, 60}}};
    const PlanLoop upright{true, {{40, 20}, {60, 20}, {60, 80}, {40, 80}}};
    const PlanLoop u{
        true, {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 50}, {40, 50}, {40, 100}, {0, 100}}};
    const PlanLoop bridge{true, {{20, 60}, {80, 60}, {80, 90}, {20, 90}}};
    struct Case {
        const char* name;
        PlanPolygon polygon;
        const char* code;
        double x;
        double y;
    };
    const Case cases[] = {
        {"plus sign", PlanPolygon{"plus", {outline, across, upright}}, "holes-overlap", 50, 60},
        {"bridged notch", PlanPolygon{"u", {u, bridge}}, "hole-outside", 50, 90},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const PolygonReport report = Analyse(test.polygon, "edges", 0);
        ASSERT_EQ(report.problems.size(), 1U) << Codes(report.problems);
        EXPECT_EQ(report.problems[0].code, test.code);
        ASSERT_TRUE(report.problems[0].point.has_value());
        EXPECT_EQ(report.problems[0].point->GetX(), test.x);
        EXPECT_EQ(report.problems[0].point->GetY(), test.y);
    }
}

PlanLoop Square(double size) {
    return PlanLoop{true, {{0, 0}, {size, 0}, {size, size}, {0, size}}};
}

// A circle of two half arcs about (cx, cy), run clockwise as a hole is.
PlanLoop Circle(double cx, double cy, double r) {
    return PlanLoop{true, {{cx - r, cy, -1}, {cx + r, cy, -1}}};
}

// Arcs count as arcs (within kArcChordError): a slab 1000 x 100 whose bottom edge bends in by a
// half circle of radius 500 about (500, 0) crosses its top edge where that circle does, at
// x = 500 +- sqrt(500^2 - 100^2); a circle of two vertices is a loop; a circular hole is inside
// its outline or not as its disc is.
TEST(ValidityTest, ArcsAsTheirClosedForms) {
    const PolygonReport bent = Analyse(
        PlanPolygon{"bent", {PlanLoop{true, {{0, 0, -1}, {1000, 0}, {1000, 100}, {0, 100}}}}},
        "arcs", 0);
    ASSERT_EQ(bent.problems.size(), 1U) << Codes(bent.problems);
    EXPECT_EQ(bent.problems[0].code, "self-intersection");
    ASSERT_TRUE(bent.problems[0].point.has_value());
    const double reach = std::sqrt(500.0 * 500.0 - 100.0 * 100.0);
    const double x = bent.problems[0].point->GetX();
    EXPECT_NEAR(std::fabs(x - 500.0), reach, 2 * kArcChordError);
    EXPECT_NEAR(bent.problems[0].point->GetY(), 100.0, 2 * kArcChordError);

    EXPECT_TRUE(Analyse(PlanPolygon{"C", {Circle(0, 0, 250)}}, "arcs", 0).problems.empty());
    EXPECT_TRUE(Analyse(PlanPolygon{"S", {Square(1000), Circle(500, 500, 499.9)}}, "arcs", 0)
                    .problems.empty());
    const PolygonReport across =
        Analyse(PlanPolygon{"S", {Square(1000), Circle(500, 500, 500.1)}}, "arcs", 0);
    ASSERT_EQ(across.problems.size(), 1U) << Codes(across.problems);
    EXPECT_EQ(across.problems[0].code, "hole-outside");
}

}  // namespace
}  // namespace tamo::tool
