#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "loops/LoopGeometry.h"
#include "loops/RegionCurves.h"
#include "loops/Regions.h"

namespace tamo::tool {
namespace {

// The platform's Constants::LENGTH_EPS, which the tool passes as the snapping tolerance.
constexpr double kSnap = 1.0;
constexpr double kPi = 3.14159265358979323846;

struct Face {
    double area;  // outline less holes
    LoopBox box;
    std::size_t holes;
};

// The box of a loop's edges, arcs followed (a RegionCurve's box is exact for its arc).
LoopBox ExactBox(const PlanLoop& loop) {
    LoopBox box;
    const std::size_t n = loop.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        if (std::fabs(p.bulge) > 1.0) {
            ADD_FAILURE() << "an arc of more than half a turn in a face";
        }
        box.Include(MakeCurve(p.x, p.y, q.x, q.y, p.bulge, 0).box);
    }
    return box;
}

struct Built {
    std::vector<PlanPolygon> polygons;
    RegionStats stats;
};

Built Build(const std::vector<ChainEdge>& curves, RegionOptions options = {kSnap}) {
    RegionBuilder builder(options);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        builder.Add(curves[i], "WALLS", "plan:" + std::to_string(i + 1));
    }
    Built built;
    built.stats = builder.Build([&built](PlanPolygon&& p) { built.polygons.push_back(p); });
    return built;
}

std::vector<Face> FacesOf(const std::vector<PlanPolygon>& polygons) {
    std::vector<Face> faces;
    for (const PlanPolygon& p : polygons) {
        double area = 0.0;
        for (const PlanLoop& loop : p.loops) {
            area += SignedArea(loop);
        }
        EXPECT_GT(SignedArea(p.loops.front()), 0.0) << p.name << ": outline anticlockwise";
        for (std::size_t h = 1; h < p.loops.size(); ++h) {
            EXPECT_LT(SignedArea(p.loops[h]), 0.0) << p.name << ": hole clockwise";
        }
        faces.push_back({area, ExactBox(p.loops.front()), p.loops.size() - 1});
    }
    return faces;
}

// Every face of `expected` matched by one of `actual` of the same number of holes, its area and
// box sides within the tolerances; the counts equal.
void ExpectSameFaces(const std::vector<Face>& expected, const std::vector<Face>& actual,
                     double areaTolerance, double boxTolerance, const std::string& name) {
    ASSERT_EQ(actual.size(), expected.size()) << name << ": the number of faces";
    std::vector<bool> taken(actual.size(), false);
    for (const Face& e : expected) {
        bool found = false;
        for (std::size_t k = 0; k < actual.size() && !found; ++k) {
            const Face& a = actual[k];
            found = !taken[k] && a.holes == e.holes &&
                    std::fabs(a.area - e.area) <= areaTolerance &&
                    std::fabs(a.box.minX - e.box.minX) <= boxTolerance &&
                    std::fabs(a.box.minY - e.box.minY) <= boxTolerance &&
                    std::fabs(a.box.maxX - e.box.maxX) <= boxTolerance &&
                    std::fabs(a.box.maxY - e.box.maxY) <= boxTolerance;
            taken[k] = taken[k] || found;
        }
        EXPECT_TRUE(found) << name << ": no face of area " << e.area << " and box (" << e.box.minX
                           << ", " << e.box.minY << ") - (" << e.box.maxX << ", " << e.box.maxY
                           << ") with " << e.holes << " holes";
    }
}

// Shapely's faces of the generated plans (tests/regions/make_references.py).
struct Reference {
    std::string name;
    std::vector<ChainEdge> curves;
    std::vector<Face> faces;
    double areaError, boxError;  // of the densified arcs, as the script states them
};

std::vector<Reference> LoadReferences() {
    std::ifstream in(TAMO_REGIONS_REFERENCES);
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<Reference> refs;
    for (const auto& c : doc.at("cases")) {
        Reference r{c.at("name"), {}, {}, c.at("area_error"), c.at("box_error")};
        for (const auto& e : c.at("curves")) {
            r.curves.push_back({e[0], e[1], e[2], e[3], e[4]});
        }
        for (const auto& f : c.at("faces")) {
            LoopBox box;
            box.minX = f.at("box")[0];
            box.minY = f.at("box")[1];
            box.maxX = f.at("box")[2];
            box.maxY = f.at("box")[3];
            r.faces.push_back({f.at("area"), box, f.at("holes")});
        }
        refs.push_back(std::move(r));
    }
    return refs;
}

// Beyond the densification error, the rounding of areas of up to 1e9 mm^2 and of coordinates
// of up to 1e5 mm in both programs (a few ulps each, far below these).
constexpr double kAreaRounding = 1e-3;
constexpr double kBoxRounding = 1e-6;

TEST(RegionsAgainstShapely, SameFacesAsPolygonizeOfTheUnion) {
    const std::vector<Reference> refs = LoadReferences();
    ASSERT_GE(refs.size(), 10U);
    for (const Reference& r : refs) {
        const Built built = Build(r.curves);
        ExpectSameFaces(r.faces, FacesOf(built.polygons), r.areaError + kAreaRounding,
                        r.boxError + kBoxRounding, r.name);
        EXPECT_EQ(built.stats.faces, r.faces.size()) << r.name;
    }
}

// The bytes a person or a later stage would see of the polygons: names, layers, every vertex's
// numbers exactly.
std::string Bytes(const std::vector<PlanPolygon>& polygons) {
    std::string out;
    std::array<char, 128> line{};
    for (const PlanPolygon& p : polygons) {
        out += p.name + "|" + p.layer + "\n";
        for (const PlanLoop& loop : p.loops) {
            for (const PlanVertex& v : loop.vertices) {
                std::snprintf(line.data(), line.size(), "%a %a %a\n", v.x, v.y, v.bulge);
                out += line.data();
            }
            out += "--\n";
        }
    }
    return out;
}

TEST(RegionsInvariance, SameBytesWhateverTheOrderAndDirectionOfTheCurves) {
    std::mt19937 random(20261226);
    for (const Reference& r : LoadReferences()) {
        const std::string first = Bytes(Build(r.curves).polygons);
        std::vector<ChainEdge> shuffled = r.curves;
        std::reverse(shuffled.begin(), shuffled.end());
        EXPECT_EQ(Bytes(Build(shuffled).polygons), first) << r.name << ": reversed";
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (ChainEdge& e : shuffled) {
            e = {e.x1, e.y1, e.x0, e.y0, -e.bulge};
        }
        EXPECT_EQ(Bytes(Build(shuffled).polygons), first) << r.name << ": shuffled, turned round";
    }
}

// Moved by 1e6 mm: every coordinate keeps 2^-33 mm (1e-10) of resolution, so points move by a
// few of those and an area by its perimeter (< 1e5 mm) times that; mirrored, the same numbers.
TEST(RegionsInvariance, SameFacesMovedFarAndMirrored) {
    constexpr double kOffset = 1e6;
    for (const Reference& r : LoadReferences()) {
        const std::vector<Face> faces = FacesOf(Build(r.curves).polygons);
        std::vector<ChainEdge> moved, mirrored;
        for (const ChainEdge& e : r.curves) {
            moved.push_back(
                {e.x0 + kOffset, e.y0 - kOffset, e.x1 + kOffset, e.y1 - kOffset, e.bulge});
            mirrored.push_back({-e.x0, e.y0, -e.x1, e.y1, -e.bulge});
        }
        std::vector<Face> back = FacesOf(Build(moved).polygons);
        for (Face& f : back) {
            f.box = {f.box.minX - kOffset, f.box.minY + kOffset, f.box.maxX - kOffset,
                     f.box.maxY + kOffset};
        }
        ExpectSameFaces(faces, back, 1e-3, 1e-6, r.name + " moved");
        std::vector<Face> unmirrored = FacesOf(Build(mirrored).polygons);
        for (Face& f : unmirrored) {
            f.box = {-f.box.maxX, f.box.minY, -f.box.minX, f.box.maxY};
        }
        ExpectSameFaces(faces, unmirrored, 1e-6, 1e-9, r.name + " mirrored");
    }
}

// A circle of radius r about (cx, cy) as two half circles from its top to its bottom and back,
// so that nothing ends at its leftmost or rightmost point.
void AddCircle(std::vector<ChainEdge>& curves, double cx, double cy, double r) {
    curves.push_back({cx, cy + r, cx, cy - r, 1.0});
    curves.push_back({cx, cy - r, cx, cy + r, 1.0});
}

// The same circle from its leftmost point to its rightmost and back.
void AddCircleSideways(std::vector<ChainEdge>& curves, double cx, double cy, double r) {
    curves.push_back({cx - r, cy, cx + r, cy, 1.0});
    curves.push_back({cx + r, cy, cx - r, cy, 1.0});
}

void AddBox(std::vector<ChainEdge>& curves, double x0, double y0, double x1, double y1) {
    curves.push_back({x0, y0, x1, y0, 0.0});
    curves.push_back({x1, y0, x1, y1, 0.0});
    curves.push_back({x1, y1, x0, y1, 0.0});
    curves.push_back({x0, y1, x0, y0, 0.0});
}

// Cases whose faces follow from the drawing by hand: areas of circles and boxes.
struct HandCase {
    const char* name;
    std::vector<ChainEdge> curves;
    RegionOptions options;
    std::vector<Face> faces;  // boxes from the drawing; holes as counted
    std::size_t dangling;
};

std::vector<HandCase> HandCases() {
    std::vector<HandCase> cases;
    {
        // A round room touching the inside of a larger one at (10000, 0), a point inside an
        // arc of each: connected there, so the larger room's face has no hole.
        HandCase c{"inside tangent circles", {}, {kSnap}, {}, 0};
        AddCircle(c.curves, 14000, 0, 4000);
        AddCircle(c.curves, 13000, 0, 3000);
        c.faces = {{kPi * 9e6, {10000, -3000, 16000, 3000}, 0},
                   {kPi * 7e6, {10000, -4000, 18000, 4000}, 0}};
        cases.push_back(c);
    }
    {
        // A round column touching the room's top wall at (5000, 6000), inside its arc.
        HandCase c{"circle tangent to a wall", {}, {kSnap}, {}, 0};
        AddBox(c.curves, 0, 0, 10000, 6000);
        AddCircleSideways(c.curves, 5000, 4000, 2000);
        c.faces = {{kPi * 4e6, {3000, 2000, 7000, 6000}, 0},
                   {6e7 - kPi * 4e6, {0, 0, 10000, 6000}, 0}};
        cases.push_back(c);
    }
    {
        // A dividing wall stopping 0.6 mm short of the far wall, another ending 0.4 mm past
        // a wall (both within the tolerance), and a corner drawn 0.9 mm apart.
        HandCase c{"ends within the tolerance", {}, {kSnap}, {}, 0};
        c.curves = {{0, 0, 8000, 0, 0}, {8000, 0.9, 8000, 3000, 0}, {8000, 3000, 0, 3000, 0},
                    {0, 3000, 0, 0, 0}, {4000, 0, 4000, 2999.4, 0}, {6000, -0.4, 6000, 3000, 0}};
        c.faces = {{1.2e7, {0, 0, 4000, 3000}, 0},
                   {6e6, {4000, 0, 6000, 3000}, 0},
                   {6e6, {6000, 0, 8000, 3000}, 0}};
        cases.push_back(c);
    }
    {
        // A round column drawn as one arc of nearly a full turn (bulge 800) whose ends lie
        // 0.5 mm apart: its halves are kept and its ends snapped, a circle of radius 100 mm
        // about (200, 0).
        HandCase c{"arc of nearly a full turn", {{100, -0.25, 100, 0.25, 800.0}}, {kSnap}, {}, 0};
        c.faces = {{kPi * 1e4, {100, -100, 300, 100}, 0}};
        cases.push_back(c);
    }
    {
        // Every wall runs 300 mm past both corners: eight stubs, one room.
        HandCase c{"stubs past the corners", {}, {kSnap}, {}, 8};
        c.curves = {{-300, 0, 4300, 0, 0},
                    {-300, 3000, 4300, 3000, 0},
                    {0, -300, 0, 3300, 0},
                    {4000, -300, 4000, 3300, 0}};
        c.faces = {{1.2e7, {0, 0, 4000, 3000}, 0}};
        cases.push_back(c);
    }
    {
        // A door of 900 mm left open and a wall stopping 40 mm short of another: closed by a
        // gap of 1000 mm, open without (then all seven pieces hang free).
        std::vector<ChainEdge> room = {{0, 0, 5000, 0, 0},          {5000, 0, 5000, 4000, 0},
                                       {5000, 4000, 4000, 4000, 0}, {3100, 4000, 0, 4000, 0},
                                       {0, 4000, 0, 0, 0},          {2500, 40, 2500, 4000, 0}};
        RegionOptions bridged{kSnap};
        bridged.gap = 1000.0;
        cases.push_back({"open door, no gap", room, {kSnap}, {}, 7});
        cases.push_back({"open door, gap 1000",
                         room,
                         bridged,
                         {{1e7, {0, 0, 2500, 4000}, 0}, {1e7, {2500, 0, 5000, 4000}, 0}},
                         0});
    }
    return cases;
}

TEST(RegionsByHand, FacesHolesAndDanglingPieces) {
    for (const HandCase& c : HandCases()) {
        const Built built = Build(c.curves, c.options);
        // Snapping moves a point by at most the tolerance: an area by the tolerance times the
        // length of the walls it moves along.
        ExpectSameFaces(c.faces, FacesOf(built.polygons), 3e3 * kSnap, kSnap, c.name);
        EXPECT_EQ(built.stats.dangling, c.dangling) << c.name;
    }
}

TEST(RegionsByHand, PiecesOfArcsStayArcs) {
    std::vector<ChainEdge> curves;
    AddCircle(curves, 0, 0, 3000);
    curves.push_back({-3000, 2000, 3000, 2000, 0.0});
    const Built built = Build(curves);
    ASSERT_EQ(built.polygons.size(), 2U);
    // Both faces' arcs together sweep the whole circle: 4 atan(bulge) summed.
    double sweep = 0.0;
    for (const PlanPolygon& p : built.polygons) {
        for (const PlanVertex& v : p.loops.front().vertices) {
            sweep += 4.0 * std::atan(v.bulge);
        }
    }
    EXPECT_NEAR(sweep, 2.0 * kPi, 1e-12);
    EXPECT_EQ(built.polygons[0].name, "WALLS region 1");
    EXPECT_EQ(built.polygons[1].name, "WALLS region 2");
    EXPECT_EQ(built.polygons[0].layer, "WALLS");
}

TEST(RegionsByHand, SmallCircleCrossedByANearlyStraightArc) {
    // A pipe of radius 30 about (0, 1e8) cut through its centre by an arc of radius 5.05e9
    // (from (-1e9, 0) to (1e9, 0), its top at the pipe's centre): the circles' crossings found
    // from the huge one's centre were off the pipe by tens, and a half's loop crossed itself.
    const double r = 30.0;
    const double cy = 1e8;
    std::vector<ChainEdge> curves = {{-1e9, 0, 1e9, 0, -0.1}};
    AddCircle(curves, 0, cy, r);
    const Built built = Build(curves);
    ASSERT_EQ(built.polygons.size(), 2U);
    EXPECT_EQ(built.stats.dangling, 2U);
    for (const PlanPolygon& p : built.polygons) {
        ASSERT_EQ(p.loops.size(), 1U) << p.name;
        // The arc sags below its top by x^2 / 2R there: 1e-7 at most.
        EXPECT_NEAR(SignedArea(p.loops[0]), kPi * r * r / 2.0, 1e-4) << p.name;
        for (const PlanVertex& v : p.loops[0].vertices) {
            EXPECT_NEAR(std::hypot(v.x, v.y - cy), r, 1e-6) << p.name << " at " << v.x;
        }
    }
}

TEST(RegionsByHand, OverlapsMergeIntoOneEdge) {
    // A room whose bottom wall is drawn as two lines overlapping by 1 m and whose top is drawn
    // twice, and a half circle drawn over a larger arc of the same circle.
    const std::vector<ChainEdge> curves = {{0, 0, 4000, 0, 0},       {3000, 0, 8000, 0, 0},
                                           {8000, 0, 8000, 5000, 0}, {8000, 5000, 0, 5000, 0},
                                           {0, 5000, 8000, 5000, 0}, {0, 5000, 0, 0, 0}};
    const Built built = Build(curves);
    // Nodes at the four corners and at (3000, 0), (4000, 0): six pieces.
    EXPECT_EQ(built.stats.pieces, 6U);
    ASSERT_EQ(built.polygons.size(), 1U);
    EXPECT_EQ(built.polygons[0].loops[0].vertices.size(), 6U);

    std::vector<ChainEdge> arcs;
    AddCircle(arcs, 0, 0, 1000);
    // The arc from the top round the left to the bottom again, and its first quarter.
    arcs.push_back({0, 1000, -1000, 0, std::tan(kPi / 8.0)});
    const Built round = Build(arcs);
    EXPECT_EQ(round.stats.pieces, 3U);
    ASSERT_EQ(round.polygons.size(), 1U);
    EXPECT_NEAR(SignedArea(round.polygons[0].loops[0]), kPi * 1e6, 1e-6);
}

TEST(RegionsLimits, TooManyCurvesOrIntersectionsIsAnError) {
    RegionOptions few{kSnap};
    few.maxCurves = 3;
    RegionBuilder builder(few);
    for (int i = 0; i < 3; ++i) {
        builder.Add({0, 0, 1000.0 * (i + 1), 1000, 0}, "A", "plan:" + std::to_string(i + 1));
    }
    try {
        builder.Add({0, 0, 1, 5000, 0}, "A", "plan:4");
        FAIL() << "a fourth curve taken";
    } catch (const RegionLimitError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("plan:4: regions: more than 3 curves"));
    }

    RegionOptions crowded{kSnap};
    crowded.maxIntersections = 5;
    RegionBuilder grid(crowded);
    for (int k = 0; k < 4; ++k) {
        grid.Add({0, 1000.0 * k, 3000, 1000.0 * k, 0}, "A", "plan:h" + std::to_string(k));
        grid.Add({1000.0 * k, 0, 1000.0 * k, 3000, 0}, "A", "plan:v" + std::to_string(k));
    }
    bool handed = false;
    try {
        grid.Build([&handed](PlanPolygon&&) { handed = true; });
        ADD_FAILURE() << "more than 5 crossings built";
    } catch (const RegionLimitError& e) {
        // GoogleTest's regular expressions on Windows have no brackets: the curve named is one
        // of the grid's, "plan:h0" to "plan:v3".
        EXPECT_THAT(e.what(), ::testing::StartsWith("plan:"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr(": regions: more than 5 crossing and touching "
                                                   "points on layer A"));
    }
    EXPECT_FALSE(handed);

    RegionBuilder nan(RegionOptions{kSnap});
    EXPECT_THROW(nan.Add({0, 0, std::nan(""), 1, 0}, "A", "plan:1"), InputError);
}

// Linework on a 1 m lattice, the kind that makes arrangements fail: lines along the lattice's
// rows, columns and diagonals (collinear overlaps, shared ends, T-junctions, lines through
// crossings), and half and quarter circles between lattice points (tangencies, arcs through
// crossings). `jitter` moves every end by up to that much in x and y.
std::vector<ChainEdge> LatticeLinework(unsigned seed, int lines, int arcs, double jitter) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 8), step(1, 4), direction(0, 7);
    std::uniform_real_distribution<double> nudge(-jitter, jitter);
    constexpr std::array<std::array<int, 2>, 8> kDirections = {
        {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}}};
    std::vector<ChainEdge> curves;
    for (int k = 0; k < lines + arcs; ++k) {
        const int x = cell(random), y = cell(random), n = step(random);
        const auto& d = kDirections[static_cast<std::size_t>(direction(random))];
        const double bulge =
            k < lines ? 0.0 : (k % 2 == 0 ? 1.0 : std::tan(kPi / 8.0)) * (k % 3 == 0 ? -1.0 : 1.0);
        // Four nudges drawn whatever the jitter, so that the lattice is the same with and
        // without it.
        const double jx0 = nudge(random), jy0 = nudge(random);
        const double jx1 = nudge(random), jy1 = nudge(random);
        curves.push_back({1000.0 * x + jx0, 1000.0 * y + jy0, 1000.0 * (x + n * d[0]) + jx1,
                          1000.0 * (y + n * d[1]) + jy1, bulge});
    }
    return curves;
}

// Whether (x, y) lies in the polygon's area: inside its outline and in none of its holes.
bool InFace(const PlanPolygon& p, double x, double y) {
    if (!Contains(p.loops.front(), x, y)) {
        return false;
    }
    for (std::size_t h = 1; h < p.loops.size(); ++h) {
        if (Contains(p.loops[h], x, y)) {
            return false;
        }
    }
    return true;
}

TEST(RegionsRobustness, LatticeLineworkExactAndNudgedWithinTheTolerance) {
    struct Row {
        const char* name;
        unsigned seed;
        int lines, arcs;
    };
    const std::vector<Row> rows = {{"lines", 1, 60, 0},
                                   {"lines, dense", 2, 150, 0},
                                   {"arcs", 3, 0, 40},
                                   {"lines and arcs", 4, 60, 30},
                                   {"lines and arcs, dense", 5, 120, 60}};
    std::mt19937 sampling(99);
    std::uniform_real_distribution<double> anywhere(-4000.0, 12000.0);
    for (const Row& row : rows) {
        const Built exact = Build(LatticeLinework(row.seed, row.lines, row.arcs, 0.0));
        ASSERT_GT(exact.polygons.size(), 3U) << row.name << ": a plan with faces";
        // The faces do not overlap: no point lies in two of them.
        for (int k = 0; k < 2000; ++k) {
            const double x = anywhere(sampling), y = anywhere(sampling);
            int in = 0;
            for (const PlanPolygon& p : exact.polygons) {
                in += InFace(p, x, y) ? 1 : 0;
            }
            ASSERT_LE(in, 1) << row.name << ": (" << x << ", " << y << ") in two faces";
        }
        // Ends moved by up to 0.2 mm each way (0.28 mm), crossings of lines at 45 or 90 degrees
        // by up to 0.28 / sin(45) = 0.4 mm: still within the tolerance of each other, so the
        // same faces, each side moved by up to 0.4 mm (an area by its perimeter times that).
        // Arcs that touched on the lattice and are nudged into each other cross where they
        // stay within the nudge d <= 0.57 mm (both ends') of each other, which the merging of
        // pieces keeps one edge, but their touching point slides along them by up to
        // sqrt(2 R d): 57 mm for the largest radius R = 2829 mm.
        const std::vector<ChainEdge> nudged = LatticeLinework(row.seed, row.lines, row.arcs, 0.2);
        const Built moved = Build(nudged);
        double perimeter = 0.0;
        for (const PlanPolygon& p : exact.polygons) {
            for (const PlanLoop& loop : p.loops) {
                perimeter = std::max(perimeter, Perimeter(loop));
            }
        }
        const double slide = row.arcs > 0 ? std::sqrt(2.0 * 2829.0 * 0.57) : 0.4;
        ExpectSameFaces(FacesOf(exact.polygons), FacesOf(moved.polygons), 0.5 * perimeter, slide,
                        std::string(row.name) + ", nudged");
        std::vector<ChainEdge> shuffled = nudged;
        std::shuffle(shuffled.begin(), shuffled.end(), sampling);
        EXPECT_EQ(Bytes(Build(shuffled).polygons), Bytes(moved.polygons))
            << row.name << ": nudged, shuffled";
    }
}

}  // namespace
}  // namespace tamo::tool
