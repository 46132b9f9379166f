#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DxfText.h"
#include "loops/LoopGeometry.h"
#include "readers/DxfReader.h"

// ELLIPSE and SPLINE as the DXF reader takes them, in drawings written out by hand: what is
// fitted, which way round, in which unit, and what is skipped and why. The curves' geometry
// against ezdxf is DxfReaderTest's (curves.dxf); the fitting's bound, CurveFittingTest's.
namespace tamo::tool {
namespace {

using ::testing::HasSubstr;

constexpr double kPi = 3.14159265358979323846;

using testing::Read;

Read ReadDrawing(const std::string& entities, int insunits = 4, double curveTolerance = 0.01) {
    DxfOptions options = testing::Options();
    options.curveTolerance = curveTolerance;
    return testing::ReadText(testing::Drawing(entities, "",
                                              "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n" +
                                                  std::to_string(insunits) + "\n0\nENDSEC\n"),
                             options);
}

// An ELLIPSE about (cx, cy) with its major axis end (ax, ay, az) and the given extra groups.
std::string Ellipse(double ax, double ay, double az, double ratio, const std::string& more = "") {
    std::ostringstream text;
    text << "0\nELLIPSE\n5\nE1\n8\nC\n10\n100\n20\n50\n30\n0\n11\n"
         << ax << "\n21\n"
         << ay << "\n31\n"
         << az << "\n40\n"
         << ratio << "\n"
         << more;
    return text.str();
}

// A SPLINE of the given degree and flags, its knots, and control points (x, y, z).
std::string Spline(int degree, int flags, const std::vector<double>& knots,
                   const std::vector<std::array<double, 3>>& points, const std::string& more = "") {
    std::ostringstream text;
    text << "0\nSPLINE\n5\nS1\n8\nC\n70\n"
         << flags << "\n71\n"
         << degree << "\n72\n"
         << knots.size() << "\n73\n"
         << points.size() << "\n";
    for (const double k : knots) {
        text << "40\n" << k << "\n";
    }
    for (const auto& [x, y, z] : points) {
        text << "10\n" << x << "\n20\n" << y << "\n30\n" << z << "\n";
    }
    return text.str() + more;
}

const std::vector<std::array<double, 3>> kSquare{
    {0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};

TEST(DxfCurves, SkipsWhatIsNoPlanCurveWithANote) {
    struct Case {
        const char* name;
        std::string entity;
        const char* note;
    };
    const std::vector<Case> cases{
        {"tilted ellipse", Ellipse(30, 0, 5, 0.5), "ELLIPSE #E1: an ellipse tilted out of the"},
        {"ellipse on its side", Ellipse(30, 0, 0, 0.5, "210\n0\n220\n1\n230\n0\n"),
         "ELLIPSE #E1: extrusion out of the plan's plane"},
        {"flat ellipse", Ellipse(30, 0, 0, 0), "ELLIPSE #E1: an ellipse of no size"},
        {"fit points only",
         "0\nSPLINE\n5\nS1\n8\nC\n70\n8\n71\n3\n74\n2\n11\n0\n21\n0\n31\n0\n11\n9\n21\n9\n31\n0\n",
         "SPLINE #S1: a spline given by fit points only"},
        {"off one elevation",
         Spline(2, 8, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {50, 50, 3}, {100, 0, 0}}),
         "SPLINE #S1: a spline out of one plane parallel to the plan's"},
        {"knots decreasing", Spline(2, 8, {0, 0, 0, 2, 1, 1, 1}, kSquare),
         "SPLINE #S1: a spline whose knots, weights or points do not make a curve"},
        {"knot missing", Spline(2, 8, {0, 0, 0, 1, 1, 1}, kSquare),
         "SPLINE #S1: a spline whose knots, weights or points do not make a curve"},
        {"weight zero", Spline(1, 12, {0, 0, 1, 2, 3, 3}, kSquare, "41\n1\n41\n0\n41\n1\n41\n1\n"),
         "SPLINE #S1: a spline whose knots, weights or points do not make a curve"},
        {"degree beyond", Spline(40, 8, {0, 0, 0, 1, 1, 1}, kSquare),
         "SPLINE #S1: a spline of degree 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadDrawing(c.entity);
        EXPECT_TRUE(read.polygons.empty());
        ASSERT_EQ(read.notes.size(), 1u) << ::testing::PrintToString(read.notes);
        EXPECT_THAT(read.notes[0], HasSubstr(c.note));
    }
}

// A full ellipse is a closed loop, anticlockwise about (0, 0, 1), clockwise about (0, 0, -1)
// (its minor axis flipped), its area pi a b within the tolerance times the perimeter, its box
// in millimetres by the drawing's unit; one note counts it.
TEST(DxfCurves, FitsAFullEllipseAsAClosedLoopEitherWayRound) {
    struct Case {
        const char* name;
        std::string extrusion;
        int insunits;
        double mmPerUnit;
        bool anticlockwise;
    };
    const std::vector<Case> cases{
        {"up, millimetres", "", 4, 1.0, true},
        {"down, millimetres", "210\n0\n220\n0\n230\n-1\n", 4, 1.0, false},
        {"up, centimetres", "", 5, 10.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadDrawing(Ellipse(0, 30, 0, 0.5, c.extrusion), c.insunits);
        ASSERT_EQ(read.polygons.size(), 1u);
        ASSERT_EQ(read.notes.size(), 1u);
        EXPECT_THAT(read.notes[0],
                    HasSubstr("1 curve (ELLIPSE 1) approximated by circular arcs within 0.01 mm"));
        const PlanLoop& loop = read.polygons[0].loops[0];
        EXPECT_TRUE(loop.closed);
        const double a = 30 * c.mmPerUnit, b = 15 * c.mmPerUnit;
        const double area = SignedArea(loop);
        EXPECT_EQ(area > 0.0, c.anticlockwise);
        EXPECT_NEAR(std::fabs(area), kPi * a * b, 0.01 * 2 * kPi * a);
        const LoopBox box = BoxOf(loop);
        // BoxOf widens arcs by a bound, so the box holds the ellipse and a little more.
        EXPECT_LE(box.minY, 50 * c.mmPerUnit - a + 0.01);
        EXPECT_GE(box.maxY, 50 * c.mmPerUnit + a - 0.01);
        EXPECT_LE(box.minX, 100 * c.mmPerUnit - b + 0.01);
    }
}

// A periodic spline as AutoCAD describes it (one knot more than control points) is the same
// curve as with its first `degree` points repeated and the knots continued (as ezdxf writes it).
TEST(DxfCurves, ReadsAPeriodicSplineInEitherForm) {
    const Read wrapped = ReadDrawing(
        Spline(2, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8},
               {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}, {100, 0, 0}}));
    const Read bare = ReadDrawing(Spline(2, 11, {2, 3, 4, 5, 6}, kSquare));
    ASSERT_EQ(wrapped.polygons.size(), 1u);
    ASSERT_EQ(bare.polygons.size(), 1u);
    const PlanLoop& a = wrapped.polygons[0].loops[0];
    const PlanLoop& b = bare.polygons[0].loops[0];
    EXPECT_TRUE(a.closed);
    EXPECT_TRUE(b.closed);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_NEAR(a.vertices[i].x, b.vertices[i].x, 1e-9);
        EXPECT_NEAR(a.vertices[i].y, b.vertices[i].y, 1e-9);
        EXPECT_NEAR(a.vertices[i].bulge, b.vertices[i].bulge, 1e-9);
    }
}

TEST(DxfCurves, RefusesACurveToleranceThatIsNoLength) {
    for (const double tolerance : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
        EXPECT_THROW(ReadDrawing(Ellipse(0, 30, 0, 0.5), 4, tolerance), InputError) << tolerance;
    }
}

}  // namespace
}  // namespace tamo::tool
