/*
 * Checks how LoopChainer joins loose edges into loops, first against a slow reference and then
 * against loops worked out by hand. The reference test gives the same edges and layers to
 * LoopChainer and to ChainedPlainly, then compares the loops in order, vertex by vertex. The
 * second test adds single lines followed by a piece of several edges and compares with fixed
 * vertex lists. Both add every edge before calling Chain, which hands the loops over through a
 * callback.
 */
#include "loops/LoopChaining.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

// Shared by the reference and the chainer under test, which must agree on it. The layouts are
// sized against it, so changing it changes what they exercise.
constexpr double kTolerance = 1.0;

// The chaining rule written out plainly, every candidate compared with every chain end: the
// earliest unused edge (by index) with an end within the tolerance, its start before its end.
std::vector<NamedLoop> ChainedPlainly(const std::vector<ChainEdge>& edges,
                                      const std::vector<std::string>& layers) {
    std::vector<bool> used(edges.size(), false);
    // Returns 2 * i when edge i is met at its start, 2 * i + 1 when met at its end, and -1 when
    // nothing fits. So 7 means edge 3, met at its end. A distance equal to the tolerance still
    // counts.
    const auto match = [&](const std::string& layer, double x, double y) -> long {
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (used[i] || layers[i] != layer) {
                continue;
            }
            if (std::hypot(edges[i].x0 - x, edges[i].y0 - y) <= kTolerance) {
                return static_cast<long>(2 * i);
            }
            if (std::hypot(edges[i].x1 - x, edges[i].y1 - y) <= kTolerance) {
                return static_cast<long>(2 * i + 1);
            }
        }
        return -1;
    };
    // Swapping the ends must also negate the bulge, or the arc would curve to the other side.
    const auto reversed = [](const ChainEdge& s) {
        return ChainEdge{s.x1, s.y1, s.x0, s.y0, -s.bulge};
    };
    std::vector<NamedLoop> loops;
    // Seeds go up by index and later matches are unused, so a seed is the lowest index in its
    // chain and loops come out in that order.
    for (std::size_t seed = 0; seed < edges.size(); ++seed) {
        if (used[seed]) {
            continue;
        }
        used[seed] = true;
        std::deque<ChainEdge> chain{edges[seed]};
        // Two edges are the minimum, since a single edge shorter than the tolerance would
        // otherwise close on itself.
        const auto closes = [&] {
            return chain.size() >= 2 &&
                   std::hypot(chain.back().x1 - chain.front().x0,
                              chain.back().y1 - chain.front().y0) <= kTolerance;
        };
        bool closed = false;
        // Closure is tested before the search, so a closed chain takes no further edge even if one
        // touches it. An edge met at its end is turned round, so that its start continues the
        // chain.
        for (long key; !(closed = closes()) &&
                       (key = match(layers[seed], chain.back().x1, chain.back().y1)) >= 0;) {
            used[key / 2] = true;
            chain.push_back(key % 2 ? reversed(edges[key / 2]) : edges[key / 2]);
        }
        // Only once the back finds nothing more does the chain grow at its front. The turning is
        // the opposite here: an edge met at its start is reversed, so that its end leads into the
        // chain.
        for (long key;
             !closed && (key = match(layers[seed], chain.front().x0, chain.front().y0)) >= 0;) {
            used[key / 2] = true;
            chain.push_front(key % 2 ? edges[key / 2] : reversed(edges[key / 2]));
            closed = closes();
        }
        NamedLoop loop;
        loop.loop.closed = closed;
        // Each edge gives only its start, so at a joint the next edge's point stands and the
        // previous edge's end is dropped. An open chain needs its last end added, with no bulge as
        // no edge follows.
        for (const ChainEdge& s : chain) {
            loop.loop.vertices.push_back({s.x0, s.y0, s.bulge});
        }
        if (!closed) {
            loop.loop.vertices.push_back({chain.back().x1, chain.back().y1, 0.0});
        }
        loop.layer = layers[seed];
        loop.name = std::to_string(seed);
        loops.push_back(std::move(loop));
    }
    return loops;
}

// A small fixed generator, so that every platform draws the same layouts.
struct Lcg {
    std::uint64_t state;
    // The state wraps modulo 2^64. Its top 53 bits divided by 2^53 give a value from 0 up to but
    // excluding 1, exact in a double.
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

struct Layout {
    const char* name;
    std::vector<ChainEdge> edges;
};

// Every end of these falls in one cell of a tolerance-sized grid, or a few: the layouts that
// make a grid of ends scan its whole cell for each match.
std::vector<Layout> Layouts() {
    std::vector<Layout> layouts;
    const int n = 1500;
    Layout fan{"fan round one point", {}};
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        // Any two ends lie at most 0.8 apart, so a chain closes at its second edge: with the
        // test's layers, 0 pairs with 1, 2 with 3, and 4 with 9.
        fan.edges.push_back({0.5, 0.5, 0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a), 0.0});
    }
    layouts.push_back(fan);
    Layout row{"tiny segments in a row, shuffled", {}};
    Lcg lcg{7};
    for (int i = 0; i < n; ++i) {
        row.edges.push_back({0.05 + 0.9 * i / n, 0.5, 0.05 + 0.9 * (i + 1) / n, 0.5, 0.0});
    }
    for (std::size_t i = row.edges.size() - 1; i > 0; --i) {
        // Next() stays below 1, so the index drawn is between 0 and i.
        std::swap(row.edges[i], row.edges[static_cast<std::size_t>(lcg.Next() * (i + 1))]);
    }
    layouts.push_back(row);
    // Ends on a grid of quarters, so that many lie exactly at the tolerance from each other.
    Layout grid{"ends on quarters, ties at the tolerance", {}};
    for (int i = 0; i < n; ++i) {
        // Gives 0 to 2 in steps of 0.25: a draw of 0.5 becomes floor(4.5) / 4 = 1. Quarters are
        // exact in binary, so the ties are too.
        const auto q = [&] { return std::floor(lcg.Next() * 9.0) / 4.0; };
        // The braces fix the order of the four draws from left to right. This is the only layout
        // with bulges, so the only one that shows a wrong sign on a reversed edge.
        grid.edges.push_back({q(), q(), q(), q(), (i % 3 == 0) ? 0.25 : 0.0});
    }
    layouts.push_back(grid);
    Layout spread{"random ends in two cells apart", {}};
    for (int i = 0; i < n; ++i) {
        const double x0 = lcg.Next() * 1.4, y0 = lcg.Next() * 1.4;
        spread.edges.push_back({x0, y0, x0 + lcg.Next() * 3.0, y0 + lcg.Next() * 0.5, 0.0});
    }
    layouts.push_back(spread);
    return layouts;
}

TEST(LoopChainer, ChainsCrowdedEndsByTheRule) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        std::vector<std::string> layers;
        LoopChainer chainer(kTolerance);
        for (std::size_t i = 0; i < layout.edges.size(); ++i) {
            // Every fifth edge goes on layer B, among the others, so touching ends on different
            // layers must stay apart.
            layers.push_back(i % 5 == 4 ? "B" : "A");
            chainer.Add(layout.edges[i], layers[i], std::to_string(i));
        }
        std::vector<NamedLoop> chained;
        chainer.Chain([&](NamedLoop&& loop) { chained.push_back(std::move(loop)); });
        const std::vector<NamedLoop> expected = ChainedPlainly(layout.edges, layers);
        // Stops here on a mismatch, as the loop below indexes both lists by the same i.
        ASSERT_EQ(chained.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("loop " + std::to_string(i));
            EXPECT_EQ(chained[i].name, expected[i].name);
            EXPECT_EQ(chained[i].layer, expected[i].layer);
            EXPECT_EQ(chained[i].loop.closed, expected[i].loop.closed);
            ASSERT_EQ(chained[i].loop.vertices.size(), expected[i].loop.vertices.size());
            for (std::size_t v = 0; v < expected[i].loop.vertices.size(); ++v) {
                // Exact equality is meant: the reference copies coordinates without averaging
                // joints. A reversed straight edge has bulge -0.0, which equals 0.0.
                EXPECT_EQ(chained[i].loop.vertices[v].x, expected[i].loop.vertices[v].x);
                EXPECT_EQ(chained[i].loop.vertices[v].y, expected[i].loop.vertices[v].y);
                EXPECT_EQ(chained[i].loop.vertices[v].bulge, expected[i].loop.vertices[v].bulge);
            }
        }
    }
}

// A fitted curve, (0, 0) -> (10, 5) -> (20, 5) -> (30, 0), joins at its two ends only, whole and
// in either direction; a line starting at its inner vertex (10, 5) stays on its own.
TEST(LoopChainer, JoinsAPieceAtItsEndsOnly) {
    const std::vector<ChainEdge> piece{
        {0, 0, 10, 5, 0.1}, {10, 5, 20, 5, 0.0}, {20, 5, 30, 0, 0.1}};
    struct Case {
        const char* name;
        std::vector<ChainEdge> before;  // added before the piece, in order
        std::vector<std::vector<PlanVertex>> loops;
        // Runs parallel to loops, one flag per expected loop.
        std::vector<bool> closed;
    };
    const std::vector<Case> cases{
        {"closed by lines",
         {{10, 5, 10, 20, 0}, {30, 0, 30, -10, 0}, {0, -10, 30, -10, 0}, {0, 0, 0, -10, 0}},
         {{{10, 5, 0}, {10, 20, 0}},
          {{30, 0, 0}, {30, -10, 0}, {0, -10, 0}, {0, 0, 0.1}, {10, 5, 0}, {20, 5, 0.1}}},
         {false, true}},
        {"turned round at the chain's start",
         {{0, 0, -10, 0, 0}},
         {{{30, 0, -0.1}, {20, 5, 0}, {10, 5, -0.1}, {0, 0, 0}, {-10, 0, 0}}},
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopChainer chainer(kTolerance);
        for (const ChainEdge& e : c.before) {
            chainer.Add(e, "0", "line");
        }
        chainer.AddPiece(piece, "0", "curve");
        std::vector<NamedLoop> chained;
        chainer.Chain([&](NamedLoop&& loop) { chained.push_back(std::move(loop)); });
        ASSERT_EQ(chained.size(), c.loops.size());
        for (std::size_t i = 0; i < c.loops.size(); ++i) {
            EXPECT_EQ(chained[i].loop.closed, c.closed[i]) << i;
            ASSERT_EQ(chained[i].loop.vertices.size(), c.loops[i].size()) << i;
            for (std::size_t v = 0; v < c.loops[i].size(); ++v) {
                EXPECT_EQ(chained[i].loop.vertices[v].x, c.loops[i][v].x) << i << ":" << v;
                EXPECT_EQ(chained[i].loop.vertices[v].y, c.loops[i][v].y) << i << ":" << v;
                EXPECT_EQ(chained[i].loop.vertices[v].bulge, c.loops[i][v].bulge) << i << ":" << v;
            }
        }
    }
}

}  // namespace
}  // namespace tamo::tool
