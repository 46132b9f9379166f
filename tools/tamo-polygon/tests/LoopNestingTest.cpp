#include "loops/LoopNesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "loops/LoopGeometry.h"

namespace tamo::tool {
namespace {

// A circle as two half arcs from its rightmost point, anticlockwise or not.
NamedLoop Circle(double cx, double cy, double r, bool anticlockwise, std::size_t id) {
    const double bulge = anticlockwise ? 1.0 : -1.0;
    NamedLoop loop;
    loop.loop.closed = true;
    loop.loop.vertices = {{cx + r, cy, bulge}, {cx - r, cy, bulge}};
    loop.layer = "L";
    loop.name = std::to_string(id);
    return loop;
}

NamedLoop Square(double x0, double y0, double side, bool anticlockwise, std::size_t id) {
    NamedLoop loop;
    loop.loop.closed = true;
    loop.loop.vertices = {
        {x0, y0, 0.0}, {x0 + side, y0, 0.0}, {x0 + side, y0 + side, 0.0}, {x0, y0 + side, 0.0}};
    if (!anticlockwise) {
        std::reverse(loop.loop.vertices.begin(), loop.loop.vertices.end());
    }
    loop.layer = "L";
    loop.name = std::to_string(id);
    return loop;
}

// A loop of the given vertices, closed, named `name` on layer "L".
NamedLoop Loop(const std::string& name, std::vector<PlanVertex> vertices) {
    NamedLoop loop;
    loop.loop.closed = true;
    loop.loop.vertices = std::move(vertices);
    loop.layer = "L";
    loop.name = name;
    return loop;
}

// How a loop stands to another, written out plainly: every edge's middle, then every vertex,
// the first off the other's boundary deciding; 'S' for the same loop.
char StandingPlainly(const PlanLoop& inner, const PlanLoop& outer, double tolerance) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t e = 0; e < inner.vertices.size(); ++e) {
        double x, y;
        EdgeMiddle(inner, e, x, y);
        points.emplace_back(x, y);
    }
    for (const PlanVertex& v : inner.vertices) {
        points.emplace_back(v.x, v.y);
    }
    for (const auto& [x, y] : points) {
        const PointPlace place = Place(outer, x, y, tolerance);
        if (place != PointPlace::kOnBoundary) {
            return place == PointPlace::kInside ? 'I' : 'O';
        }
    }
    return 'S';
}

struct Nested {
    std::vector<std::string> polygons;  // "OUTLINE HOLE..." by name, or by vertex count @ x
    std::vector<std::string> notes;
};

// Runs NestLoops on a copy of `loops`; holes, having no name of their own, are shown by their
// vertex count and first vertex's x.
Nested Nest(std::vector<NamedLoop> loops, double tolerance) {
    Nested nested;
    NestLoops(
        loops, tolerance,
        [&](NamedLoop&& outline, std::vector<PlanLoop>&& holes) {
            std::string polygon = outline.name;
            for (const PlanLoop& h : holes) {
                polygon +=
                    " " + std::to_string(h.vertices.size()) + "@" + std::to_string(h.vertices[0].x);
            }
            nested.polygons.push_back(polygon);
        },
        [&](const std::string& note) { nested.notes.push_back(note); });
    return nested;
}

// The nesting rule written out plainly, every loop tried against every other taken before it:
// loops of no area stand alone; the rest, largest first, take as container the latest taken
// loop that holds them, or are copies of the latest that they lie on; a loop inside an outline
// and running the other way round is its hole.
Nested NestedPlainly(const std::vector<NamedLoop>& loops, double tolerance) {
    const std::size_t n = loops.size();
    const auto area = [&](std::size_t i) { return SignedArea(loops[i].loop); };
    const auto size = [&](std::size_t i) { return std::fabs(area(i)); };
    std::vector<bool> alone(n, false);
    std::vector<std::string> why(n);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i) {
        if (size(i) <= 0.5 * tolerance * Perimeter(loops[i].loop)) {
            alone[i] = true;
            why[i] = "a closed loop of no area";
        } else {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t l, std::size_t r) { return size(l) > size(r); });
    std::vector<std::optional<std::size_t>> outlineOf(n);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        for (std::size_t before = k; before-- > 0;) {
            const std::size_t c = order[before];
            if (alone[c]) {
                continue;
            }
            const char standing = StandingPlainly(loops[i].loop, loops[c].loop, tolerance);
            if (standing == 'S') {
                alone[i] = true;
                why[i] = "the same loop as L #" + loops[c].name;
            } else if (standing == 'I' && !outlineOf[c] && (area(c) > 0.0) != (area(i) > 0.0)) {
                outlineOf[i] = c;
            }
            if (standing != 'O') {
                break;
            }
        }
    }
    Nested nested;
    for (std::size_t i = 0; i < n; ++i) {
        if (alone[i]) {
            nested.notes.push_back("L #" + loops[i].name + ": " + why[i]);
        }
        if (outlineOf[i]) {
            continue;
        }
        std::string polygon = loops[i].name;
        for (std::size_t h = 0; h < n; ++h) {
            if (outlineOf[h] == i) {
                polygon += " " + std::to_string(loops[h].loop.vertices.size()) + "@" +
                           std::to_string(loops[h].loop.vertices[0].x);
            }
        }
        nested.polygons.push_back(polygon);
    }
    return nested;
}

struct Layout {
    const char* name;
    std::vector<NamedLoop> loops;
};

std::vector<Layout> Layouts() {
    std::vector<Layout> layouts;
    const std::size_t n = 600;
    Layout rings{"concentric circles, turning every other", {}};
    for (std::size_t i = 0; i < n; ++i) {
        rings.loops.push_back(Circle(0.0, 0.0, 10.0 * static_cast<double>(n - i), i % 2 == 0, i));
    }
    layouts.push_back(rings);
    Layout growing{"concentric circles smallest first, pairs of equal ones", {}};
    for (std::size_t i = 0; i < n; ++i) {
        growing.loops.push_back(
            Circle(0.0, 0.0, 10.0 * static_cast<double>(i / 2 + 1), i % 3 != 0, i));
    }
    layouts.push_back(growing);
    Layout mixed{"nested squares with circles beside their corners", {}};
    for (std::size_t i = 0; i < n; ++i) {
        const double side = 20.0 * static_cast<double>(n - i);
        if (i % 4 == 3) {
            mixed.loops.push_back(Circle(-side / 2 - 1.0, -side / 2 - 1.0, 0.5, false, i));
        } else {
            mixed.loops.push_back(Square(-side / 2, -side / 2, side, i % 2 == 0, i));
        }
    }
    layouts.push_back(mixed);
    return layouts;
}

TEST(NestLoops, NestsLoopsInsideOneAnotherByTheRule) {
    const double tolerance = 0.01;
    for (Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const Nested expected = NestedPlainly(layout.loops, tolerance);
        const Nested nested = Nest(layout.loops, tolerance);
        EXPECT_EQ(nested.polygons, expected.polygons);
        EXPECT_LT(nested.polygons.size(), 600u);  // some loops are holes
        // Named one by one up to the bound, the rest counted.
        const std::size_t named = std::min(expected.notes.size(), kMaxNestingNotes);
        ASSERT_EQ(nested.notes.size(), named + (expected.notes.size() > named ? 1 : 0));
        for (std::size_t i = 0; i < named; ++i) {
            EXPECT_EQ(nested.notes[i].rfind(expected.notes[i], 0), 0u) << nested.notes[i];
        }
        if (expected.notes.size() > named) {
            EXPECT_EQ(nested.notes.back(),
                      std::to_string(expected.notes.size() - named) +
                          " more closed loops of no area or drawn twice: polygons of their own, "
                          "not nested");
        }
    }
}

// Loops touching their containers, lines drawn twice, loops drawn twice: the cases where a
// loop's first edge's middle says nothing, or its orientation is rounding.
TEST(NestLoops, DecidesTouchingLoopsByTheirPointsOffTheBoundary) {
    const double tolerance = 1.0;  // mm, as the tool passes
    // The footprint, anticlockwise, and its copy the other way round.
    const NamedLoop footprint =
        Loop("F", {{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}});
    const NamedLoop footprintBack =
        Loop("F2", {{0, 10000, 0}, {10000, 10000, 0}, {10000, 0, 0}, {0, 0, 0}});
    // An opening inside, clockwise.
    const NamedLoop opening =
        Loop("O", {{3000, 3000, 0}, {3000, 5000, 0}, {5000, 5000, 0}, {5000, 3000, 0}});
    const NamedLoop openingAgain =
        Loop("O2", {{5000, 5000, 0}, {5000, 3000, 0}, {3000, 3000, 0}, {3000, 5000, 0}});
    // A line drawn there and back (two edges), and again with its ends 0.4 mm apart: chained
    // into closed loops of no area that run whichever way rounding says.
    const NamedLoop line = Loop("D", {{1000, 8000, 0}, {6000, 8000, 0}});
    const NamedLoop lineWithGaps =
        Loop("G", {{1000, 7000, 0}, {6000, 7000, 0}, {6000.4, 7000.3, 0}, {1000, 7000.3, 0}});
    // Clockwise boxes with their first edge on the footprint's left or right side: inside (an
    // opening drawn on the footprint's line) or outside (a neighbour touching it). A ray to the
    // east from a point on the left side crosses the right side, from the right side nothing.
    const NamedLoop onLeftInside =
        Loop("I", {{0, 2000, 0}, {0, 4000, 0}, {2000, 4000, 0}, {2000, 2000, 0}});
    const NamedLoop onRightInside =
        Loop("I", {{10000, 6000, 0}, {10000, 4000, 0}, {8000, 4000, 0}, {8000, 6000, 0}});
    const NamedLoop onLeftOutside =
        Loop("X", {{0, 4000, 0}, {0, 2000, 0}, {-2000, 2000, 0}, {-2000, 4000, 0}});
    const NamedLoop onRightOutside =
        Loop("X", {{10000, 2000, 0}, {10000, 4000, 0}, {12000, 4000, 0}, {12000, 2000, 0}});
    // A footprint whose right side bulges out to x = 12500 (centre (6250, 5000), radius 6250),
    // and clockwise boxes whose first edge is the arc from 30 degrees below its crown to 30
    // above, one inside it, one outside: only the arc followed puts the crown on the boundary.
    const double t15 = std::tan(3.14159265358979323846 / 12.0);
    const double ax = 6250.0 + 6250.0 * std::cos(3.14159265358979323846 / 6.0);
    const NamedLoop arcFootprint =
        Loop("A", {{0, 0, 0}, {10000, 0, 0.5}, {10000, 10000, 0}, {0, 10000, 0}});
    const NamedLoop arcInside =
        Loop("AI", {{ax, 8125, -t15}, {ax, 1875, 0}, {8000, 1875, 0}, {8000, 8125, 0}});
    const NamedLoop arcOutside =
        Loop("AX", {{ax, 1875, t15}, {ax, 8125, 0}, {14000, 8125, 0}, {14000, 1875, 0}});

    struct Case {
        const char* name;
        std::vector<NamedLoop> loops;
        std::vector<std::string> polygons;
        std::vector<std::string> notes;  // each note starts so
    };
    const std::string alone = ": a closed loop of no area";
    const std::vector<Case> cases = {
        {"a line drawn twice inside a footprint is no hole",
         {footprint, line, lineWithGaps},
         {"F", "D", "G"},
         {"L #D" + alone, "L #G" + alone}},
        {"an opening drawn on the footprint's left side is a hole",
         {footprint, onLeftInside},
         {"F 4@0.000000"},
         {}},
        {"an opening drawn on the footprint's right side is a hole",
         {footprint, onRightInside},
         {"F 4@10000.000000"},
         {}},
        {"a box touching the footprint's left side from outside is no hole",
         {footprint, onLeftOutside},
         {"F", "X"},
         {}},
        {"a box touching the footprint's right side from outside is no hole",
         {footprint, onRightOutside},
         {"F", "X"},
         {}},
        {"an opening drawn twice: the first is the hole",
         {footprint, opening, openingAgain},
         {"F 4@3000.000000", "O2"},
         {"L #O2: the same loop as L #O (drawn twice)"}},
        {"a footprint drawn twice, the other way round: a polygon of its own, no hole",
         {footprint, footprintBack, opening},
         {"F 4@3000.000000", "F2"},
         {"L #F2: the same loop as L #F (drawn twice)"}},
        {"arcs touching: inside is a hole, outside is not",
         {arcFootprint, arcInside, arcOutside},
         {"A 4@" + std::to_string(ax), "AX"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Nested nested = Nest(c.loops, tolerance);
        EXPECT_EQ(nested.polygons, c.polygons);
        EXPECT_EQ(nested.notes.size(), c.notes.size()) << ::testing::PrintToString(nested.notes);
        for (std::size_t i = 0; i < std::min(c.notes.size(), nested.notes.size()); ++i) {
            EXPECT_EQ(nested.notes[i].rfind(c.notes[i], 0), 0u) << nested.notes[i];
        }
        // The plain rule agrees, so that the layouts above test the same rule.
        EXPECT_EQ(NestedPlainly(c.loops, tolerance).polygons, c.polygons);
    }
}

TEST(NestLoops, NotesLoopsLeftOutOneByOneUpToTheBound) {
    std::vector<NamedLoop> loops;
    for (std::size_t i = 0; i < kMaxNestingNotes + 3; ++i) {
        const double y = 100.0 * static_cast<double>(i);
        loops.push_back(Loop(std::to_string(i), {{0, y, 0}, {5000, y, 0}}));
    }
    const Nested nested = Nest(loops, 1.0);
    EXPECT_EQ(nested.polygons.size(), loops.size());
    ASSERT_EQ(nested.notes.size(), kMaxNestingNotes + 1);
    EXPECT_EQ(nested.notes[0].rfind("L #0: a closed loop of no area", 0), 0u);
    EXPECT_EQ(nested.notes.back(),
              "3 more closed loops of no area or drawn twice: polygons of their own, not nested");
}

}  // namespace
}  // namespace tamo::tool
