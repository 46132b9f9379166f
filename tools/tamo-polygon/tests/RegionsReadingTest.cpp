// Drawings read with --regions: which entities go into the arrangement and which stay as read,
// the note on what bounds no region, the gap in the drawing's units, the option on other
// formats, and the example floor plan of loose lines against Shapely's faces
// (tests/dxf/floor_plan_regions.py wrote floor-plan-regions.json), in every view.

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DxfText.h"
#include "TestSupport.h"
#include "cli/Options.h"
#include "loops/LoopGeometry.h"
#include "readers/ReadInput.h"

namespace tamo::tool {
namespace {

using json = nlohmann::json;
using testing::Drawing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Read;
using testing::ReadText;

constexpr double kPi = 3.14159265358979323846;

DxfOptions RegionOptions(double gap = 0.0, int units = 0) {
    DxfOptions options = testing::Options();
    options.regions = true;
    options.gap = gap;
    options.units = units;
    return options;
}

std::string Line(double x0, double y0, double x1, double y1, const std::string& layer = "W") {
    std::ostringstream text;
    text << "0\nLINE\n8\n"
         << layer << "\n10\n"
         << x0 << "\n20\n"
         << y0 << "\n11\n"
         << x1 << "\n21\n"
         << y1 << "\n";
    return text.str();
}

std::string Arc(double cx, double cy, double r, double start, double end) {
    std::ostringstream text;
    text << "0\nARC\n8\nW\n10\n"
         << cx << "\n20\n"
         << cy << "\n40\n"
         << r << "\n50\n"
         << start << "\n51\n"
         << end << "\n";
    return text.str();
}

std::string Circle(double cx, double cy, double r) {
    std::ostringstream text;
    text << "0\nCIRCLE\n8\nW\n10\n" << cx << "\n20\n" << cy << "\n40\n" << r << "\n";
    return text.str();
}

// An LWPOLYLINE through (x, y, bulge) triples, closed by flag 1 where asked.
std::string Polyline(const std::vector<std::array<double, 3>>& vertices, bool closed) {
    std::ostringstream text;
    text << "0\nLWPOLYLINE\n8\nW\n90\n" << vertices.size() << "\n70\n" << (closed ? 1 : 0) << "\n";
    for (const auto& v : vertices) {
        text << "10\n" << v[0] << "\n20\n" << v[1] << "\n42\n" << v[2] << "\n";
    }
    return text.str();
}

// An MLINE of two elements at +125 and -125 along y = 0 from x 0 to 4000 (see DxfFlatTest).
std::string Mline() {
    std::ostringstream text;
    text << "0\nMLINE\n5\nM\n8\nW\n2\nWALL\n40\n1\n70\n0\n71\n1\n72\n2\n73\n2\n10\n0\n20\n0\n30\n0"
            "\n";
    for (const double x : {0.0, 4000.0}) {
        text << "11\n" << x << "\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n";
        for (const double offset : {125.0, -125.0}) {
            text << "74\n2\n41\n" << offset << "\n41\n0\n75\n0\n";
        }
    }
    return text.str();
}

// An ELLIPSE about (0, 0), semi-axes 2000 along x and 1000, from parameter `start` to `end`.
std::string Ellipse(double start, double end) {
    std::ostringstream text;
    text.precision(17);
    text << "0\nELLIPSE\n8\nW\n10\n0\n20\n0\n11\n2000\n21\n0\n40\n0.5\n41\n"
         << start << "\n42\n"
         << end << "\n";
    return text.str();
}

double NetArea(const PlanPolygon& polygon) {
    double area = 0.0;
    for (std::size_t k = 0; k < polygon.loops.size(); ++k) {
        area += SignedArea(polygon.loops[k]);
    }
    return area;
}

// The square 0..1000 drawn piece by piece; each row takes its pieces from other entities.
struct WiringCase {
    const char* name;
    std::string entities;
    std::size_t faces;
    double area;       // the faces' areas, summed
    double tolerance;  // exact where the curves are; the curve tolerance's share for fitted ones
};

TEST(RegionsReading, EveryKindOfLineworkGoesIntoTheArrangement) {
    const double halfDisc = kPi * 500.0 * 500.0 / 2.0;
    // A fitted half ellipse is within 0.01 mm of the true one along its 4844 mm: its area
    // within 0.01 times that.
    const double fitted = 0.01 * 4844.0;
    const std::vector<WiringCase> cases = {
        {"lines running past the corners",
         Line(-100, 0, 1100, 0) + Line(1000, -100, 1000, 1100) + Line(1100, 1000, -100, 1000) +
             Line(0, 1100, 0, -100),
         1, 1e6, 1e-6},
        {"an arc bulging out of the east side",
         Line(0, 0, 1000, 0) + Line(1000, 1000, 0, 1000) + Line(0, 1000, 0, 0) +
             Arc(1000, 500, 500, -90, 90) + Line(1000, 0, 1000, 1000),
         2, 1e6 + halfDisc, 1e-6},
        {"an open polyline with a bulge closed by a line",
         Polyline({{0, 0, 0}, {1000, 0, -1}, {1000, 1000, 0}, {0, 1000, 0}}, false) +
             Line(0, 1000, 0, 0),
         1, 1e6 - halfDisc, 1e-6},
        {"a closed polyline split by a line across it",
         Polyline({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}}, true) +
             Line(500, -200, 500, 1200),
         2, 1e6, 1e-6},
        {"a circle split by a line through its centre",
         Circle(500, 500, 500) + Line(-200, 500, 1200, 500), 2, 2 * halfDisc, 1e-6},
        {"an MLINE's element lines closed by lines across its ends",
         Mline() + Line(0, 125, 0, -125) + Line(4000, 125, 4000, -125), 1, 4000.0 * 250.0, 1e-6},
        {"an open ellipse's arcs closed by a line", Ellipse(0.0, kPi) + Line(-2000, 0, 2000, 0), 1,
         kPi * 2000.0 * 1000.0 / 2.0, fitted},
    };
    for (const WiringCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadText(Drawing(c.entities), RegionOptions());
        ASSERT_EQ(read.polygons.size(), c.faces);
        double area = 0.0;
        for (std::size_t i = 0; i < read.polygons.size(); ++i) {
            const PlanPolygon& face = read.polygons[i];
            EXPECT_EQ(face.layer, "W");
            EXPECT_EQ(face.name, "W region " + std::to_string(i + 1));
            area += NetArea(face);
        }
        EXPECT_NEAR(area, c.area, c.tolerance * std::max(1.0, c.area / 1e6));
    }
}

// Filled areas are no linework: SOLID, 3DFACE and a hatch's paths, and a curve that closes on
// itself, are polygons of their own as without regions.
TEST(RegionsReading, FilledAreasAndClosedCurvesStayAsRead) {
    const std::string solid =
        "0\nSOLID\n5\nS1\n8\nF\n10\n0\n20\n0\n11\n100\n21\n0\n12\n0\n22\n100\n13\n100\n23\n100\n";
    const std::string hatch =
        "0\nHATCH\n5\nH1\n330\n1F\n100\nAcDbEntity\n8\nF\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n"
        "210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n"
        "10\n0\n20\n0\n10\n50\n20\n0\n10\n0\n20\n50\n97\n0\n75\n1\n76\n1\n98\n1\n10\n5\n20\n5\n";
    const std::string entities =
        solid + hatch + Ellipse(0.0, 2 * kPi) + Line(-3000, 0, 3000, 0) + Line(0, -3000, 0, 3000);
    const Read read = ReadText(Drawing(entities), RegionOptions());
    std::vector<std::string> names;
    for (const PlanPolygon& polygon : read.polygons) {
        names.push_back(polygon.name);
    }
    // The two crossing lines bound nothing (the closed ellipse is not cut by them).
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_THAT(names[0], ::testing::StartsWith("F #H1"));
    EXPECT_THAT(names[1], ::testing::StartsWith("F #S1"));
    EXPECT_THAT(names[2], ::testing::StartsWith("W #"));
}

// Stubs past the corners and a stroke on its own are counted once for the drawing.
TEST(RegionsReading, NotesWhatBoundsNoRegionOnce) {
    const std::string square = Line(-100, 0, 1100, 0) + Line(1000, -100, 1000, 1100) +
                               Line(1100, 1000, -100, 1000) + Line(0, 1100, 0, -100);
    const Read read = ReadText(Drawing(square + Line(300, 300, 400, 400)), RegionOptions());
    ASSERT_EQ(read.polygons.size(), 1u);
    const auto dangling = std::count_if(read.notes.begin(), read.notes.end(), [](const auto& n) {
        return n.find("bound no region") != std::string::npos;
    });
    EXPECT_EQ(dangling, 1);
    EXPECT_THAT(read.notes, ::testing::Contains(HasSubstr("9 pieces of linework bound no region")));
    const Read closed = ReadText(
        Drawing(Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true)), RegionOptions());
    EXPECT_THAT(closed.notes, IsEmpty());
}

// The gap is in the drawing's units, as its coordinates are: a room 4000 by 3000 whose west
// wall stops 5 short is bridged by a gap of 10 in a drawing in millimetres, not by 2; once
// --units says metres (the room 4 km wide, the gap 5 m), by 10 (m) but not by 0.002.
TEST(RegionsReading, BridgesGapsInTheDrawingsUnits) {
    const std::string room = Line(0, 0, 4000, 0) + Line(4000, 0, 4000, 3000) +
                             Line(4000, 3000, 0, 3000) + Line(0, 3000, 0, 5);
    constexpr int kMetres = 6;
    struct GapCase {
        const char* name;
        double gap;
        int units;
        std::size_t faces;
        double area;
        const char* note;
    } const cases[] = {
        {"no gap", 0.0, 0, 0, 0.0, ""},
        {"2 mm", 2.0, 0, 0, 0.0, ""},
        {"10 mm", 10.0, 0, 1, 12e6, " up to 10 mm bridged"},
        {"10 m in metres", 10.0, kMetres, 1, 12e12, " up to 10000 mm bridged"},
        {"2 mm in metres", 0.002, kMetres, 0, 0.0, ""},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadText(Drawing(room), RegionOptions(c.gap, c.units));
        ASSERT_EQ(read.polygons.size(), c.faces);
        if (c.faces == 1) {
            EXPECT_NEAR(NetArea(read.polygons[0]), c.area, c.area * 1e-12);
            EXPECT_THAT(read.notes, ::testing::Contains(HasSubstr(c.note)));
        } else {
            EXPECT_THAT(read.notes, ::testing::Not(::testing::Contains(HasSubstr("bridged"))));
        }
    }
}

TEST(RegionsReading, GapIsALengthOfZeroOrMore) {
    EXPECT_EQ(ParseOptions({"--regions", "--gap", "2.5", "a.dxf"}).gap, 2.5);
    EXPECT_EQ(ParseOptions({"--regions", "--gap=0", "a.dxf"}).gap, 0.0);
    EXPECT_EQ(ParseOptions({"--regions", "a.dxf"}).gap, 0.0);
    for (const char* bad : {"-1", "x", "inf", "nan", "1e999", "2mm"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseOptions({"--regions", "--gap", bad, "a.dxf"}), UsageError);
    }
}

// A gap without --regions bridges nothing: noted once for the input, and the drawing read as
// it would be without it.
TEST(RegionsReading, GapWithoutRegionsIsNoted) {
    const std::string square =
        Drawing(Line(0, 0, 10, 0) + Line(10, 0, 10, 10) + Line(10, 10, 0, 10) + Line(0, 10, 0, 0));
    std::size_t offset = 0;
    InputOptions options;
    options.dxf = testing::Options();
    options.dxf.gap = 5.0;
    std::vector<Note> notes;
    std::vector<std::string> names;
    ReadInput(
        testing::Pieces(square, 64, offset, true), "t.dxf", options,
        [&](PlanPolygon&& polygon) { names.push_back(polygon.name); },
        [&](const Note& note) { notes.push_back(note); });
    EXPECT_THAT(names, ElementsAre("W #line 15"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MessageCode::kOptionNotUsed);
    EXPECT_EQ(notes[0].Line(),
              "t.dxf: --gap bridges the linework of --regions only, so it is not used");
}

// A plan's polygons have their loops already: --regions is noted and the plan read as it is.
TEST(RegionsReading, OtherFormatsNoteTheOptionAndKeepTheirLoops) {
    const std::string plan = R"({"polygons": [{"name": "p", "loops": [{"closed": true,
        "vertices": [[0, 0], [10, 0], [10, 10]]}]}]})";
    std::size_t offset = 0;
    InputOptions options;
    options.dxf = RegionOptions();
    std::vector<Note> notes;
    std::size_t polygons = 0;
    ReadInput(
        testing::Pieces(plan, 7, offset, true), "plan.json", options,
        [&](PlanPolygon&&) { ++polygons; }, [&](const Note& note) { notes.push_back(note); });
    EXPECT_EQ(polygons, 1u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MessageCode::kOptionNotUsed);
    EXPECT_THAT(notes[0].text, HasSubstr("not DXF, so --regions is not used"));
}

// examples/floor-plan-lines.dxf through the whole tool: the faces Shapely finds, matched by
// their boxes, with its areas (the face's net area: outline less islands) and hole counts within
// the tolerances the script derives; no face has a fault; the table, the CSV, the picture and
// the page name every face.
TEST(RegionsReading, FloorPlanExampleGivesShapelysFacesInEveryView) {
    const testing::fs::path dir = testing::ScratchDir();
    const std::string example = TAMO_EXAMPLES_DIR "/floor-plan-lines.dxf";
    const auto out = [&](const char* name) { return (dir / name).string(); };
    const testing::RunResult json_run = testing::RunInProcess(
        {"--regions", "--json", "-o", out("report.json"), "--csv", out("loops.csv"), "--svg",
         out("plan.svg"), "--html", out("page.html"), example});
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    const testing::RunResult table_run =
        testing::RunInProcess({"--regions", "--wide", "--all", example});
    ASSERT_EQ(table_run.status, 0) << table_run.err;
    const json report = json::parse(testing::ReadFile(dir / "report.json"));
    const json reference = json::parse(
        testing::ReadFile(testing::fs::path(TAMO_DXF_TEST_DIR) / "floor-plan-regions.json"));
    const double areaTolerance = reference["areaTolerance"];
    const double boxTolerance = reference["boxTolerance"];

    const json& faces = report["polygons"];
    ASSERT_EQ(faces.size(), reference["faces"].size());
    std::vector<bool> matched(faces.size(), false);
    for (const json& want : reference["faces"]) {
        const auto near = [&](const json& face) {
            const json& e = face["extent"];
            return std::fabs(e["min"][0].get<double>() - want["box"][0].get<double>()) <=
                       boxTolerance &&
                   std::fabs(e["min"][1].get<double>() - want["box"][1].get<double>()) <=
                       boxTolerance &&
                   std::fabs(e["max"][0].get<double>() - want["box"][2].get<double>()) <=
                       boxTolerance &&
                   std::fabs(e["max"][1].get<double>() - want["box"][3].get<double>()) <=
                       boxTolerance;
        };
        const auto found = std::find_if(faces.begin(), faces.end(), near);
        ASSERT_NE(found, faces.end()) << "no face with Shapely's box " << want["box"].dump();
        const std::size_t at = static_cast<std::size_t>(found - faces.begin());
        EXPECT_FALSE(matched[at]) << "two of Shapely's faces in one";
        matched[at] = true;
        const json& face = *found;
        SCOPED_TRACE(face["name"].get<std::string>());
        EXPECT_EQ(face["layer"], want["layer"]);
        EXPECT_THAT(face["name"].get<std::string>(), ::testing::StartsWith("A-WALL region "));
        EXPECT_NEAR(face["netArea"].get<double>(), want["area"].get<double>(), areaTolerance);
        EXPECT_EQ(face["loopCount"].get<int>(), want["holes"].get<int>() + 1);
        EXPECT_THAT(face["problems"], IsEmpty());
        EXPECT_EQ(face["loops"][0]["anticlockwise"], true);
        const std::string name = face["name"];
        EXPECT_THAT(table_run.out, HasSubstr(name));
        EXPECT_THAT(testing::ReadFile(dir / "loops.csv"), HasSubstr(name));
        EXPECT_THAT(testing::ReadFile(dir / "plan.svg"), HasSubstr(name));
        EXPECT_THAT(testing::ReadFile(dir / "page.html"), HasSubstr(name));
    }
    // The stubs, the hatching strokes and the leader: counted, not drawn.
    const auto dangling =
        std::count_if(report["notes"].begin(), report["notes"].end(),
                      [](const json& n) { return n["code"] == "dangling-edges"; });
    EXPECT_EQ(dangling, 1);
}

}  // namespace
}  // namespace tamo::tool
