// Linework drawn in 3D: which entities lie flat, which are tilted, how flatten projects them,
// SOLID and 3DFACE as loops, MLINE's element lines. The drawings ezdxf wrote (flat.dxf,
// flatten.dxf) are checked against ezdxf in DxfReaderTest; these are the rules case by case.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "readers/DxfFlat.h"
#include "readers/DxfMline.h"
#include "readers/DxfReader.h"

namespace tamo::tool {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Read {
    std::vector<PlanPolygon> polygons;
    std::vector<std::string> notes;
};

DxfOptions Options(bool flatten) {
    DxfOptions options;
    options.joinTolerance = 1.0;  // mm, the platform's length tolerance
    options.flatten = flatten;
    return options;
}

// The drawing of an ENTITIES section body (and a BLOCKS body), groups as "code\nvalue\n".
std::string Drawing(const std::string& entities, const std::string& blocks = "") {
    return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n" +
           (blocks.empty() ? "" : "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n") +
           "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

Read ReadText(const std::string& entities, bool flatten = false, const std::string& blocks = "") {
    Read read;
    std::istringstream in(Drawing(entities, blocks));
    ForEachDxfPolygon(
        in, "t.dxf", Options(flatten),
        [&](PlanPolygon&& p) { read.polygons.push_back(std::move(p)); },
        [&](const std::string& note) { read.notes.push_back(note); });
    return read;
}

std::string ErrorOf(const std::string& entities) {
    try {
        ReadText(entities);
    } catch (const InputError& error) {
        return error.what();
    }
    return "(no error)";
}

// "x,y x,y ..." of a loop, for comparing vertices at a glance.
std::string PointsOf(const PlanLoop& loop) {
    std::ostringstream text;
    for (const PlanVertex& v : loop.vertices) {
        text << (&v == &loop.vertices.front() ? "" : " ") << v.x << ',' << v.y;
    }
    return text.str();
}

std::string Vertex3d(double x, double y, double z) {
    std::ostringstream text;
    text << "0\nVERTEX\n8\nL\n70\n32\n10\n" << x << "\n20\n" << y << "\n30\n" << z << "\n";
    return text.str();
}

const std::string kSeqend = "0\nSEQEND\n";

// What each entity drawn in 3D comes to, with and without flatten: flat ones are read at their
// plan position whatever their elevation, tilted ones skipped with a note or projected (z
// dropped, one note counting them), curved ones in a tilted plane and upright planes skipped.
TEST(DxfFlat, FlatEntitiesAreReadAndTiltedOnesSkippedOrProjected) {
    struct Case {
        const char* what;
        std::string entity;
        bool flatten;
        const char* points;  // the one polygon's loop; empty: nothing read
        const char* note;    // the one note, a part of it; empty: none
    };
    const std::string tilt = "210\n0\n220\n-0.6\n230\n0.8\n";
    const std::string square =
        "10\n0\n20\n0\n10\n3000\n20\n0\n10\n3000\n20\n2000\n10\n0\n20\n2000\n";
    const Case cases[] = {
        {"survey line at 123.4",
         "0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n30\n123.4\n11\n5\n21\n0\n31\n123.4\n", false,
         "0,0 5,0", ""},
        {"tilted line", "0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n30\n0\n11\n5\n21\n0\n31\n2\n", false,
         "", "LINE #1: a 3D line, skipped"},
        {"tilted line, flatten", "0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n30\n0\n11\n5\n21\n0\n31\n2\n",
         true, "0,0 5,0", "1 tilted entities projected onto the plan (z dropped)"},
        {"upright line, flatten", "0\nLINE\n5\n1\n8\nL\n10\n7\n20\n7\n30\n0\n11\n7\n21\n7\n31\n2\n",
         true, "", "LINE #1: a line of zero length, skipped"},
        {"3D polyline at one z",
         "0\nPOLYLINE\n5\n2\n8\nL\n66\n1\n70\n9\n" + Vertex3d(0, 0, 50) + Vertex3d(10, 0, 50) +
             Vertex3d(10, 5, 50) + kSeqend,
         false, "0,0 10,0 10,5", ""},
        {"3D polyline not at one z",
         "0\nPOLYLINE\n5\n2\n8\nL\n66\n1\n70\n9\n" + Vertex3d(0, 0, 0) + Vertex3d(10, 0, 0) +
             Vertex3d(10, 5, 3) + kSeqend,
         false, "", "POLYLINE #2: a 3D polyline not at one elevation, skipped"},
        // The upright edge from (10, 0, 0) to (10, 0, 4) has no length in plan.
        {"3D polyline, flatten",
         "0\nPOLYLINE\n5\n2\n8\nL\n66\n1\n70\n9\n" + Vertex3d(0, 0, 0) + Vertex3d(10, 0, 0) +
             Vertex3d(10, 0, 4) + Vertex3d(10, 5, 4) + kSeqend,
         true, "0,0 10,0 10,5", "1 tilted entities projected"},
        {"polyface mesh, flatten",
         "0\nPOLYLINE\n5\n2\n8\nL\n66\n1\n70\n64\n" + Vertex3d(0, 0, 0) + Vertex3d(10, 0, 0) +
             kSeqend,
         true, "", "POLYLINE #2: a polygon or polyface mesh, skipped"},
        {"polyline at elevation 300", "0\nLWPOLYLINE\n5\n3\n8\nL\n70\n1\n38\n300\n" + square, false,
         "0,0 3000,0 3000,2000 0,2000", ""},
        {"tilted polyline", "0\nLWPOLYLINE\n5\n3\n8\nL\n70\n1\n38\n100\n" + tilt + square, false,
         "", "LWPOLYLINE #3: extrusion out of the plan's plane, skipped"},
        // Extrusion N = (0, -0.6, 0.8): OCS x = (0, 0, 1) x N normalised = (1, 0, 0), OCS y =
        // N x x = (0, 0.8, 0.6); (x, y) at elevation 100 lands on (x, 0.8 y - 0.6 * 100).
        {"tilted polyline, flatten", "0\nLWPOLYLINE\n5\n3\n8\nL\n70\n1\n38\n100\n" + tilt + square,
         true, "0,-60 3000,-60 3000,1540 0,1540", "1 tilted entities projected"},
        {"tilted polyline with an arc, flatten",
         "0\nLWPOLYLINE\n5\n3\n8\nL\n70\n1\n" + tilt + "10\n0\n20\n0\n42\n0.5\n10\n10\n20\n0\n",
         true, "", "LWPOLYLINE #3: a tilted polyline with arcs (an elliptic arc in plan), skipped"},
        {"circle at elevation", "0\nCIRCLE\n5\n4\n8\nL\n10\n5\n20\n0\n30\n300\n40\n5\n", false,
         "10,0 0,0", ""},
        // Its block would be moved by an affine map, not a similarity.
        {"tilted insert, flatten", "0\nINSERT\n5\n5\n8\nL\n2\nB\n10\n0\n20\n0\n" + tilt, true, "",
         "INSERT #5: extrusion out of the plan's plane, skipped"},
        {"upright polyline, flatten",
         "0\nLWPOLYLINE\n5\n3\n8\nL\n70\n1\n210\n1\n220\n0\n230\n0\n" + square, true, "",
         "LWPOLYLINE #3: in a plane upright to the plan, nothing to project, skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(c.entity, c.flatten);
        if (std::string(c.points).empty()) {
            EXPECT_THAT(read.polygons, IsEmpty());
        } else {
            ASSERT_EQ(read.polygons.size(), 1u);
            EXPECT_EQ(PointsOf(read.polygons[0].loops[0]), c.points);
        }
        if (std::string(c.note).empty()) {
            EXPECT_THAT(read.notes, IsEmpty());
        } else {
            ASSERT_EQ(read.notes.size(), 1u) << ::testing::PrintToString(read.notes);
            EXPECT_THAT(read.notes[0], HasSubstr(c.note));
        }
    }
}

// The arbitrary axis algorithm: the world's y axis is crossed with N when N is within 1/64 of
// the z axis, else the world's z axis; the three axes are orthonormal and right-handed.
TEST(DxfFlat, ObjectAxesFollowTheArbitraryAxisAlgorithm) {
    struct Case {
        dxf::Point3 n;
        dxf::Point3 ax;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, -1}, {-1, 0, 0}},
        {{0, -0.6, 0.8}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        // Just inside 1/64 in x: Wy x N, whose x is N.z.
        {{0.01, 0, 1}, {1 / std::hypot(0.01, 1.0), 0, -0.01 / std::hypot(0.01, 1.0)}},
    };
    for (const Case& c : cases) {
        const dxf::Ocs ocs = dxf::OcsOf(c.n);
        EXPECT_NEAR(ocs.ax.x, c.ax.x, 1e-12);
        EXPECT_NEAR(ocs.ax.y, c.ax.y, 1e-12);
        EXPECT_NEAR(ocs.ax.z, c.ax.z, 1e-12);
        // y = z x x, so the world point of (0, 1, 0) is at right angles to both.
        const dxf::Point3 y = ocs.ToWorld({0, 1, 0});
        EXPECT_NEAR(y.x * ocs.ax.x + y.y * ocs.ax.y + y.z * ocs.ax.z, 0.0, 1e-12);
        EXPECT_NEAR(y.x * ocs.az.x + y.y * ocs.az.y + y.z * ocs.az.z, 0.0, 1e-12);
        EXPECT_NEAR(y.x * y.x + y.y * y.y + y.z * y.z, 1.0, 1e-12);
        const double handed = ocs.ax.x * (y.y * ocs.az.z - y.z * ocs.az.y) -
                              ocs.ax.y * (y.x * ocs.az.z - y.z * ocs.az.x) +
                              ocs.ax.z * (y.x * ocs.az.y - y.y * ocs.az.x);
        EXPECT_NEAR(handed, 1.0, 1e-12);
    }
}

// A circular arc in a tilted OCS projects onto an elliptic arc through the same points: the
// projection of the OCS point at angle a0 + s (anticlockwise) or a0 - s (clockwise) is the
// ellipse's point at start + s, for s from 0 to the sweep.
TEST(DxfFlat, ArcsInATiltedPlaneProjectOntoEllipticArcs) {
    const dxf::Ocs ocs = dxf::OcsOf({0.3, -0.5, 0.8});
    dxf::PlaneMap map;
    map.to = {ocs.ax.x, ocs.ay.x, ocs.ax.y, ocs.ay.y, 0.0, 0.0};
    map.zx = ocs.az.x;
    map.zy = ocs.az.y;
    map.projected = true;
    map.to = map.At(250.0);
    const double cx = 400.0, cy = -100.0, r = 300.0, a0 = 0.7;
    for (const double sweep : {1.9, -1.9, 2 * dxf::kPi}) {
        SCOPED_TRACE(sweep);
        const EllipticArc arc = dxf::ProjectedArc(map, cx, cy, r, a0, sweep);
        EXPECT_LT(arc.start, arc.end);
        EXPECT_NEAR(arc.end - arc.start, std::fabs(sweep), 1e-12);
        for (const double s : {0.0, 0.4, std::fabs(sweep)}) {
            const double angle = sweep < 0 ? a0 - s : a0 + s;
            // The world point of the OCS point, z dropped.
            const dxf::Point3 world =
                ocs.ToWorld({cx + r * std::cos(angle), cy + r * std::sin(angle), 250.0});
            const double t = arc.start + s;
            EXPECT_NEAR(arc.cx + arc.ux * std::cos(t) + arc.vx * std::sin(t), world.x, 1e-9);
            EXPECT_NEAR(arc.cy + arc.uy * std::cos(t) + arc.vy * std::sin(t), world.y, 1e-9);
        }
    }
}

// Read with flatten, a tilted circle is the ellipse it projects onto, fitted with arcs within
// the curve tolerance, and a tilted arc the part of it from its start to its end.
TEST(DxfFlat, TiltedCirclesAndArcsAreReadAsTheirEllipses) {
    // Extrusion (0, -0.6, 0.8): (x, y) in the OCS lands on (x, 0.8 y), so the circle of radius
    // 500 about (2000, 1000) on the ellipse about (2000, 800) of semi-axes 500 and 400.
    const std::string tilt = "210\n0\n220\n-0.6\n230\n0.8\n";
    const Read circle =
        ReadText("0\nCIRCLE\n5\n4\n8\nL\n10\n2000\n20\n1000\n40\n500\n" + tilt, true);
    ASSERT_EQ(circle.polygons.size(), 1u);
    const PlanLoop& loop = circle.polygons[0].loops[0];
    EXPECT_TRUE(loop.closed);
    EXPECT_GT(loop.vertices.size(), 2u);
    const double tolerance = DxfOptions().curveTolerance;
    for (const PlanVertex& v : loop.vertices) {
        // A point within d of the ellipse is within d / 400 of 1 in this measure.
        const double f = std::hypot((v.x - 2000.0) / 500.0, (v.y - 800.0) / 400.0);
        EXPECT_LE(std::fabs(f - 1.0) * 400.0, tolerance + 1e-9) << v.x << ',' << v.y;
    }
    EXPECT_THAT(circle.notes, Contains(HasSubstr("1 tilted entities projected")));
    EXPECT_THAT(circle.notes, Contains(HasSubstr("1 curve (CIRCLE 1) approximated")));

    // From 0 to 90 degrees: from (2500, 800) to (2000, 1200), anticlockwise seen from above.
    const Read arc =
        ReadText("0\nARC\n5\n6\n8\nL\n10\n2000\n20\n1000\n40\n500\n50\n0\n51\n90\n" + tilt, true);
    ASSERT_EQ(arc.polygons.size(), 1u);
    const PlanLoop& open = arc.polygons[0].loops[0];
    EXPECT_FALSE(open.closed);
    EXPECT_NEAR(open.vertices.front().x, 2500.0, 1e-9);
    EXPECT_NEAR(open.vertices.front().y, 800.0, 1e-9);
    EXPECT_NEAR(open.vertices.back().x, 2000.0, 1e-9);
    EXPECT_NEAR(open.vertices.back().y, 1200.0, 1e-9);
    EXPECT_GT(open.vertices.front().bulge, 0.0);
}

std::string Corners(const char* type, const std::vector<dxf::Point3>& points,
                    const std::string& extra = "") {
    std::ostringstream text;
    text << "0\n" << type << "\n5\nF\n8\nL\n" << extra;
    for (std::size_t i = 0; i < points.size(); ++i) {
        text << 10 + i << '\n'
             << points[i].x << '\n'
             << 20 + i << '\n'
             << points[i].y << '\n'
             << 30 + i << '\n'
             << points[i].z << '\n';
    }
    return text.str();
}

// A SOLID's outline runs through its points 1, 2, 4, 3, a 3DFACE's in their order; a triangle
// repeats its third point (or leaves the fourth out); each drawing counts its faces once.
TEST(DxfFlat, SolidsAndFacesAreClosedLoopsInTheirOutlineOrder) {
    struct Case {
        const char* what;
        std::string entity;
        bool flatten;
        const char* points;  // empty: skipped
        const char* note;    // a part of the first note
    };
    const Case cases[] = {
        {"SOLID square", Corners("SOLID", {{0, 0, 5}, {10, 0, 5}, {0, 4, 5}, {10, 4, 5}}), false,
         "0,0 10,0 10,4 0,4", "t.dxf: 1 SOLID and 3DFACE read as loops"},
        {"SOLID triangle", Corners("SOLID", {{0, 0, 0}, {10, 0, 0}, {5, 4, 0}, {5, 4, 0}}), false,
         "0,0 10,0 5,4", "1 SOLID and 3DFACE read as loops"},
        {"SOLID of three points", Corners("SOLID", {{0, 0, 0}, {10, 0, 0}, {5, 4, 0}}), false,
         "0,0 10,0 5,4", "1 SOLID and 3DFACE read as loops"},
        {"SOLID mirrored",
         Corners("SOLID", {{0, 0, 0}, {10, 0, 0}, {0, 4, 0}, {10, 4, 0}},
                 "210\n0\n220\n0\n230\n-1\n"),
         false, "0,0 -10,0 -10,4 0,4", "1 SOLID and 3DFACE read as loops"},
        {"3DFACE square", Corners("3DFACE", {{0, 0, 9}, {10, 0, 9}, {10, 4, 9}, {0, 4, 9}}), false,
         "0,0 10,0 10,4 0,4", "1 SOLID and 3DFACE read as loops"},
        {"3DFACE triangle", Corners("3DFACE", {{0, 0, 9}, {10, 0, 9}, {5, 4, 9}, {5, 4, 9}}), false,
         "0,0 10,0 5,4", "1 SOLID and 3DFACE read as loops"},
        {"3DFACE tilted", Corners("3DFACE", {{0, 0, 0}, {10, 0, 0}, {10, 4, 3}, {0, 4, 3}}), false,
         "", "3DFACE #F: a tilted 3DFACE, skipped"},
        {"3DFACE tilted, flatten",
         Corners("3DFACE", {{0, 0, 0}, {10, 0, 0}, {10, 4, 3}, {0, 4, 3}}), true,
         "0,0 10,0 10,4 0,4", "1 SOLID and 3DFACE read as loops"},
        {"SOLID tilted",
         Corners("SOLID", {{0, 0, 0}, {10, 0, 0}, {0, 4, 0}, {10, 4, 0}},
                 "210\n0\n220\n-0.6\n230\n0.8\n"),
         false, "", "SOLID #F: a tilted SOLID, skipped"},
        // OCS y lands on (0, 0.8) in plan (see the tilted polyline above).
        {"SOLID tilted, flatten",
         Corners("SOLID", {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}},
                 "210\n0\n220\n-0.6\n230\n0.8\n"),
         true, "0,0 10,0 10,4 0,4", "1 SOLID and 3DFACE read as loops"},
        {"3DFACE of one point", Corners("3DFACE", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}),
         false, "", "3DFACE #F: fewer than three points in plan, skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(c.entity, c.flatten);
        if (std::string(c.points).empty()) {
            EXPECT_THAT(read.polygons, IsEmpty());
        } else {
            ASSERT_EQ(read.polygons.size(), 1u);
            EXPECT_EQ(PointsOf(read.polygons[0].loops[0]), c.points);
            EXPECT_TRUE(read.polygons[0].loops[0].closed);
        }
        ASSERT_FALSE(read.notes.empty());
        EXPECT_THAT(read.notes[0], HasSubstr(c.note));
        // A projected face is counted twice: as a face and as projected.
        EXPECT_EQ(read.notes.size(), c.flatten ? 2u : 1u) << ::testing::PrintToString(read.notes);
    }
}

// The faces are counted where they land: once per insert of their block, not at all in a block
// that nothing inserts (a dimension's arrowheads), nor on a layer not read.
TEST(DxfFlat, FacesAreCountedWhereTheyArePlaced) {
    const std::string face = Corners("SOLID", {{0, 0, 0}, {10, 0, 0}, {0, 4, 0}, {10, 4, 0}});
    const std::string blocks = "0\nBLOCK\n2\nFILLS\n10\n0\n20\n0\n" + face +
                               "0\nENDBLK\n0\nBLOCK\n2\n*D1\n10\n0\n20\n0\n" + face + "0\nENDBLK\n";
    const std::string inserts =
        "0\nINSERT\n5\nI1\n8\nL\n2\nFILLS\n10\n0\n20\n0\n"
        "0\nINSERT\n5\nI2\n8\nL\n2\nFILLS\n10\n100\n20\n0\n"
        "0\nINSERT\n5\nI3\n8\nL\n2\nFILLS\n10\n200\n20\n0\n";
    const Read read = ReadText(inserts, false, blocks);
    EXPECT_EQ(read.polygons.size(), 3u);
    EXPECT_EQ(read.notes, std::vector<std::string>{"t.dxf: 3 SOLID and 3DFACE read as loops"});

    DxfOptions other = Options(false);
    other.layers = {"OTHER"};
    std::istringstream in(Drawing(face));
    std::vector<std::string> notes;
    EXPECT_EQ(ForEachDxfPolygon(
                  in, "t.dxf", other, [](PlanPolygon&&) {},
                  [&](const std::string& note) { notes.push_back(note); }),
              0u);
    EXPECT_THAT(notes, IsEmpty());
}

// An MLINE: its start, vertex count and element count, then per vertex its point, segment
// direction and miter direction, and per element its parameters (74, 41...) and fill parameters
// (75, 42...). `offsets` are the elements' first parameters, the same at every vertex.
// `elements` is group 73 (-1: as many as `offsets`).
std::string Mline(const std::vector<dxf::Point3>& vertices, const std::vector<double>& offsets,
                  int flags, const dxf::Point3& miter = {0, 1, 0}, int elements = -1) {
    std::ostringstream text;
    text << "0\nMLINE\n5\nM\n8\nW\n2\nWALL\n40\n1\n70\n0\n71\n"
         << flags << "\n72\n"
         << vertices.size() << "\n73\n"
         << (elements < 0 ? offsets.size() : static_cast<std::size_t>(elements))
         << "\n10\n0\n20\n0\n30\n0\n";
    for (const dxf::Point3& v : vertices) {
        text << "11\n"
             << v.x << "\n21\n"
             << v.y << "\n31\n"
             << v.z << "\n12\n1\n22\n0\n32\n0\n13\n"
             << miter.x << "\n23\n"
             << miter.y << "\n33\n"
             << miter.z << "\n";
        for (const double offset : offsets) {
            text << "74\n2\n41\n" << offset << "\n41\n0\n75\n0\n";
        }
    }
    return text.str();
}

std::string Line(double x0, double y0, double x1, double y1) {
    std::ostringstream text;
    text << "0\nLINE\n5\nC\n8\nW\n10\n"
         << x0 << "\n20\n"
         << y0 << "\n11\n"
         << x1 << "\n21\n"
         << y1 << "\n";
    return text.str();
}

// Element e at a vertex is the vertex plus the miter direction times its offset; the element
// lines are chained with the lines drawn across the wall's ends into its outline, and a closed
// MLINE gives a ring per element; in a block, each insert brings them.
TEST(DxfFlat, MlineElementLinesChainIntoWallOutlines) {
    // A straight wall 250 thick along y = 0 ... from x 0 to 4000, its elements at +125 and -125,
    // closed by two lines across its ends.
    const std::string wall = Mline({{0, 0, 7}, {4000, 0, 7}}, {125, -125}, 1) +
                             Line(0, 125, 0, -125) + Line(4000, 125, 4000, -125);
    const Read open = ReadText(wall);
    ASSERT_EQ(open.polygons.size(), 1u);
    EXPECT_EQ(open.polygons[0].name, "W #M");
    EXPECT_TRUE(open.polygons[0].loops[0].closed);
    EXPECT_EQ(PointsOf(open.polygons[0].loops[0]), "0,125 4000,125 4000,-125 0,-125");
    EXPECT_THAT(open.notes, IsEmpty());

    // Closed (flag 2): a ring per element, from the last vertex back to the first.
    const Read ring =
        ReadText(Mline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {0, 10}, 1 | 2, {0, 0.5, 0}));
    ASSERT_EQ(ring.polygons.size(), 2u);
    EXPECT_EQ(PointsOf(ring.polygons[0].loops[0]), "0,0 100,0 100,100");
    EXPECT_EQ(PointsOf(ring.polygons[1].loops[0]), "0,5 100,5 100,105");
    EXPECT_TRUE(ring.polygons[1].loops[0].closed);

    // In a block inserted twice: each insert chains on its own, named through the insert.
    const std::string block = "0\nBLOCK\n2\nWALLS\n10\n0\n20\n0\n" + wall + "0\nENDBLK\n";
    const Read inserted = ReadText(
        "0\nINSERT\n5\nI1\n8\nW\n2\nWALLS\n10\n0\n20\n0\n0\nINSERT\n5\nI2\n8\nW\n2\nWALLS\n10\n0\n"
        "20\n5000\n",
        false, block);
    ASSERT_EQ(inserted.polygons.size(), 2u);
    EXPECT_EQ(inserted.polygons[1].name, "W #I2/M");
    EXPECT_EQ(PointsOf(inserted.polygons[1].loops[0]), "0,5125 4000,5125 4000,4875 0,4875");

    // Tilted: skipped, or projected with flatten.
    const std::string tilted = Mline({{0, 0, 0}, {4000, 0, 300}}, {125, -125}, 1);
    const Read skipped = ReadText(tilted);
    EXPECT_THAT(skipped.polygons, IsEmpty());
    EXPECT_THAT(skipped.notes, Contains(HasSubstr("MLINE #M: an MLINE not at one elevation")));
    const Read projected = ReadText(tilted, true);
    EXPECT_EQ(projected.polygons.size(), 2u);
    EXPECT_THAT(projected.notes, Contains(HasSubstr("1 tilted entities projected")));
}

// What no MLINE can be read from is skipped with a note; counts beyond their bounds, and
// parameters beyond their count, are refused.
TEST(DxfFlat, MlineCountsAreBoundedAndItsGroupsInOrder) {
    struct Skip {
        std::string entity;
        const char* note;
    };
    const Skip skips[] = {
        {Mline({{0, 0, 0}}, {125, -125}, 1), "MLINE #M: fewer than two vertices, skipped"},
        {Mline({{0, 0, 0}, {10, 0, 0}}, {}, 1),
         "MLINE #M: its vertices' elements are not its element count (group 73), skipped"},
        // Group 73 says 3, each vertex has 2.
        {Mline({{0, 0, 0}, {10, 0, 0}}, {1, 2}, 1, {0, 1, 0}, 3),
         "its vertices' elements are not its element count"},
        {Mline({{0, 0, 0}, {0, 0, 0}}, {125}, 1), "MLINE #M: no element line of any length"},
    };
    for (const Skip& s : skips) {
        const Read read = ReadText(s.entity);
        EXPECT_THAT(read.polygons, IsEmpty());
        ASSERT_EQ(read.notes.size(), 1u) << s.entity;
        EXPECT_THAT(read.notes[0], HasSubstr(s.note));
    }
    const std::string head = "0\nMLINE\n5\nM\n8\nW\n";
    const std::string vertex = "11\n0\n21\n0\n31\n0\n13\n0\n23\n1\n33\n0\n";
    struct Refused {
        std::string entity;
        const char* error;
    };
    const Refused refused[] = {
        {head + "73\n65\n", "MLINE #M: element count 65 beyond 64"},
        {head + "72\n-1\n", "MLINE #M: vertex count -1 beyond 1000000"},
        {head + "73\n1\n" + vertex + "74\n1025\n", "MLINE #M: parameter count 1025 beyond 1024"},
        {head + "73\n1\n" + vertex + "74\n1\n41\n0\n41\n0\n",
         "MLINE #M: group 41 beyond its group 74's count"},
        {head + "73\n1\n" + vertex + "74\n0\n75\n1\n42\n0\n42\n0\n",
         "MLINE #M: group 42 beyond its group 75's count"},
        {head + "73\n1\n21\n0\n", "MLINE #M: group 21 before a vertex (group 11)"},
        {head + "74\n1\n", "MLINE #M: group 74 before a vertex (group 11)"},
        {head + "73\n1\n" + vertex + "74\n1\n41\nwide\n", "group 41 must be a finite number"},
    };
    for (const Refused& r : refused) {
        EXPECT_THAT(ErrorOf(r.entity), HasSubstr(r.error));
    }
    // More elements at one vertex than the bound, whatever group 73 says.
    std::string many = head + vertex;
    for (std::size_t i = 0; i <= dxf::kMaxMlineElements; ++i) {
        many += "74\n0\n75\n0\n";
    }
    EXPECT_THAT(ErrorOf(many), HasSubstr("more than 64 elements at a vertex"));
}

}  // namespace
}  // namespace tamo::tool
