#include "loops/LoopNesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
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

// The nesting rule written out plainly, every loop tried against every other: the container
// is the smallest larger loop holding the first edge's midpoint, of equal ones the later.
std::vector<std::string> NestedPlainly(const std::vector<NamedLoop>& loops) {
    const std::size_t n = loops.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    const auto size = [&](std::size_t i) { return std::fabs(SignedArea(loops[i].loop)); };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t l, std::size_t r) { return size(l) > size(r); });
    std::vector<std::optional<std::size_t>> outlineOf(n);
    for (const std::size_t i : order) {
        double x, y;
        FirstEdgeMiddle(loops[i].loop, x, y);
        std::optional<std::size_t> best;
        for (const std::size_t c : order) {
            if (size(c) > size(i) && Contains(loops[c].loop, x, y) &&
                (!best || size(c) <= size(*best))) {
                best = c;  // the later of equal ones, as `order` runs
            }
        }
        if (best && !outlineOf[*best] &&
            (SignedArea(loops[*best].loop) > 0.0) != (SignedArea(loops[i].loop) > 0.0)) {
            outlineOf[i] = best;
        }
    }
    std::vector<std::string> polygons;
    for (std::size_t i = 0; i < n; ++i) {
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
        polygons.push_back(polygon);
    }
    return polygons;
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
    for (Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const std::vector<std::string> expected = NestedPlainly(layout.loops);
        std::vector<std::string> nested;
        NestLoops(layout.loops, [&](NamedLoop&& outline, std::vector<PlanLoop>&& holes) {
            std::string polygon = outline.name;
            for (const PlanLoop& h : holes) {
                polygon +=
                    " " + std::to_string(h.vertices.size()) + "@" + std::to_string(h.vertices[0].x);
            }
            nested.push_back(polygon);
        });
        EXPECT_EQ(nested, expected);
        EXPECT_LT(nested.size(), 600u);  // some loops are holes
    }
}

}  // namespace
}  // namespace tamo::tool
