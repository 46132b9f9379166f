#include "loops/LoopNesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "loops/LoopGeometry.h"

namespace tamo::tool {

namespace {

// The loops already placed, by the cells of a grid over the drawing that their boxes cover; a
// loop covering many cells goes into `wide`, which every query looks at.
class PlacedLoops {
public:
    PlacedLoops(const LoopBox& all, std::size_t count)
        : m_all(all),
          m_side(std::min<std::size_t>(
              1024, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count)))))),
          m_cellX(std::max((all.maxX - all.minX) / static_cast<double>(m_side), 1e-300)),
          m_cellY(std::max((all.maxY - all.minY) / static_cast<double>(m_side), 1e-300)),
          m_cells(m_side * m_side) {}

    void Place(std::size_t rank, const LoopBox& box) {
        const std::size_t x0 = CellOf(box.minX, m_all.minX, m_cellX);
        const std::size_t x1 = CellOf(box.maxX, m_all.minX, m_cellX);
        const std::size_t y0 = CellOf(box.minY, m_all.minY, m_cellY);
        const std::size_t y1 = CellOf(box.maxY, m_all.minY, m_cellY);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerLoop) {
            m_wide.push_back(rank);
            return;
        }
        for (std::size_t cy = y0; cy <= y1; ++cy) {
            for (std::size_t cx = x0; cx <= x1; ++cx) {
                m_cells[cy * m_side + cx].push_back(rank);
            }
        }
    }

    // The latest placed loop whose box may hold (x, y) and that `accepts(rank)`, or none: the
    // candidates are walked latest first, so a search ends at the first loop accepted, not
    // after every loop whose box holds the point (loops inside one another would make that
    // every loop placed).
    template <class Accepts>
    std::optional<std::size_t> LatestNear(double x, double y, const Accepts& accepts) const {
        static const std::vector<std::size_t> kNoCell;
        const std::vector<std::size_t>& cell =
            m_all.Holds(x, y)
                ? m_cells[CellOf(y, m_all.minY, m_cellY) * m_side + CellOf(x, m_all.minX, m_cellX)]
                : kNoCell;
        // Both lists hold ranks in the order placed: merged from their ends.
        std::size_t inWide = m_wide.size();
        std::size_t inCell = cell.size();
        while (inWide > 0 || inCell > 0) {
            const bool fromWide =
                inCell == 0 || (inWide > 0 && m_wide[inWide - 1] > cell[inCell - 1]);
            const std::size_t rank = fromWide ? m_wide[--inWide] : cell[--inCell];
            if (accepts(rank)) {
                return rank;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t kMaxCellsPerLoop = 64;

    std::size_t CellOf(double v, double origin, double cell) const {
        const double k = std::floor((v - origin) / cell);
        return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(m_side - 1)));
    }

    LoopBox m_all;
    std::size_t m_side;
    double m_cellX, m_cellY;
    std::vector<std::vector<std::size_t>> m_cells;  // ranks in size order
    std::vector<std::size_t> m_wide;
};

// Per loop, the outline it is a hole of; none for an outline.
std::vector<std::optional<std::size_t>> OutlinesOf(const std::vector<NamedLoop>& loops) {
    const std::size_t n = loops.size();
    std::vector<double> area(n);
    std::vector<LoopBox> box(n);
    std::vector<std::size_t> bySize(n);
    LoopBox all;
    for (std::size_t i = 0; i < n; ++i) {
        area[i] = SignedArea(loops[i].loop);
        box[i] = BoxOf(loops[i].loop);
        bySize[i] = i;
        all.Include(box[i]);
    }
    // Largest first, so that every loop's possible containers come before it.
    std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t l, std::size_t r) {
        return std::fabs(area[l]) > std::fabs(area[r]);
    });
    PlacedLoops placed(all, n);
    std::vector<std::optional<std::size_t>> outlineOf(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = bySize[k];
        double x, y;
        FirstEdgeMiddle(loops[i].loop, x, y);
        // The smallest larger loop holding the point: the latest placed such loop.
        const std::optional<std::size_t> best = placed.LatestNear(x, y, [&](std::size_t rank) {
            const std::size_t c = bySize[rank];
            return std::fabs(area[c]) > std::fabs(area[i]) && box[c].Holds(x, y) &&
                   Contains(loops[c].loop, x, y);
        });
        if (best) {
            const std::size_t container = bySize[*best];
            if (!outlineOf[container] && (area[container] > 0.0) != (area[i] > 0.0)) {
                outlineOf[i] = container;
            }
        }
        placed.Place(k, box[i]);
    }
    return outlineOf;
}

}  // namespace

void NestLoops(std::vector<NamedLoop>& loops, const NestedPolygonSink& take) {
    const std::size_t n = loops.size();
    if (n == 0) {
        return;
    }
    const std::vector<std::optional<std::size_t>> outlineOf = OutlinesOf(loops);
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
