#include "loops/MarkedNesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "loops/LoopGeometry.h"

namespace tamo::tool {

namespace {

// The loops' areas, boxes and first-edge midpoints, and which loop holds which.
class Containment {
public:
    explicit Containment(const std::vector<NamedLoop>& loops) : m_loops(loops) {
        for (const NamedLoop& loop : loops) {
            m_area.push_back(std::fabs(SignedArea(loop.loop)));
            m_box.push_back(BoxOf(loop.loop));
            double x, y;
            FirstEdgeMiddle(loop.loop, x, y);
            m_probe.push_back({x, y});
        }
    }

    // Whether loop `outer` (larger than `inner`) holds loop `inner`.
    bool Holds(std::size_t outer, std::size_t inner) const {
        const auto& [x, y] = m_probe[inner];
        return outer != inner && m_area[outer] > m_area[inner] && m_box[outer].Holds(x, y) &&
               Contains(m_loops[outer].loop, x, y);
    }

    // The smallest loop that holds `inner` and that `eligible` accepts, or none.
    template <class Eligible>
    std::optional<std::size_t> SmallestHolding(std::size_t inner, const Eligible& eligible) const {
        std::optional<std::size_t> best;
        for (std::size_t c = 0; c < m_loops.size(); ++c) {
            if (eligible(c) && Holds(c, inner) && (!best || m_area[c] < m_area[*best])) {
                best = c;
            }
        }
        return best;
    }

    std::size_t Depth(std::size_t inner) const {
        std::size_t depth = 0;
        for (std::size_t c = 0; c < m_loops.size(); ++c) {
            depth += Holds(c, inner) ? 1 : 0;
        }
        return depth;
    }

private:
    const std::vector<NamedLoop>& m_loops;
    std::vector<double> m_area;
    std::vector<LoopBox> m_box;
    std::vector<std::pair<double, double>> m_probe;
};

}  // namespace

void NestMarkedLoops(std::vector<NamedLoop>& loops, const std::vector<bool>& marked,
                     const NestedPolygonSink& take) {
    const std::size_t n = loops.size();
    const Containment containment(loops);
    const bool anyMarked = std::any_of(marked.begin(), marked.end(), [](bool m) { return m; });
    std::vector<bool> outline(n);
    for (std::size_t i = 0; i < n; ++i) {
        outline[i] = anyMarked ? marked[i] : containment.Depth(i) % 2 == 0;
    }
    std::vector<std::optional<std::size_t>> outlineOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (outline[i]) {
            continue;
        }
        // Unmarked, the smallest holder of a hole at odd depth is at even depth: an outline
        // where the loops nest properly; where they overlap, whatever holds it.
        outlineOf[i] =
            anyMarked ? containment.SmallestHolding(i, [&](std::size_t c) { return outline[c]; })
                      : containment.SmallestHolding(i, [](std::size_t) { return true; });
        if (outlineOf[i] && !outline[*outlineOf[i]]) {
            outlineOf[i].reset();
        }
    }
    std::vector<std::vector<std::size_t>> holes(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (outlineOf[i]) {
            holes[*outlineOf[i]].push_back(i);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (outlineOf[i]) {
            continue;
        }
        std::vector<PlanLoop> inner;
        for (const std::size_t h : holes[i]) {
            inner.push_back(std::move(loops[h].loop));
        }
        take(std::move(loops[i]), std::move(inner));
    }
    loops.clear();
}

}  // namespace tamo::tool
