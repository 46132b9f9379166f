// HATCH boundaries as loops: the group order, the edges, the notes, the grouping with nest. The
// drawings that ezdxf wrote (hatches.dxf, hatch-nest.dxf) check the geometry against ezdxf's own
// reading; these fixtures show what ezdxf would not write.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BrelMathInterface/Constants.h"
#include "DxfText.h"
#include "loops/LoopGeometry.h"
#include "loops/MarkedNesting.h"
#include "readers/DxfHatch.h"
#include "readers/DxfReader.h"

namespace tamo::tool {
namespace {

using ::testing::ElementsAre;

constexpr double kPi = 3.14159265358979323846;
using ::testing::HasSubstr;

using testing::Drawing;
using testing::ErrorOf;
using testing::Options;
using testing::Read;
using testing::ReadText;

// A HATCH #handle on layer S with the given boundary groups (from the path count on), between an
// elevation point before and a style, pattern and seed point after, whose codes repeat a path's.
std::string Hatch(const std::string& handle, const std::string& paths) {
    return "0\nHATCH\n5\n" + handle + "\n330\n1F\n100\nAcDbEntity\n8\nS\n100\nAcDbHatch\n" +
           "10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n" + paths +
           "75\n1\n76\n1\n98\n1\n10\n555\n20\n555\n";
}

// A polyline path of the square (x, y)-(x + w, y + w), anticlockwise, with `flags` (2 added).
std::string SquarePath(int x, int y, int w, int flags = 1) {
    const auto v = [](int px, int py) {
        return "10\n" + std::to_string(px) + "\n20\n" + std::to_string(py) + "\n";
    };
    return "92\n" + std::to_string(flags | 2) + "\n72\n0\n73\n1\n93\n4\n" + v(x, y) + v(x + w, y) +
           v(x + w, y + w) + v(x, y + w) + "97\n0\n";
}

const std::string kLine = "72\n1\n";  // edge type: line, then 10/20, 11/21

std::string LineEdge(int x0, int y0, int x1, int y1) {
    return kLine + "10\n" + std::to_string(x0) + "\n20\n" + std::to_string(y0) + "\n11\n" +
           std::to_string(x1) + "\n21\n" + std::to_string(y1) + "\n";
}

// A polyline path is closed whatever its flag (73) says: the hatch's fill closes it.
TEST(DxfHatch, ReadsPathsInGroupOrderPastTheElevationAndSeedPoints) {
    std::string open = SquarePath(0, 0, 1000);
    open.replace(open.find("73\n1\n"), 5, "73\n0\n");
    for (const std::string& path : {SquarePath(0, 0, 1000), open}) {
        const Read read = ReadText(Drawing(Hatch("A1", "91\n1\n" + path)));
        ASSERT_EQ(read.polygons.size(), 1u);
        EXPECT_EQ(read.polygons[0].name, "S #A1");
        EXPECT_EQ(read.polygons[0].layer, "S");
        const PlanLoop& loop = read.polygons[0].loops[0];
        ASSERT_EQ(loop.vertices.size(), 4u);  // neither the elevation point nor the seed point
        EXPECT_TRUE(loop.closed);
        EXPECT_DOUBLE_EQ(SignedArea(loop), 1e6);
        EXPECT_TRUE(read.notes.empty()) << ::testing::PrintToString(read.notes);
    }
}

// A written clockwise arc edge (73 = 0) has its angles measured clockwise: 0 to 90 runs from
// (1000, 0) down through (707, -707) to (0, -1000), which the two lines close.
TEST(DxfHatch, ClockwiseArcEdgeRunsFromMinusStartToMinusEnd) {
    const std::string arc = "72\n2\n10\n0\n20\n0\n40\n1000\n50\n0\n51\n90\n73\n0\n";
    const std::string path =
        "92\n1\n93\n3\n" + LineEdge(0, 0, 1000, 0) + arc + LineEdge(0, -1000, 0, 0) + "97\n0\n";
    const Read read = ReadText(Drawing(Hatch("A1", "91\n1\n" + path)));
    ASSERT_EQ(read.polygons.size(), 1u) << ::testing::PrintToString(read.notes);
    const PlanLoop& loop = read.polygons[0].loops[0];
    ASSERT_EQ(loop.vertices.size(), 3u);
    EXPECT_NEAR(loop.vertices[1].bulge, -std::tan(kPi / 8.0), 1e-12);
    EXPECT_NEAR(loop.vertices[2].x, 0.0, 1e-9);
    EXPECT_NEAR(loop.vertices[2].y, -1000.0, 1e-9);
    // A quarter disc, clockwise.
    EXPECT_NEAR(SignedArea(loop), -kPi * 1e6 / 4.0, 1e-6);
}

TEST(DxfHatch, FullCircleArcEdgeIsTwoHalves) {
    const std::string path = "92\n1\n93\n1\n72\n2\n10\n50\n20\n0\n40\n100\n50\n0\n51\n360\n73\n1\n";
    const Read read = ReadText(Drawing(Hatch("A1", "91\n1\n" + path + "97\n0\n")));
    ASSERT_EQ(read.polygons.size(), 1u) << ::testing::PrintToString(read.notes);
    const PlanLoop& loop = read.polygons[0].loops[0];
    ASSERT_EQ(loop.vertices.size(), 2u);
    EXPECT_NEAR(SignedArea(loop), kPi * 1e4, 1e-6);
}

// An elliptic edge's 50/51 are angles from the major axis (not the curve's parameters), and a
// clockwise one (73 = 0) has them measured clockwise; the fitted arcs keep the area within the
// curve tolerance times the length.
TEST(DxfHatch, EllipticEdgeAnglesAreAnglesAndClockwiseRunsBelow) {
    // Centre 0, semi-axes 2000 and 1000; 45 degrees from the major axis is where y = x.
    const double at45 = std::sqrt(4e6 / 5.0);
    struct Case {
        const char* what;
        std::string edges;
        double area;
    };
    const auto ellipse = [](const char* from, const char* to, int anticlockwise) {
        return std::string("72\n3\n10\n0\n20\n0\n11\n2000\n21\n0\n40\n0.5\n50\n") + from +
               "\n51\n" + to + "\n73\n" + std::to_string(anticlockwise) + "\n";
    };
    const std::string back = LineEdge(-2000, 0, 2000, 0);
    const std::string toCentre = kLine + "10\n" + std::to_string(at45) + "\n20\n" +
                                 std::to_string(at45) + "\n11\n0\n21\n0\n";
    const std::vector<Case> cases = {
        {"upper half, anticlockwise", ellipse("0", "180", 1) + back, kPi * 1e6},
        {"lower half, clockwise", ellipse("0", "180", 0) + back, -kPi * 1e6},
        // Sector 0 to 45 degrees: area (a b / 2) (parameter at 45 degrees), the parameter
        // atan(tan 45 / 0.5) = atan 2.
        {"a sector ending at 45 degrees",
         LineEdge(0, 0, 2000, 0) + ellipse("0", "45", 1) + toCentre, 1e6 * std::atan(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = c.what[0] == 'a' ? 3 : 2;
        const std::string path = "92\n1\n93\n" + std::to_string(count) + "\n" + c.edges + "97\n0\n";
        const Read read = ReadText(Drawing(Hatch("A1", "91\n1\n" + path)));
        ASSERT_EQ(read.polygons.size(), 1u) << ::testing::PrintToString(read.notes);
        // Perimeter below 1e4 mm, the curve within 0.1 mm.
        EXPECT_NEAR(SignedArea(read.polygons[0].loops[0]), c.area, 1e4 * Options().curveTolerance);
    }
}

// Curve edges are fitted once placed: a block's elliptic hatch inserted a thousand times larger
// takes more arcs, so that the tolerance holds in millimetres.
TEST(DxfHatch, CurveEdgesAreFittedAfterTheInsertsScale) {
    const std::string path =
        "92\n1\n93\n1\n72\n3\n10\n0\n20\n0\n11\n20\n21\n0\n40\n0.5\n50\n0\n51\n"
        "360\n73\n1\n97\n0\n";
    const std::string block =
        "0\nBLOCK\n2\nE\n10\n0\n20\n0\n" + Hatch("A1", "91\n1\n" + path) + "0\nENDBLK\n";
    const std::string inserts =
        "0\nINSERT\n5\nI1\n8\nS\n2\nE\n10\n0\n20\n0\n"
        "0\nINSERT\n5\nI2\n8\nS\n2\nE\n10\n0\n20\n0\n41\n1000\n42\n1000\n";
    const Read read = ReadText(Drawing(inserts, block));
    ASSERT_EQ(read.polygons.size(), 2u) << ::testing::PrintToString(read.notes);
    const PlanLoop& small = read.polygons[0].loops[0];
    const PlanLoop& large = read.polygons[1].loops[0];
    EXPECT_GT(large.vertices.size(), small.vertices.size());
    const double tolerance = Options().curveTolerance;
    EXPECT_NEAR(SignedArea(small), kPi * 200.0, 200.0 * tolerance);
    EXPECT_NEAR(SignedArea(large), kPi * 2e8, 2e5 * tolerance);
}

// Paths that make no loop are skipped with a note naming the path; the others keep the index
// of their place among the hatch's paths.
TEST(DxfHatch, PathsThatMakeNoLoopAreNotedAndTheRestKeepTheirIndex) {
    const std::string open =
        "92\n1\n93\n2\n" + LineEdge(0, 0, 1000, 0) + LineEdge(1000, 0, 1000, 1000) + "97\n0\n";
    const std::string flat = "92\n3\n72\n0\n73\n1\n93\n2\n10\n0\n20\n0\n10\n5\n20\n0\n97\n0\n";
    const std::string fitOnly =
        "92\n1\n93\n1\n72\n4\n94\n3\n73\n0\n74\n0\n95\n0\n96\n0\n97\n2\n11\n0\n21\n0\n11\n1\n21\n"
        "1\n97\n0\n";
    const Read read =
        ReadText(Drawing(Hatch("A1", "91\n4\n" + open + flat + SquarePath(0, 0, 10) + fitOnly)));
    ASSERT_EQ(read.polygons.size(), 1u);
    EXPECT_EQ(read.polygons[0].name, "S #A1.3");
    ASSERT_EQ(read.notes.size(), 3u) << ::testing::PrintToString(read.notes);
    EXPECT_THAT(read.notes[0], HasSubstr("HATCH #A1: boundary path 1: its edges' ends lie up to"));
    EXPECT_THAT(read.notes[0], HasSubstr("it does not close, skipped"));
    EXPECT_THAT(read.notes[1], HasSubstr("boundary path 2: a path of no area, skipped"));
    EXPECT_THAT(read.notes[2],
                HasSubstr("boundary path 4: a spline edge given by fit points only, skipped"));
}

TEST(DxfHatch, OtherExtrusionOrNoPathsIsSkippedWithANote) {
    std::string tilted = Hatch("A1", "91\n1\n" + SquarePath(0, 0, 10));
    tilted.replace(tilted.find("220\n0\n"), 6, "220\n1\n");
    const Read read = ReadText(Drawing(tilted + Hatch("A2", "91\n0\n")));
    EXPECT_TRUE(read.polygons.empty());
    EXPECT_THAT(read.notes, ElementsAre(HasSubstr("HATCH #A1: extrusion out of the plan's plane"),
                                        HasSubstr("HATCH #A2: a hatch without boundary paths")));
}

// Bad boundary data is refused at its line, naming the hatch and the path.
TEST(DxfHatch, RefusesCountsBeyondTheLimitsAndGroupsOutOfOrder) {
    struct Case {
        std::string paths;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"91\n9999999\n", "HATCH #A1: boundary path count 9999999 beyond"},
        {"91\n1\n92\n2\n93\n-1\n", "boundary path 1: vertex count -1 beyond"},
        {"91\n1\n92\n0\n93\n99999999\n", "edge count 99999999 beyond"},
        {"91\n1\n92\n2\n93\n1\n20\n0\n10\n0\n", "expected group 10, found group 20"},
        {"91\n2\n" + SquarePath(0, 0, 1) + "92\n0\n93\n1\n72\n7\n",
         "boundary path 2: edge type 7 is none of 1 to 4"},
        {"91\n1\n92\n2\n93\n1\n10\n0\n20\n0\n42\n2000\n", "bulge 2000 beyond ±1e3"},
        {"91\n1\n92\n0\n93\n1\n72\n2\n10\nx\n", "group 10 must be a finite number"},
        {"91\n2\n" + SquarePath(0, 0, 1), "expected group 92, found group 75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths);
        const std::string error = ErrorOf(Drawing(Hatch("A1", c.paths)));
        EXPECT_THAT(error, HasSubstr(c.error));
        EXPECT_THAT(error, ::testing::StartsWith("t.dxf:"));
    }
}

// A spline edge's group 97 is its fit point count, or, after the last edge, the path's count
// of source entities: both readings, with the sources counted by the duplicate note.
TEST(DxfHatch, SplineEdgeFitCountIsToldFromThePathsSourceCount) {
    const std::string spline =
        "72\n4\n94\n1\n73\n0\n74\n0\n95\n5\n96\n3\n40\n0\n40\n0\n40\n0.5\n40\n1\n40\n1\n"
        "10\n1000\n20\n0\n10\n500\n20\n500\n10\n0\n20\n0\n";
    const std::string head = "92\n1\n93\n2\n" + LineEdge(0, 0, 1000, 0) + spline;
    const std::string lw = "0\nLWPOLYLINE\n5\nB1\n8\nS\n90\n2\n70\n0\n10\n0\n20\n0\n10\n9\n20\n9\n";
    for (const std::string& tail :
         {std::string("97\n1\n330\nB1\n"), std::string("97\n0\n97\n1\n330\nB1\n"),
          std::string("97\n0\n12\n1\n22\n0\n97\n1\n330\nB1\n")}) {
        SCOPED_TRACE(tail);
        // The boundary polyline after the hatch, then before it: counted either way.
        for (const bool polylineFirst : {false, true}) {
            const std::string hatch = Hatch("A1", "91\n1\n" + head + tail);
            const Read read = ReadText(Drawing(polylineFirst ? lw + hatch : hatch + lw));
            EXPECT_THAT(read.notes,
                        ::testing::Contains(HasSubstr(
                            "1 hatch boundary also drawn as its own entity (kept both)")));
        }
    }
}

// A hatch in a block inserted twice, with its boundary polyline in the same block: one path
// drawn twice, counted once; its loops named through each insert.
TEST(DxfHatch, HatchInABlockIsPlacedByEachInsertAndCountedOnce) {
    const std::string path =
        SquarePath(0, 0, 100).substr(0, SquarePath(0, 0, 100).size() - 5) + "97\n1\n330\nB1\n";
    const std::string block = "0\nBLOCK\n2\nPAD\n10\n0\n20\n0\n" +
                              Hatch("A1", "91\n2\n" + path + SquarePath(10, 10, 20, 0)) +
                              "0\nLWPOLYLINE\n5\nB1\n8\nS\n90\n2\n70\n0\n10\n0\n20\n0\n10\n100\n"
                              "20\n0\n0\nENDBLK\n";
    const std::string inserts =
        "0\nINSERT\n5\nI1\n8\nS\n2\nPAD\n10\n0\n20\n0\n41\n2\n42\n2\n"
        "0\nINSERT\n5\nI2\n8\nS\n2\nPAD\n10\n1000\n20\n0\n41\n-1\n42\n1\n";
    const Read read = ReadText(Drawing(inserts, block), Options(true));
    std::vector<std::string> names;
    for (const PlanPolygon& p : read.polygons) {
        names.push_back(p.name + ":" + std::to_string(p.loops.size()));
    }
    // With nest, each insert's hatch is one polygon (the flagged outline, its hole) at once;
    // the block's polyline is open, so handed on as read.
    EXPECT_THAT(names, ElementsAre("S #I1/A1.1:2", "S #I1/B1:1", "S #I2/A1.1:2", "S #I2/B1:1"));
    EXPECT_NEAR(SignedArea(read.polygons[0].loops[0]), 4e4, 1e-6);
    EXPECT_NEAR(SignedArea(read.polygons[2].loops[0]), -1e4, 1e-6);  // mirrored
    EXPECT_THAT(read.notes,
                ElementsAre(HasSubstr("1 hatch boundary also drawn as its own entity")));
}

// A hatch is an entity like the others: off the layers asked for, or in paper space, it makes
// nothing (and its paths no note).
TEST(DxfHatch, LayerSelectionAndPaperSpaceApply) {
    const std::string open = "92\n1\n93\n1\n" + LineEdge(0, 0, 1000, 0) + "97\n0\n";
    const std::string hatch = Hatch("A1", "91\n2\n" + SquarePath(0, 0, 10) + open);
    DxfOptions other = Options();
    other.layers = {"X*"};
    const Read filtered = ReadText(Drawing(hatch), other);
    EXPECT_TRUE(filtered.polygons.empty());
    EXPECT_TRUE(filtered.notes.empty()) << ::testing::PrintToString(filtered.notes);
    std::string paper = hatch;
    paper.replace(paper.find("8\nS\n"), 4, "67\n1\n8\nS\n");
    const Read sheet = ReadText(Drawing(paper));
    EXPECT_TRUE(sheet.polygons.empty());
    EXPECT_THAT(sheet.notes, ElementsAre(HasSubstr("paper space, skipped: HATCH 1")));
}

TEST(DxfHatch, NamesStayWithinTheBoundWithTheirSuffix) {
    const std::string name(kMaxDxfNameBytes - 1, 'A');
    const std::string suffixed = dxf::WithSuffix(name, ".12");
    EXPECT_EQ(suffixed.size(), kMaxDxfNameBytes);
    EXPECT_EQ(suffixed.substr(suffixed.size() - 6), "....12");
    EXPECT_EQ(dxf::WithSuffix("2A/1F", ".2"), "2A/1F.2");
    // A cut never splits a UTF-8 character: "é" is two bytes.
    std::string wide;
    while (wide.size() < kMaxDxfNameBytes) {
        wide += "\xC3\xA9";
    }
    const std::string cut = dxf::WithSuffix(wide, ".3");
    EXPECT_LE(cut.size(), kMaxDxfNameBytes);
    EXPECT_EQ((cut.size() - 5) % 2, 0u);
}

// ---- grouping a hatch's paths ------------------------------------------------------------------

NamedLoop Square(double x, double y, double w, const std::string& name) {
    NamedLoop loop;
    loop.loop.vertices = {{x, y, 0.0}, {x + w, y, 0.0}, {x + w, y + w, 0.0}, {x, y + w, 0.0}};
    loop.name = name;
    return loop;
}

// Each polygon as "outline:hole,hole".
std::vector<std::string> Grouped(const std::vector<NamedLoop>& loops,
                                 const std::vector<bool>& marked) {
    std::vector<std::string> names;
    std::vector<NamedLoop> copy = loops;
    NestMarkedLoops(copy, marked, brel::Constants::LENGTH_EPS,
                    [&](NamedLoop&& outline, std::vector<PlanLoop>&& holes) {
                        std::string text = outline.name + ":";
                        for (const PlanLoop& hole : holes) {
                            // Holes come back as loops: known by their first vertex.
                            for (const NamedLoop& loop : loops) {
                                if (loop.loop.vertices[0].x == hole.vertices[0].x &&
                                    loop.loop.vertices[0].y == hole.vertices[0].y) {
                                    text += loop.name + ",";
                                }
                            }
                        }
                        names.push_back(text);
                    });
    EXPECT_TRUE(copy.empty());
    return names;
}

TEST(MarkedNesting, GroupsByTheMarksOrByDepthParity) {
    struct Case {
        const char* what;
        std::vector<bool> marked;
        std::vector<std::string> polygons;
    };
    // o holds h1 and h2, h1 holds i; x lies apart.
    const std::vector<NamedLoop> loops = {Square(0, 0, 100, "o"), Square(10, 10, 40, "h1"),
                                          Square(20, 20, 10, "i"), Square(60, 60, 20, "h2"),
                                          Square(500, 0, 10, "x")};
    const std::vector<Case> cases = {
        {"the island marked", {true, false, true, false, false}, {"o:h1,h2,", "i:", "x:"}},
        // Unmarked i is a hole of the smallest marked loop holding it, the outline o.
        {"only the outline marked", {true, false, false, false, false}, {"o:h1,i,h2,", "x:"}},
        {"none marked: depth parity",
         {false, false, false, false, false},
         {"o:h1,h2,", "i:", "x:"}},
        // A marked loop inside a marked loop stays an outline of its own.
        {"all marked", {true, true, true, true, true}, {"o:", "h1:", "i:", "h2:", "x:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Grouped(loops, c.marked), c.polygons);
    }
}

}  // namespace
}  // namespace tamo::tool
