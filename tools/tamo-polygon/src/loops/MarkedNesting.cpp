#include "loops/MarkedNesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "loops/LoopGeometry.h"

namespace tamo::tool {

namespace {

// The loops' areas and boxes, and which loop holds which (StandingIn, as NestLoops decides it).
class Containment {
public:
    Containment(const std::vector<NamedLoop>& loops, double tolerance)
        : m_loops(loops), m_tolerance(tolerance) {
        for (const NamedLoop& loop : loops) {
            m_area.push_back(std::fabs(SignedArea(loop.loop)));
            // Grown by the tolerance: a loop touching its holder from within lies in its box.
            m_box.push_back(BoxOf(loop.loop));
            m_box.back().Grow(tolerance);
            m_bySize.push_back(m_bySize.size());
        }
        std::stable_sort(m_bySize.begin(), m_bySize.end(),
                         [this](std::size_t l, std::size_t r) { return m_area[l] < m_area[r]; });
    }

    // The smallest loop larger than `inner` that holds it and that `eligible` accepts, or none:
    // the loops larger than it tried smallest first, so that the search ends at the first that
    // holds it (all of them only where none does).
    template <class Eligible>
    std::optional<std::size_t> SmallestHolding(std::size_t inner, const Eligible& eligible) const {
        const auto first =
            std::upper_bound(m_bySize.begin(), m_bySize.end(), m_area[inner],
                             [this](double area, std::size_t c) { return area < m_area[c]; });
        const PlanVertex& probe = m_loops[inner].loop.vertices.front();
        for (auto c = first; c != m_bySize.end(); ++c) {
            if (eligible(*c) && m_box[*c].Holds(probe.x, probe.y) &&
                StandingIn(m_loops[inner].loop, m_loops[*c].loop, m_tolerance) ==
                    Standing::kInside) {
                return *c;
            }
        }
        return std::nullopt;
    }

    // Per loop, how many loops it lies within, counted along its smallest holders (one more
    // than its smallest holder's), largest loops first.
    std::vector<std::size_t> Depths() const {
        std::vector<std::size_t> depth(m_loops.size(), 0);
        for (auto i = m_bySize.rbegin(); i != m_bySize.rend(); ++i) {
            const auto holder = SmallestHolding(*i, [](std::size_t) { return true; });
            depth[*i] = holder ? depth[*holder] + 1 : 0;
        }
        return depth;
    }

private:
    const std::vector<NamedLoop>& m_loops;
    double m_tolerance;
    std::vector<double> m_area;
    std::vector<LoopBox> m_box;
    std::vector<std::size_t> m_bySize;  // loop indices by area, smallest first
};

}  // namespace

void NestMarkedLoops(std::vector<NamedLoop>& loops, const std::vector<bool>& marked,
                     double tolerance, const NestedPolygonSink& take) {
    const std::size_t n = loops.size();
    const Containment containment(loops, tolerance);
    const bool anyMarked = std::any_of(marked.begin(), marked.end(), [](bool m) { return m; });
    std::vector<bool> outline(n);
    if (anyMarked) {
        outline = marked;
    } else {
        const std::vector<std::size_t> depth = containment.Depths();
        for (std::size_t i = 0; i < n; ++i) {
            outline[i] = depth[i] % 2 == 0;
        }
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
    HandNested(loops, outlineOf, take);
}

}  // namespace tamo::tool
