// The quantities (areas, edge lengths, extents, totals) against Shapely's answers on straight
// loops (quantities/references.json, written by quantities/make_references.py) and against the
// closed forms of circles and circular segments on arcs.

#include "analysis/Quantities.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QuantityReferences.h"
#include "TestSupport.h"
#include "analysis/Analysis.h"
#include "readers/Plan.h"
#include "views/NumberFormat.h"

namespace tamo::tool {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// Shapely and the tool sum in different orders and about different points: they agree to the
// rounding of the sums, far inside this (relative to the loop's size, squared for areas).
constexpr double kRelative = 1e-10;

json References() {
    return testing::QuantityReferences();
}

PlanPolygon FromVertices(const json& loops) {
    return testing::FromVertices(loops, "generated");
}

double Size(const PolygonReport& report) {
    if (!report.extent) {
        return 1.0;
    }
    return std::max({1.0, report.extent->max.GetX() - report.extent->min.GetX(),
                     report.extent->max.GetY() - report.extent->min.GetY()});
}

// The report's quantities against one reference entry (its loops, net area and edge length).
void ExpectAsShapely(const PolygonReport& report, const json& reference) {
    const double size = Size(report);
    const json& loops = reference["loops"];
    ASSERT_EQ(report.loops.size(), loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        SCOPED_TRACE("loop " + std::to_string(i));
        ASSERT_TRUE(report.loops[i].signedArea.has_value());
        EXPECT_NEAR(*report.loops[i].signedArea, loops[i]["signedArea"].get<double>(),
                    kRelative * size * size);
        EXPECT_NEAR(report.loops[i].perimeter, loops[i]["perimeter"].get<double>(),
                    kRelative * size);
    }
    ASSERT_TRUE(report.netArea.has_value());
    EXPECT_NEAR(*report.netArea, reference["netArea"].get<double>(), kRelative * size * size);
    EXPECT_NEAR(report.edgeLength, reference["edgeLength"].get<double>(), kRelative * size);
}

bool SameVertices(const PlanPolygon& polygon, const json& loops) {
    if (polygon.loops.size() != loops.size()) {
        return false;
    }
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const std::vector<PlanVertex>& vertices = polygon.loops[i].vertices;
        if (vertices.size() != loops[i].size()) {
            return false;
        }
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            if (vertices[k].x != loops[i][k][0].get<double>() ||
                vertices[k].y != loops[i][k][1].get<double>() || vertices[k].bulge != 0.0) {
                return false;
            }
        }
    }
    return true;
}

bool StraightAndClosed(const PlanPolygon& polygon) {
    for (const PlanLoop& loop : polygon.loops) {
        if (!loop.closed) {
            return false;
        }
        for (const PlanVertex& vertex : loop.vertices) {
            if (vertex.bulge != 0.0) {
                return false;
            }
        }
    }
    return true;
}

// Every straight, closed polygon of the plan and GeoJSON examples, as the tool reads it, has
// Shapely's areas and lengths; and Shapely was asked about each of them.
TEST(QuantitiesTest, ExamplesAsShapelyAnswers) {
    const json references = References();
    for (const char* file : {"column.json", "narrow-strip.json", "open-edge.json", "slab.json",
                             "wall-strip.json", "site.geojson"}) {
        SCOPED_TRACE(file);
        std::vector<PlanPolygon> read;
        ReadPolygons(testing::ReadFile(std::string(TAMO_EXAMPLES_DIR) + "/" + file), file,
                     [&](PlanPolygon&& polygon) { read.push_back(std::move(polygon)); }, {});
        std::size_t straight = 0;
        std::size_t referenced = 0;
        for (const PlanPolygon& polygon : read) {
            straight += StraightAndClosed(polygon) ? 1 : 0;
        }
        for (const json& reference : references["examples"]) {
            if (reference["file"] != file) {
                continue;
            }
            ++referenced;
            const auto match = std::find_if(read.begin(), read.end(), [&](const PlanPolygon& p) {
                return SameVertices(p, reference["vertices"]);
            });
            ASSERT_NE(match, read.end()) << reference["vertices"].dump();
            ExpectAsShapely(Analyse(*match, file, 0), reference);
        }
        EXPECT_EQ(referenced, straight);
    }
}

TEST(QuantitiesTest, GeneratedPolygonsAsShapelyAnswers) {
    const json references = References();
    ASSERT_GE(references["generated"].size(), 20U);
    int index = 0;
    for (const json& reference : references["generated"]) {
        SCOPED_TRACE("generated polygon " + std::to_string(index));
        ExpectAsShapely(Analyse(FromVertices(reference["vertices"]), "generated", index++),
                        reference);
    }
}

// Arcs against their closed forms: a disc of radius r has area pi r^2 and rim 2 pi r; the circular
// segment of sweep t on radius r has area r^2 (t - sin t) / 2 and arc r t.
struct ArcCase {
    const char* name;
    PlanPolygon polygon;
    double signedArea;  // of the first loop
    double perimeter;   // of the first loop
    double netArea;
};

std::vector<ArcCase> ArcCases() {
    const double r = 250.0;
    // A rectangle 8000 x 6000 whose top edge bulges out by a quarter turn of sweep: the chord is
    // 8000, so r = 8000 / (2 sin(pi / 4)).
    const double bulge = std::tan(kPi / 8.0);
    const double slabRadius = 8000.0 / (2.0 * std::sin(kPi / 4.0));
    const double segment = 0.5 * slabRadius * slabRadius * (kPi / 2.0 - 1.0);
    const double slabArea = 8000.0 * 6000.0 + segment;
    const double slabRim = 2.0 * 6000.0 + 8000.0 + slabRadius * kPi / 2.0;
    const PlanLoop slab{true, {{0, 0}, {8000, 0}, {8000, 6000, bulge}, {0, 6000}}};
    const PlanLoop slabClockwise{true, {{0, 6000, -bulge}, {8000, 6000}, {8000, 0}, {0, 0}}};
    const PlanLoop hole{true, {{5000, 2000}, {5000, 3200}, {6500, 3200}, {6500, 2000}}};
    const PlanLoop circle{true, {{11000, 1200, 1}, {11500, 1200, 1}}};
    const PlanLoop circleClockwise{true, {{11000, 1200, -1}, {11500, 1200, -1}}};
    return {
        {"circle of two half arcs", {"C2", {circle}}, kPi * r * r, 2 * kPi * r, kPi * r * r},
        {"the same clockwise", {"C2", {circleClockwise}}, -kPi * r * r, 2 * kPi * r, kPi * r * r},
        {"slab with a bulged edge", {"S", {slab}}, slabArea, slabRim, slabArea},
        {"the same clockwise", {"S", {slabClockwise}}, -slabArea, slabRim, slabArea},
        {"slab with a hole", {"S", {slab, hole}}, slabArea, slabRim, slabArea - 1500.0 * 1200.0},
        {"circle as a hole of the slab",
         {"S", {slab, circleClockwise}},
         slabArea,
         slabRim,
         slabArea - kPi * r * r},
    };
}

TEST(QuantitiesTest, ArcsAsTheirClosedForms) {
    for (const ArcCase& test : ArcCases()) {
        SCOPED_TRACE(test.name);
        const PolygonReport report = Analyse(test.polygon, "arcs", 0);
        ASSERT_TRUE(report.loops[0].signedArea.has_value());
        EXPECT_NEAR(*report.loops[0].signedArea, test.signedArea, 1e-6);
        EXPECT_NEAR(report.loops[0].perimeter, test.perimeter, 1e-9);
        ASSERT_TRUE(report.netArea.has_value());
        EXPECT_NEAR(*report.netArea, test.netArea, 1e-6);
        double rims = 0.0;
        for (const LoopReport& loop : report.loops) {
            rims += loop.perimeter;
        }
        EXPECT_DOUBLE_EQ(report.edgeLength, rims);
    }
}

// The extent is the tight box: the circle's from its centre and radius, not its vertices'.
TEST(QuantitiesTest, ExtentHoldsTheArcsOnly) {
    const PolygonReport report =
        Analyse(PlanPolygon{"C2", {PlanLoop{true, {{11000, 1200, 1}, {11500, 1200, 1}}}}}, "c", 0);
    ASSERT_TRUE(report.extent.has_value());
    EXPECT_NEAR(report.extent->min.GetX(), 11000, 1e-9);
    EXPECT_NEAR(report.extent->min.GetY(), 950, 1e-9);
    EXPECT_NEAR(report.extent->max.GetX(), 11500, 1e-9);
    EXPECT_NEAR(report.extent->max.GetY(), 1450, 1e-9);
}

// An open loop encloses nothing: no area of its own, none for its polygon, and its chain as drawn
// for its length.
TEST(QuantitiesTest, OpenLoopHasLengthButNoArea) {
    const PolygonReport report =
        Analyse(PlanPolygon{"E1", {PlanLoop{false, {{0, 0}, {3000, 0}, {3000, 4000}}}}}, "open", 0);
    EXPECT_FALSE(report.loops[0].signedArea.has_value());
    EXPECT_DOUBLE_EQ(report.loops[0].perimeter, 7000.0);
    EXPECT_FALSE(report.netArea.has_value());
    EXPECT_DOUBLE_EQ(report.edgeLength, 7000.0);
}

PolygonReport Measured(const std::string& source, const std::string& layer, double netArea,
                       double edge, const Box2d& box) {
    PolygonReport report;
    report.source = source;
    report.layer = layer;
    report.loops.resize(2);
    report.netArea = netArea;
    report.edgeLength = edge;
    report.extent = box;
    return report;
}

TEST(QuantitiesTest, TotalsPerInputAndLayer) {
    TotalsByInput totals;
    totals.Add(Measured("a.dxf", "S-SLAB", 10, 1, {{0, 0}, {1, 1}}));
    totals.Add(Measured("a.dxf", "S-WALL", 20, 2, {{-5, 2}, {0, 3}}));
    PolygonReport open = Measured("a.dxf", "S-SLAB", 0, 4, {{0, 0}, {9, 1}});
    open.netArea.reset();
    totals.Add(open);
    totals.Add(Measured("b.json", "", 7, 3, {{100, 100}, {101, 101}}));

    const std::vector<InputTotals>& inputs = totals.Inputs();
    ASSERT_EQ(inputs.size(), 2U);
    EXPECT_EQ(inputs[0].source, "a.dxf");
    EXPECT_EQ(inputs[0].totals.polygons, 3U);
    EXPECT_EQ(inputs[0].totals.loops, 6U);
    EXPECT_DOUBLE_EQ(inputs[0].totals.netArea, 30);
    EXPECT_EQ(inputs[0].totals.withoutArea, 1U);
    EXPECT_DOUBLE_EQ(inputs[0].totals.edgeLength, 7);
    ASSERT_TRUE(inputs[0].totals.extent.has_value());
    EXPECT_EQ(inputs[0].totals.extent->min, Vector2d(-5, 0));
    EXPECT_EQ(inputs[0].totals.extent->max, Vector2d(9, 3));
    ASSERT_EQ(inputs[0].layers.size(), 2U);
    EXPECT_EQ(inputs[0].layers[0].layer, "S-SLAB");
    EXPECT_EQ(inputs[0].layers[0].totals.polygons, 2U);
    EXPECT_DOUBLE_EQ(inputs[0].layers[0].totals.edgeLength, 5);
    EXPECT_EQ(inputs[0].layers[1].layer, "S-WALL");
    EXPECT_DOUBLE_EQ(inputs[0].layers[1].totals.netArea, 20);
    ASSERT_EQ(inputs[1].layers.size(), 1U);
    EXPECT_EQ(inputs[1].layers[0].layer, "");
    EXPECT_DOUBLE_EQ(inputs[1].totals.netArea, 7);
}

// The summary's totals are the JSON report's, input by input and layer by layer, in m2 and m,
// and every line of the summary fits 80 columns.
TEST(QuantitiesTest, SummaryTotalsAreTheJsonTotals) {
    // Run beside the examples, as the documents show it, so that they are named examples/NAME.
    testing::ScratchDir();
    fs::current_path(fs::path(TAMO_EXAMPLES_DIR).parent_path());
    const std::vector<std::string> files = {"examples/slab.json", "examples/open-edge.json",
                                            "examples/slab-plan.dxf"};
    std::vector<std::string> jsonArgs = files;
    jsonArgs.insert(jsonArgs.begin(), "--json");
    const testing::RunResult table = testing::RunInProcess(files);
    const testing::RunResult report = testing::RunInProcess(jsonArgs);
    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_EQ(report.status, 0) << report.err;
    const json totals = json::parse(report.out)["totals"];
    ASSERT_EQ(totals.size(), files.size());
    const std::vector<std::string> lines = testing::Lines(table.out);
    const auto totalsAt = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("totals ", 0) == 0;
    });
    ASSERT_NE(totalsAt, lines.end()) << table.out;
    // The totals' rows: what is totalled, then loops, net area, edge length and polygons.
    const auto expectRow = [&](const std::string& what, const json& entry) {
        const auto row = std::find_if(totalsAt, lines.end(), [&](const std::string& line) {
            return line.rfind("  " + what + " ", 0) == 0;
        });
        ASSERT_NE(row, lines.end()) << what << "\n" << table.out;
        std::istringstream cells(row->substr(2 + what.size()));
        std::string loops, area, length, polygons;
        cells >> loops >> area >> length >> polygons;
        EXPECT_EQ(loops, std::to_string(entry["loops"].get<int>())) << *row;
        EXPECT_EQ(area, FormatSquareMetres(entry["netArea"].get<double>())) << *row;
        EXPECT_EQ(length, FormatMetres(entry["edgeLength"].get<double>())) << *row;
        EXPECT_EQ(polygons, std::to_string(entry["polygons"].get<int>())) << *row;
    };
    for (const json& input : totals) {
        expectRow(input["source"].get<std::string>(), input);
        for (const json& layer : input["layers"]) {
            if (!layer["layer"].is_null()) {
                expectRow("  layer \"" + layer["layer"].get<std::string>() + "\"", layer);
            }
        }
    }
    // The drawing's layers add up to the drawing.
    double layersArea = 0.0;
    for (const json& layer : totals[2]["layers"]) {
        layersArea += layer["netArea"].get<double>();
    }
    EXPECT_NEAR(layersArea, totals[2]["netArea"].get<double>(), 1e-6);
    EXPECT_GT(totals[2]["layers"].size(), 1U);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80U) << line;
    }
}

}  // namespace
}  // namespace tamo::tool
