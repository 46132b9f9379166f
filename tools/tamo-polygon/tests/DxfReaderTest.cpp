#include "readers/DxfReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DxfText.h"
#include "analysis/Analysis.h"
#include "readers/LengthUnits.h"
#include "text/Text.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using testing::Drawing;
using testing::ErrorOf;
using testing::Options;
using testing::Read;
using testing::ReadText;

// The signed area of a loop as read, chords plus circular segments, written here afresh.
double AreaOf(const PlanLoop& loop) {
    double area = 0.0;
    const std::size_t n = loop.vertices.size();
    const PlanVertex& o = loop.vertices[0];
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        area += 0.5 * ((p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y));
        const double theta = 4.0 * std::atan(std::fabs(p.bulge));
        if (theta > 0.0) {
            const double r = std::hypot(q.x - p.x, q.y - p.y) / (2.0 * std::sin(theta / 2.0));
            area += std::copysign(0.5 * r * r * (theta - std::sin(theta)), p.bulge);
        }
    }
    return area;
}

constexpr double kTestPi = 3.14159265358979323846;

// The distance from (x, y) to the loop's edge from vertex i, its arc followed, written here
// afresh: to the circle within the arc's sector, else to the nearer end.
double DistanceToEdge(const PlanLoop& loop, std::size_t i, double x, double y) {
    const PlanVertex& p = loop.vertices[i];
    const PlanVertex& q = loop.vertices[(i + 1) % loop.vertices.size()];
    const double dx = q.x - p.x, dy = q.y - p.y;
    if (p.bulge == 0.0) {
        const double ll = dx * dx + dy * dy;
        const double s =
            ll > 0.0 ? std::clamp(((x - p.x) * dx + (y - p.y) * dy) / ll, 0.0, 1.0) : 0.0;
        return std::hypot(x - p.x - s * dx, y - p.y - s * dy);
    }
    const double k = (1.0 - p.bulge * p.bulge) / (4.0 * p.bulge);
    const double cx = 0.5 * (p.x + q.x) - dy * k;
    const double cy = 0.5 * (p.y + q.y) + dx * k;
    const double r = std::hypot(p.x - cx, p.y - cy);
    const double sweep = 4.0 * std::atan(p.bulge);
    double turn = std::atan2(y - cy, x - cx) - std::atan2(p.y - cy, p.x - cx);
    turn = std::remainder(turn, 2.0 * kTestPi);
    if (sweep > 0.0 && turn < 0.0) {
        turn += 2.0 * kTestPi;
    } else if (sweep < 0.0 && turn > 0.0) {
        turn -= 2.0 * kTestPi;
    }
    if (std::fabs(turn) <= std::fabs(sweep)) {
        return std::fabs(std::hypot(x - cx, y - cy) - r);
    }
    return std::min(std::hypot(x - p.x, y - p.y), std::hypot(x - q.x, y - q.y));
}

// For a loop the reader fitted with arcs (an ELLIPSE's, a SPLINE's, a HATCH edge's): every point
// of the true curve (ezdxf's flattening points) lies within the curve tolerance of the loop
// read, and every vertex and arc middle of the loop read within the tolerance plus the
// flattening error of ezdxf's polyline through those points.
void ExpectNearCurve(const PlanLoop& loop, const nlohmann::json& approximated) {
    const double tolerance = approximated.at("tolerance");
    const double flattening = approximated.at("flatteningError");
    std::vector<std::array<double, 2>> points;
    for (const auto& p : approximated.at("points")) {
        points.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    ASSERT_GE(points.size(), 2u);
    const std::size_t edges = loop.closed ? loop.vertices.size() : loop.vertices.size() - 1;
    double curveToLoop = 0.0;
    for (const auto& [x, y] : points) {
        double best = HUGE_VAL;
        for (std::size_t i = 0; i < edges; ++i) {
            best = std::min(best, DistanceToEdge(loop, i, x, y));
        }
        curveToLoop = std::max(curveToLoop, best);
    }
    EXPECT_LE(curveToLoop, tolerance + 1e-5);
    const std::size_t segments = loop.closed ? points.size() : points.size() - 1;
    const auto toPolyline = [&](double x, double y) {
        double best = HUGE_VAL;
        for (std::size_t i = 0; i < segments; ++i) {
            const auto& [ax, ay] = points[i];
            const auto& [bx, by] = points[(i + 1) % points.size()];
            const double dx = bx - ax, dy = by - ay;
            const double ll = dx * dx + dy * dy;
            const double s =
                ll > 0.0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / ll, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - ax - s * dx, y - ay - s * dy));
        }
        return best;
    };
    double loopToCurve = 0.0;
    for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
        const PlanVertex& p = loop.vertices[i];
        loopToCurve = std::max(loopToCurve, toPolyline(p.x, p.y));
        if (i < edges && p.bulge != 0.0) {
            // The arc's middle: the chord's midpoint moved by the sagitta (chord b / 2), to the
            // chord's right for an anticlockwise arc.
            const PlanVertex& q = loop.vertices[(i + 1) % loop.vertices.size()];
            const double mx = 0.5 * (p.x + q.x) + 0.5 * p.bulge * (q.y - p.y);
            const double my = 0.5 * (p.y + q.y) - 0.5 * p.bulge * (q.x - p.x);
            loopToCurve = std::max(loopToCurve, toPolyline(mx, my));
        }
    }
    EXPECT_LE(loopToCurve, tolerance + flattening);
}

// ---- the drawings ezdxf wrote, against ezdxf's answers ----------------------------------------

nlohmann::json References() {
    std::ifstream in(TAMO_DXF_TEST_DIR "/references.json");
    return nlohmann::json::parse(in);
}

std::vector<std::string> DrawingNames() {
    std::vector<std::string> names;
    const nlohmann::json references = References();
    for (const auto& drawing : references.at("drawings")) {
        names.push_back(drawing.at("file"));
    }
    return names;
}

// Checks what the reader made of `file` against ezdxf's reference: the polygons in order, their
// names and layers, and per loop the library's curve count (or, for a loop fitted with arcs, its
// distance from the true curve: ExpectNearCurve), box, orientation and centroid, and the area
// of the loop as read.
void ExpectMatches(const std::string& file, const nlohmann::json& reference) {
    std::vector<std::string> layers = reference.at("layers");
    DxfOptions options = Options(reference.at("nest"), layers);
    options.flatten = reference.value("flatten", false);
    // --units, where the reference reads the drawing with it.
    if (const auto units = reference.find("units"); units != reference.end()) {
        const LengthUnit* unit = UnitNamed(units->get<std::string>());
        ASSERT_NE(unit, nullptr) << *units;
        options.units = unit->insunits;
    }
    Read read;
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    ForEachDxfPolygon(
        in, file, options, [&](PlanPolygon&& p) { read.polygons.push_back(std::move(p)); },
        [&](const std::string& note) { read.notes.push_back(note); });
    EXPECT_EQ(read.notes.size(), reference.at("notes").get<std::size_t>())
        << ::testing::PrintToString(read.notes);
    const auto& expected = reference.at("polygons");
    ASSERT_EQ(read.polygons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PlanPolygon& polygon = read.polygons[i];
        const auto& want = expected[i];
        SCOPED_TRACE(polygon.name);
        EXPECT_EQ(polygon.name, want.at("name").get<std::string>());
        EXPECT_EQ(polygon.layer, want.at("layer").get<std::string>());
        const PolygonReport report = Analyse(polygon, file, static_cast<int>(i));
        ASSERT_EQ(report.loops.size(), want.at("loops").size());
        for (std::size_t k = 0; k < report.loops.size(); ++k) {
            SCOPED_TRACE("loop " + std::to_string(k));
            const LoopReport& loop = report.loops[k];
            const PlanLoop& planLoop = polygon.loops[k];
            const auto& wantLoop = want.at("loops")[k];
            EXPECT_EQ(loop.closed, wantLoop.at("closed").get<bool>());
            // A loop fitted with arcs has as many edges as the fitting made: its reference
            // holds the true curve instead, checked both ways.
            if (wantLoop.contains("curveCount")) {
                EXPECT_EQ(loop.curveCount, wantLoop.at("curveCount").get<int>());
            }
            if (wantLoop.contains("approximated")) {
                ExpectNearCurve(planLoop, wantLoop.at("approximated"));
            }
            ASSERT_TRUE(loop.box);
            const double boxTolerance = wantLoop.at("boxTolerance");
            const auto& box = wantLoop.at("box");
            EXPECT_NEAR(loop.box->min.GetX(), box[0].get<double>(), boxTolerance);
            EXPECT_NEAR(loop.box->min.GetY(), box[1].get<double>(), boxTolerance);
            EXPECT_NEAR(loop.box->max.GetX(), box[2].get<double>(), boxTolerance);
            EXPECT_NEAR(loop.box->max.GetY(), box[3].get<double>(), boxTolerance);
            if (!loop.closed) {
                EXPECT_FALSE(loop.centroid);
                continue;
            }
            const double area = wantLoop.at("area");
            EXPECT_NEAR(AreaOf(planLoop), area, wantLoop.at("areaTolerance").get<double>());
            if (wantLoop.value("noArea", false)) {
                continue;  // a line drawn there and back: its way round and centroid are rounding
            }
            EXPECT_EQ(loop.anticlockwise, area > 0.0);
            ASSERT_TRUE(loop.centroid);
            const double centroidTolerance = wantLoop.at("centroidTolerance");
            EXPECT_NEAR(loop.centroid->GetX(), wantLoop.at("centroid")[0].get<double>(),
                        centroidTolerance);
            EXPECT_NEAR(loop.centroid->GetY(), wantLoop.at("centroid")[1].get<double>(),
                        centroidTolerance);
        }
    }
}

class DxfAgainstEzdxf : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfAgainstEzdxf, LoopsMatchEzdxfsReading) {
    const nlohmann::json references = References();
    for (const auto& drawing : references.at("drawings")) {
        if (drawing.at("file") == GetParam()) {
            ExpectMatches(TAMO_DXF_TEST_DIR "/drawings/" + GetParam(), drawing);
            return;
        }
    }
    FAIL() << "no reference for " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Drawings, DxfAgainstEzdxf, ::testing::ValuesIn(DrawingNames()),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(DxfExample, SlabPlanMatchesEzdxfsReading) {
    std::ifstream in(TAMO_DXF_TEST_DIR "/example-reference.json");
    ExpectMatches(TAMO_EXAMPLES_DIR "/slab-plan.dxf", nlohmann::json::parse(in));
}

// ---- group-code form --------------------------------------------------------------------------

const std::string kSquare =
    "0\nLWPOLYLINE\n5\nA1\n8\nS-SLAB\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1000\n20\n0\n"
    "10\n1000\n20\n1000\n42\n0.5\n10\n0\n20\n1000\n";

TEST(DxfReader, ReadsPaddedCodesCrLfAndComments) {
    std::string text = Drawing(kSquare);
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // Writers right-align codes in three columns and may put comments anywhere between groups.
    crlf = "999\r\nwritten by hand\r\n  0\r\n" + crlf.substr(3);
    const Read read = ReadText(crlf);
    ASSERT_EQ(read.polygons.size(), 1u);
    const PlanLoop& loop = read.polygons[0].loops[0];
    EXPECT_EQ(read.polygons[0].name, "S-SLAB #A1");
    ASSERT_EQ(loop.vertices.size(), 4u);
    EXPECT_EQ(loop.vertices[2].bulge, 0.5);
    EXPECT_TRUE(loop.closed);
}

TEST(DxfReader, DropsARepeatedFirstVertexAndPaperSpaceAndNamesByLineWithoutHandles) {
    // A closed triangle drawn back onto its first point, without a handle (R12 may omit them);
    // the same triangle in paper space; an open one whose ends meet stays as drawn.
    const std::string triangle = "10\n0\n20\n0\n10\n100\n20\n0\n10\n0\n20\n100\n10\n0\n20\n0\n";
    const Read read = ReadText(Drawing("0\nLWPOLYLINE\n8\nL\n70\n1\n" + triangle +
                                       "0\nLWPOLYLINE\n5\nC\n67\n1\n8\nL\n70\n1\n" + triangle +
                                       "0\nLWPOLYLINE\n5\nD\n8\nL\n70\n0\n" + triangle));
    ASSERT_EQ(read.polygons.size(), 2u);
    EXPECT_EQ(read.polygons[0].name, "L #line 15");
    EXPECT_EQ(read.polygons[0].loops[0].vertices.size(), 3u);
    EXPECT_EQ(read.polygons[1].name, "L #D");
    EXPECT_EQ(read.polygons[1].loops[0].vertices.size(), 4u);
    EXPECT_THAT(read.notes, ::testing::ElementsAre("t.dxf: paper space, skipped: LWPOLYLINE 1 "
                                                   "(sheets and title blocks, not the plan)"));
}

TEST(DxfReader, KeepsEveryDigitOfBuildingCoordinates) {
    // 1e8 mm and a tenth of a millimetre: float keeps neither.
    const Read read = ReadText(Drawing(
        "0\nLWPOLYLINE\n5\nB\n8\n0\n70\n0\n10\n123456789.1\n20\n98765432.3\n10\n123456790.2\n20\n"
        "98765432.3\n"));
    ASSERT_EQ(read.polygons.size(), 1u);
    EXPECT_EQ(read.polygons[0].loops[0].vertices[0].x, 123456789.1);
    EXPECT_EQ(read.polygons[0].loops[0].vertices[1].x, 123456790.2);
}

TEST(DxfReader, ConvertsUnitsToMillimetres) {
    struct Case {
        int insunits;
        double mm;  // the reader's x for 2 drawing units
    };
    const Case cases[] = {{1, 50.8}, {2, 609.6}, {4, 2.0}, {5, 20.0}, {6, 2000.0}, {14, 200.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insunits);
        const Read read = ReadText(Drawing("0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n11\n2\n21\n0\n", "",
                                           "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n" +
                                               std::to_string(c.insunits) + "\n0\nENDSEC\n"));
        ASSERT_EQ(read.polygons.size(), 1u);
        EXPECT_DOUBLE_EQ(read.polygons[0].loops[0].vertices[1].x, c.mm);
        EXPECT_TRUE(read.notes.empty());
    }
    EXPECT_THAT(
        ErrorOf(Drawing("", "", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n19\n0\nENDSEC\n")),
        HasSubstr("t.dxf:7: $INSUNITS 19 is not a unit"));
    // 2^32 + 4 is no millimetre, whatever an int keeps of it.
    EXPECT_THAT(ErrorOf(Drawing(
                    "", "", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4294967300\n0\nENDSEC\n")),
                HasSubstr("$INSUNITS 4294967300 is not a unit"));
    const Read none = ReadText(Drawing("", "", ""));
    ASSERT_EQ(none.notes.size(), 1u);
    EXPECT_THAT(none.notes[0], HasSubstr("taken as millimetres"));
}

// Every code the reader converts, by the unit's definition (an inch is 25.4 mm exactly, a US
// survey foot 1200 / 3937 m), and the codes it refuses; 0 is unitless, taken as millimetres.
TEST(DxfReader, ConvertsEveryUnitCodeByItsLength) {
    const double inch = 25.4;
    const double surveyFoot = 1200000.0 / 3937.0;
    struct Case {
        int insunits;
        double mm;  // per drawing unit; 0 where the reader does not convert
    };
    const Case cases[] = {
        {0, 0.0},
        {1, inch},
        {2, 12 * inch},
        {3, 5280 * 12 * inch},
        {4, 1.0},
        {5, 10.0},
        {6, 1e3},
        {7, 1e6},
        {8, 1e-6 * inch},
        {9, 1e-3 * inch},
        {10, 3 * 12 * inch},
        {11, 1e-7},
        {12, 1e-6},
        {13, 1e-3},
        {14, 100.0},
        {15, 1e4},
        {16, 1e5},
        {17, 1e12},
        {18, 0.0},  // astronomical unit
        {19, 0.0},  // light year
        {20, 0.0},  // parsec
        {21, surveyFoot},
        {22, surveyFoot / 12},
        {23, 3 * surveyFoot},
        {24, 5280 * surveyFoot},
        {25, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insunits);
        EXPECT_DOUBLE_EQ(DxfUnitInMillimetres(c.insunits), c.mm);
        // A line of a thousandth of a unit, within the coordinate limit for a gigametre too.
        const std::string text =
            Drawing("0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n11\n0.001\n21\n0\n", "",
                    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n" + std::to_string(c.insunits) +
                        "\n0\nENDSEC\n");
        if (c.insunits == 0) {
            const Read read = ReadText(text);
            ASSERT_EQ(read.polygons.size(), 1u);
            EXPECT_EQ(read.polygons[0].loops[0].vertices[1].x, 0.001);
            ASSERT_EQ(read.notes.size(), 1u);
            EXPECT_THAT(read.notes[0], HasSubstr("taken as millimetres"));
        } else if (c.mm == 0.0) {
            EXPECT_THAT(ErrorOf(text), HasSubstr("$INSUNITS " + std::to_string(c.insunits) +
                                                 " is not a unit the reader converts"));
        } else {
            const Read read = ReadText(text);
            ASSERT_EQ(read.polygons.size(), 1u);
            EXPECT_DOUBLE_EQ(read.polygons[0].loops[0].vertices[1].x, 0.001 * c.mm);
            EXPECT_TRUE(read.notes.empty());
        }
    }
}

// The join tolerance is inclusive, for joining two ends and for closing a chain: a triangle
// whose second line starts `gap` above the first one's end and whose third ends `gap` above the
// first one's start, read with a tolerance of 1 mm. Beyond it only the second and third lines
// join, at the corner they share.
TEST(DxfReader, JoinsAndClosesEndsExactlyTheToleranceApart) {
    struct Case {
        double gap;
        std::size_t polygons;
        bool closed;  // the first polygon's loop
    };
    const Case cases[] = {
        {1.0, 1, true},
        {std::nextafter(1.0, 2.0), 2, false},
        {1.5, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        std::ostringstream gap;
        gap.precision(17);
        gap << c.gap;
        const Read read =
            ReadText(Drawing("0\nLINE\n5\n1\n8\nW\n10\n0\n20\n0\n11\n1000\n21\n0\n"
                             "0\nLINE\n5\n2\n8\nW\n10\n1000\n20\n" +
                             gap.str() +
                             "\n11\n1000\n21\n1000\n"
                             "0\nLINE\n5\n3\n8\nW\n10\n1000\n20\n1000\n11\n0\n21\n" +
                             gap.str() + "\n"));
        ASSERT_EQ(read.polygons.size(), c.polygons);
        const PlanLoop& loop = read.polygons[0].loops[0];
        EXPECT_EQ(loop.closed, c.closed);
        EXPECT_EQ(loop.vertices.size(), c.closed ? 3u : 2u);
    }
}

TEST(DxfReader, ChainsWithinTheToleranceOnly) {
    // A triangle whose lines are 0.9 mm apart at one corner: closed within 1 mm; within 0.5 mm
    // one open chain, grown from the first line's start backwards to the gap.
    const std::string lines =
        "0\nLINE\n5\n1\n8\nW\n10\n0\n20\n0\n11\n1000\n21\n0\n"
        "0\nLINE\n5\n2\n8\nW\n10\n1000\n20\n0.9\n11\n1000\n21\n1000\n"
        "0\nLINE\n5\n3\n8\nW\n10\n0\n20\n0\n11\n1000\n21\n1000\n";
    const Read joined = ReadText(Drawing(lines));
    ASSERT_EQ(joined.polygons.size(), 1u);
    EXPECT_TRUE(joined.polygons[0].loops[0].closed);
    EXPECT_EQ(joined.polygons[0].loops[0].vertices.size(), 3u);
    // A tolerance far below the coordinates' spacing still reads (cells beyond 64 bits).
    DxfOptions tiny = Options();
    tiny.joinTolerance = 1e-300;
    EXPECT_EQ(ReadText(Drawing(lines), tiny).polygons.size(), 1u);
    DxfOptions tight = Options();
    tight.joinTolerance = 0.5;
    const Read apart = ReadText(Drawing(lines), tight);
    ASSERT_EQ(apart.polygons.size(), 1u);
    const PlanLoop& open = apart.polygons[0].loops[0];
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(apart.polygons[0].name, "W #1");
    ASSERT_EQ(open.vertices.size(), 4u);
    // From the gap's upper end round to its lower end: line 2, line 3 reversed, line 1.
    EXPECT_EQ(open.vertices[0].y, 0.9);
    EXPECT_EQ(open.vertices[1].y, 1000.0);
    EXPECT_EQ(open.vertices[2].x, 0.0);
    EXPECT_EQ(open.vertices[3].x, 1000.0);
    EXPECT_EQ(open.vertices[3].y, 0.0);
}

TEST(DxfReader, SelectsLayersByPattern) {
    struct Case {
        const char* pattern;
        const char* layer;
        bool matches;
    };
    const Case cases[] = {
        {"S-SLAB", "s-slab", true},
        {"S-*", "S-COL", true},
        {"S-*", "A-COL", false},
        {"*", "", true},
        {"?", "", false},
        {"COL?", "COL1", true},
        {"COL?", "COL12", false},
        {"*AB*", "S-SLAB-2", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"?-OPEN", "\xC3\x9c-OPEN", true},
        {"**", "x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayerMatches(c.pattern, c.layer), c.matches) << c.pattern << " " << c.layer;
    }
}

TEST(DxfReader, TellsDxfFromTheFirstBytes) {
    struct Case {
        const char* head;
        DxfKind kind;
    };
    const Case cases[] = {
        {"  0\nSECTION\n  2\nHEADER\n", DxfKind::kAscii},
        {"\xEF\xBB\xBF"
         "0\r\nSECTION\r\n",
         DxfKind::kAscii},
        {"999\ncomment\n0\nSECTION\n", DxfKind::kAscii},
        {"AutoCAD Binary DXF\r\n\x1a", DxfKind::kBinary},
        {"{\"polygons\": []}", DxfKind::kNone},
        {"0\nEOF\n", DxfKind::kNone},
        {"0", DxfKind::kNone},
        {"", DxfKind::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectDxf(c.head), c.kind) << c.head;
    }
}

TEST(DxfReader, NestsHolesRunningTheOtherWay) {
    // An outline, a clockwise hole drawn as an arc-sided loop, and an anticlockwise column
    // inside the outline, which stays a polygon of its own.
    const std::string text = Drawing(
        "0\nLWPOLYLINE\n5\n10\n8\nS\n70\n1\n10\n0\n20\n0\n10\n9000\n20\n0\n10\n9000\n20\n9000\n"
        "10\n0\n20\n9000\n"
        "0\nLWPOLYLINE\n5\n11\n8\nO\n70\n1\n10\n1000\n20\n1000\n42\n-1\n10\n3000\n20\n1000\n42\n-"
        "1\n"
        "0\nLWPOLYLINE\n5\n12\n8\nC\n70\n1\n10\n5000\n20\n5000\n10\n5400\n20\n5000\n10\n5400\n20\n"
        "5400\n10\n5000\n20\n5400\n");
    const Read nested = ReadText(text, Options(true));
    ASSERT_EQ(nested.polygons.size(), 2u);
    EXPECT_EQ(nested.polygons[0].name, "S #10");
    EXPECT_EQ(nested.polygons[0].loops.size(), 2u);
    EXPECT_EQ(nested.polygons[1].name, "C #12");
    EXPECT_EQ(ReadText(text).polygons.size(), 3u);
}

TEST(DxfReader, NestsManyOutlinesEachWithItsOwnHoles) {
    // A 30 x 30 field of 900 mm squares, each with a clockwise 300 mm hole, and one big frame
    // around them all that runs the same way as the squares: every square is an outline of its
    // own with its hole, and the frame, which holds no loop running the other way but inside
    // those squares, is a polygon of one loop.
    auto square = [](int handle, double x, double y, double size, bool clockwise) {
        std::ostringstream entity;
        entity << "0\nLWPOLYLINE\n5\n" << std::hex << handle << std::dec << "\n8\nS\n70\n1\n";
        const double xs[4] = {x, x + size, x + size, x};
        const double ys[4] = {y, y, y + size, y + size};
        for (int k = 0; k < 4; ++k) {
            const int i = clockwise ? 3 - k : k;
            entity << "10\n" << xs[i] << "\n20\n" << ys[i] << "\n";
        }
        return entity.str();
    };
    std::string entities = square(0xF000, -1000, -1000, 32000, false);
    int handle = 0x100;
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 30; ++j) {
            entities += square(handle++, i * 1000.0, j * 1000.0, 900, false);
            entities += square(handle++, i * 1000.0 + 300, j * 1000.0 + 300, 300, true);
        }
    }
    const Read read = ReadText(Drawing(entities), Options(true));
    ASSERT_EQ(read.polygons.size(), 901u);
    EXPECT_EQ(read.polygons[0].name, "S #f000");
    EXPECT_EQ(read.polygons[0].loops.size(), 1u);
    for (std::size_t k = 1; k < read.polygons.size(); ++k) {
        const PlanPolygon& polygon = read.polygons[k];
        ASSERT_EQ(polygon.loops.size(), 2u) << polygon.name;
        // The hole is the one drawn right after its square, 300 mm in.
        EXPECT_EQ(polygon.loops[1].vertices[0].x, polygon.loops[0].vertices[0].x + 300)
            << polygon.name;
    }
}

// ---- bad input ------------------------------------------------------------------------------

TEST(DxfReader, RefusesBadInputNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // the whole start of the error
    };
    const std::string ok = Drawing(kSquare);
    const Case cases[] = {
        {"truncated mid-group", ok.substr(0, ok.find("1000\n20\n1000")), "t.dxf:"},
        {"code without value", "0\nSECTION\n2\nENTITIES\n0", "t.dxf:5: truncated: group code 0"},
        {"no EOF", Drawing(kSquare).substr(0, Drawing(kSquare).size() - 6),
         "t.dxf:44: truncated: the drawing ends without EOF"},
        {"section without ENDSEC", "0\nSECTION\n2\nENTITIES\n" + kSquare,
         "t.dxf:32: truncated: the section begun at line 1 has no ENDSEC"},
        {"code not a number", Drawing("0\nLINE\nx8\nL\n"),
         "t.dxf:17: group code must be an integer"},
        {"code out of range", Drawing("0\nLINE\n5000\nL\n"), "t.dxf:17: group code 5000 is out"},
        {"value not a number", Drawing("0\nLINE\n5\n2F\n10\n1,5\n"),
         "t.dxf:19: LINE #2F: group 10 must be a finite number, not \"1,5\""},
        {"value of two signs", Drawing("0\nLINE\n5\n2F\n10\n+-1\n"),
         "t.dxf:19: LINE #2F: group 10 must be a finite number, not \"+-1\""},
        {"integer of two signs", Drawing("0\nLWPOLYLINE\n5\n6\n70\n+-1\n"),
         "t.dxf:19: LWPOLYLINE #6: group 70 must be an integer, not \"+-1\""},
        {"value not finite", Drawing("0\nCIRCLE\n5\n3\n40\nnan\n"),
         "t.dxf:19: CIRCLE #3: group 40 must be a finite number"},
        {"value overflows", Drawing("0\nARC\n5\n4\n10\n1e999\n"), "t.dxf:19: ARC #4: group 10"},
        {"polyline without SEQEND",
         Drawing("0\nPOLYLINE\n5\n7\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nLINE\n"),
         "t.dxf:27: POLYLINE #7: POLYLINE without SEQEND (found \"LINE\")"},
        {"vertex alone", Drawing("0\nVERTEX\n10\n0\n"), "t.dxf:15: VERTEX outside a POLYLINE"},
        {"block inserts itself",
         Drawing("0\nINSERT\n5\n9\n2\nLOOP\n",
                 "0\nBLOCK\n2\nLOOP\n10\n0\n20\n0\n0\nINSERT\n5\n8\n2\nloop\n0\nENDBLK\n"),
         "t.dxf:23: INSERT #8: block \"LOOP\" inserts itself"},
        {"block not defined", Drawing("0\nINSERT\n5\n9\n2\nNONE\n"),
         "t.dxf:15: INSERT #9: inserts block \"NONE\", which the drawing does not define"},
        {"block without ENDBLK", Drawing("", "0\nBLOCK\n5\n1\n2\nB\n"),
         "t.dxf:21: BLOCK #1: block \"B\" has no ENDBLK"},
        {"huge vertex count", Drawing("0\nLWPOLYLINE\n5\n6\n90\n99999999999\n"),
         "t.dxf:19: LWPOLYLINE #6: vertex count"},
        {"coordinate too far", Drawing("0\nLINE\n5\n5\n10\n2e9\n11\n1\n"),
         "t.dxf:15: entity #5: a coordinate beyond ±1e9 mm"},
        {"bulge too large", Drawing("0\nLWPOLYLINE\n5\n6\n10\n0\n20\n0\n42\n1e4\n10\n1\n20\n0\n"),
         "t.dxf:23: LWPOLYLINE #6: bulge 1e4 beyond ±1e3"},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22),
         "t.dxf: binary DXF is not read; save the drawing as ASCII DXF"},
        {"long line", Drawing("999\n" + std::string(5000, 'x') + "\n"),
         "t.dxf:16: line longer than 4096 bytes"},
        {"not a section", "0\nLINE\n", "t.dxf:1: expected SECTION or EOF"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_THAT(error, StartsWith(c.message)) << c.name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

// A chain of `depth` blocks, each inserting the next, the last holding a line; the drawing
// inserts the first.
std::string NestedBlocks(int depth) {
    std::string blocks;
    for (int i = 0; i < depth; ++i) {
        blocks += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n";
        if (i + 1 < depth) {
            blocks += "0\nINSERT\n2\nB" + std::to_string(i + 1) + "\n";
        } else {
            blocks += "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n";
        }
        blocks += "0\nENDBLK\n";
    }
    return Drawing("0\nINSERT\n5\n1\n2\nB0\n", blocks);
}

TEST(DxfReader, RefusesBlocksNestedTooDeep) {
    // B0 inserts B1 ... inserts B17: seventeen levels below the drawing.
    EXPECT_THAT(ErrorOf(NestedBlocks(18)), HasSubstr("blocks nested deeper than 16"));
}

TEST(DxfReader, ReadsBlocksNestedToTheLimitAndNoDeeper) {
    // kMaxDxfInsertDepth blocks each within the one before: read, the line named through every
    // insert; one block more is refused.
    const Read read = ReadText(NestedBlocks(kMaxDxfInsertDepth));
    ASSERT_EQ(read.polygons.size(), 1u);
    EXPECT_EQ(std::count(read.polygons[0].name.begin(), read.polygons[0].name.end(), '/'),
              kMaxDxfInsertDepth);
    EXPECT_EQ(read.polygons[0].loops[0].vertices[1].x, 1.0);
    EXPECT_THAT(ErrorOf(NestedBlocks(kMaxDxfInsertDepth + 1)),
                HasSubstr("blocks nested deeper than " + std::to_string(kMaxDxfInsertDepth)));
}

// A quarter-circle pie of radius 100 in a block (the arc anticlockwise from (100, 0) to
// (0, 100), the lines back through the centre) inserted by each scale: mirrored by one negative
// factor, it runs clockwise and its arc still bows outwards, so the area keeps its size and only
// turns its sign; the arc's middle lands where the scales put (70.7, 70.7).
TEST(DxfReader, ArcsInMirroredInsertsBowTheMirroredWay) {
    const std::string block =
        "0\nBLOCK\n2\nPIE\n10\n0\n20\n0\n"
        "0\nARC\n8\nP\n10\n0\n20\n0\n40\n100\n50\n0\n51\n90\n"
        "0\nLINE\n8\nP\n10\n0\n20\n100\n11\n0\n21\n0\n"
        "0\nLINE\n8\nP\n10\n0\n20\n0\n11\n100\n21\n0\n"
        "0\nENDBLK\n";
    struct Case {
        const char* sx;
        const char* sy;
        double signX, signY;  // where the arc's middle goes
    };
    const Case cases[] = {
        {"1", "1", 1, 1},
        {"-1", "1", -1, 1},
        {"1", "-1", 1, -1},
        {"-1", "-1", -1, -1},
    };
    const double quarter = std::acos(-1.0) / 4 * 100 * 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sx) + " " + c.sy);
        const Read read =
            ReadText(Drawing(std::string("0\nINSERT\n5\n1\n2\nPIE\n10\n0\n20\n0\n41\n") + c.sx +
                                 "\n42\n" + c.sy + "\n",
                             block));
        ASSERT_EQ(read.polygons.size(), 1u);
        const PlanLoop& loop = read.polygons[0].loops[0];
        ASSERT_TRUE(loop.closed);
        ASSERT_EQ(loop.vertices.size(), 3u);
        EXPECT_NEAR(AreaOf(loop), c.signX * c.signY * quarter, 1e-6);
        // The arc is the loop's first edge: its middle, from the chord and the bulge.
        const PlanVertex& p = loop.vertices[0];
        const PlanVertex& q = loop.vertices[1];
        const double mx = 0.5 * (p.x + q.x) + 0.5 * p.bulge * (q.y - p.y);
        const double my = 0.5 * (p.y + q.y) - 0.5 * p.bulge * (q.x - p.x);
        EXPECT_NEAR(mx, c.signX * 100 * std::sqrt(0.5), 1e-9);
        EXPECT_NEAR(my, c.signY * 100 * std::sqrt(0.5), 1e-9);
    }
}

TEST(DxfReader, RefusesInsertsThatMultiplyBeyondTheLimit) {
    // Ten levels of ten inserts each: 1e10 lines from one INSERT.
    std::string blocks = "0\nBLOCK\n2\nB0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n";
    for (int i = 1; i <= 10; ++i) {
        blocks += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n";
        for (int k = 0; k < 10; ++k) {
            blocks += "0\nINSERT\n2\nB" + std::to_string(i - 1) + "\n";
        }
        blocks += "0\nENDBLK\n";
    }
    // The lines' layer is not selected, so only the count of inserted entities stops it.
    EXPECT_THAT(ErrorOf(Drawing("0\nINSERT\n5\n1\n2\nB10\n", blocks), Options(false, {"X"})),
                HasSubstr(": INSERT #1: inserts make more than 2000000 entities"));
}

// Blocks B0 (one closed polyline, handle A0) to B{levels - 1}, each above B0 inserting the one
// below `copies` times with the handle `handle(level, copy)`, and one INSERT of the top block
// with the handle `top`: copies^(levels - 1) polygons, named by every handle on their way.
std::string NestedInserts(int levels, int copies, const std::string& top,
                          const std::function<std::string(int, int)>& handle) {
    std::string blocks =
        "0\nBLOCK\n2\nB0\n0\nLWPOLYLINE\n5\nA0\n8\n0\n90\n3\n70\n1\n"
        "10\n0\n20\n0\n10\n10\n20\n0\n10\n0\n20\n10\n0\nENDBLK\n";
    for (int level = 1; level < levels; ++level) {
        blocks += "0\nBLOCK\n2\nB" + std::to_string(level) + "\n";
        for (int copy = 0; copy < copies; ++copy) {
            blocks += "0\nINSERT\n5\n" + handle(level, copy) + "\n2\nB" +
                      std::to_string(level - 1) + "\n10\n" + std::to_string(20 * copy) + "\n";
        }
        blocks += "0\nENDBLK\n";
    }
    return Drawing("0\nINSERT\n5\n" + top + "\n8\nL\n2\nB" + std::to_string(levels - 1) + "\n",
                   blocks);
}

TEST(DxfReader, BoundsNamesOfNestedInsertsInBytes) {
    const std::string cutNote =
        "t.dxf: names longer than 256 bytes of handles cut, ending in \"...\"";
    // Handles within the bound keep every handle on the way, no note.
    const Read plain = ReadText(NestedInserts(
        3, 2, "1", [](int level, int copy) { return std::to_string(10 * level + copy); }));
    std::vector<std::string> names;
    for (const PlanPolygon& p : plain.polygons) {
        names.push_back(p.name);
    }
    EXPECT_THAT(names, ::testing::ElementsAre("L #1/20/10/A0", "L #1/20/11/A0", "L #1/21/10/A0",
                                              "L #1/21/11/A0"));
    EXPECT_THAT(plain.notes, ::testing::Not(::testing::Contains(cutNote)));

    // Long handles through many levels: the names stop growing at the bound, ending on a whole
    // character whichever byte of a two-byte character the bound falls on.
    struct Case {
        const char* what;
        std::string top;
        std::function<std::string(int, int)> handle;
        std::string kept;  // what every name starts with after "#"
    };
    const std::vector<Case> cases = {
        {"long handles below a short one", "1",
         [](int level, int copy) {
             return std::to_string(level * 10 + copy) + std::string(90, 'F');
         },
         "1/11"},
        {"one long handle at the top", std::string(300, 'E'),
         [](int level, int copy) { return std::to_string(level * 10 + copy); },
         std::string(253, 'E')},
        {"two-byte characters cut at an odd byte", "12",
         [](int, int copy) {
             std::string h = std::to_string(copy);
             for (int i = 0; i < 60; ++i) {
                 h += "\xC3\xA9";
             }
             return h;
         },
         "12/"},
        {"two-byte characters cut at an even byte", "1",
         [](int, int copy) {
             std::string h = std::to_string(copy);
             for (int i = 0; i < 60; ++i) {
                 h += "\xC3\xA9";
             }
             return h;
         },
         "1/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(NestedInserts(12, 2, c.top, c.handle));
        ASSERT_EQ(read.polygons.size(), 2048u);
        for (const PlanPolygon& p : read.polygons) {
            ASSERT_THAT(p.name, StartsWith("L #" + c.kept));
            const std::string handles = p.name.substr(3);
            EXPECT_LE(handles.size(), kMaxDxfNameBytes);
            EXPECT_GE(handles.size(), kMaxDxfNameBytes - 3);
            EXPECT_THAT(handles, ::testing::EndsWith("..."));
            EXPECT_TRUE(IsValidUtf8(handles)) << p.name;
        }
        EXPECT_THAT(read.notes, ::testing::Contains(cutNote));
    }
}

}  // namespace
}  // namespace tamo::tool
