/*
 * Buckets boxes into square cells so that overlap questions compare near neighbours instead of all
 * pairs. The constructor settles the cell size by trial counts, then the row and column numbers,
 * and last writes a sorted (cell key, box) entry for each cell a box touches; the order matters,
 * since CellX and CellY read m_cell and Key reads m_rows. Query and ForEachPair then meet a cell's
 * boxes as one run of equal keys. Sharing a cell makes boxes candidates, no more, so an exact box
 * test follows.
 */
#include "loops/RegionGrid.h"

#include <algorithm>
#include <cmath>

namespace tamo::tool {

BoxGrid::BoxGrid(std::vector<LoopBox> boxes, std::size_t finerWithin) : m_boxes(std::move(boxes)) {
    LoopBox all;
    for (const LoopBox& b : m_boxes) {
        all.Include(b);
    }
    if (m_boxes.empty()) {
        return;
    }
    m_originX = all.minX;
    m_originY = all.minY;
    // At most 2^30 cells a side, so that keys fit and a cell is never finer than the
    // coordinates' rounding.
    const double extent = std::max({all.maxX - all.minX, all.maxY - all.minY, 1e-300});
    std::vector<double> sides;
    sides.reserve(m_boxes.size());
    for (const LoopBox& b : m_boxes) {
        sides.push_back(std::max(b.maxX - b.minX, b.maxY - b.minY));
    }
    // The upper median: sides 1, 2, 3 and 100 give index 2, so a cell of 3, and the 100 has no
    // say.
    const auto middle = sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2);
    std::nth_element(sides.begin(), middle, sides.end());
    const double finest = extent / 1073741824.0;
    m_cell = std::max(*middle, finest);
    const std::size_t budget = std::max(finerWithin, kMaxEntriesPerBox * m_boxes.size());
    // Ends because a cell larger than the whole extent puts each box in one cell, and the budget
    // is at least eight a box.
    while (EntryCount(m_cell) > budget) {
        m_cell *= 2.0;
    }
    // The halved size is counted before it is taken, so the budget still holds afterwards. A cell
    // doubled above is not halved back, as that size was already over the budget.
    for (int k = 0;
         k < 30 && finerWithin > 0 && 0.5 * m_cell >= finest && EntryCount(0.5 * m_cell) <= budget;
         ++k) {
        m_cell *= 0.5;
    }
    m_columns = CellX(all.maxX) + 1;
    m_rows = CellY(all.maxY) + 1;
    m_entries.reserve(EntryCount(m_cell));
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const LoopBox& b = m_boxes[i];
        for (std::int64_t ix = CellX(b.minX); ix <= CellX(b.maxX); ++ix) {
            for (std::int64_t iy = CellY(b.minY); iy <= CellY(b.maxY); ++iy) {
                m_entries.emplace_back(Key(ix, iy), i);
            }
        }
    }
    std::sort(m_entries.begin(), m_entries.end());
}

std::size_t BoxGrid::EntryCount(double cell) const {
    std::size_t count = 0;
    for (const LoopBox& b : m_boxes) {
        const double w =
            std::floor((b.maxX - m_originX) / cell) - std::floor((b.minX - m_originX) / cell) + 1.0;
        const double h =
            std::floor((b.maxY - m_originY) / cell) - std::floor((b.minY - m_originY) / cell) + 1.0;
        // Multiplied in doubles and capped, so that the conversion to an integer stays in range
        // however fine the trial cell.
        count += static_cast<std::size_t>(std::min(w * h, 1e15));
    }
    return count;
}

std::int64_t BoxGrid::CellX(double x) const {
    return static_cast<std::int64_t>(std::floor((x - m_originX) / m_cell));
}

std::int64_t BoxGrid::CellY(double y) const {
    return static_cast<std::int64_t>(std::floor((y - m_originY) / m_cell));
}

// Unique while iy stays below m_rows: with 10 rows, cell (3, 4) gets 34 and (4, 0) gets 40. At
// about 2^30 cells a side the product is near 2^60, which 64 bits hold.
std::uint64_t BoxGrid::Key(std::int64_t ix, std::int64_t iy) const {
    return static_cast<std::uint64_t>(ix) * static_cast<std::uint64_t>(m_rows) +
           static_cast<std::uint64_t>(iy);
}

bool BoxGrid::Overlap(std::size_t i, std::size_t j) const {
    const LoopBox& a = m_boxes[i];
    const LoopBox& b = m_boxes[j];
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Meaningful for overlapping boxes, whose common corner lies in both, so both have an entry there.
// Boxes over columns 0 to 3 and 2 to 5, both in rows 0 and 1, share four cells, but the pair is
// reported from (2, 0) alone.
std::uint64_t BoxGrid::ReferenceCell(std::size_t i, std::size_t j) const {
    return Key(CellX(std::max(m_boxes[i].minX, m_boxes[j].minX)),
               CellY(std::max(m_boxes[i].minY, m_boxes[j].minY)));
}

bool BoxGrid::Overlaps(std::size_t i, const LoopBox& box) const {
    const LoopBox& b = m_boxes[i];
    return b.minX <= box.maxX && box.minX <= b.maxX && b.minY <= box.maxY && box.minY <= b.maxY;
}

std::vector<std::size_t> BoxGrid::Query(const LoopBox& box) const {
    std::vector<std::size_t> found;
    if (m_entries.empty() || box.minX > box.maxX || box.minY > box.maxY) {
        return found;
    }
    // Cell numbers clamped in doubles first: a box far out must not overflow them.
    const auto clampX = [this](double x) {
        return static_cast<std::int64_t>(std::clamp(std::floor((x - m_originX) / m_cell), 0.0,
                                                    static_cast<double>(m_columns - 1)));
    };
    const auto clampY = [this](double y) {
        return static_cast<std::int64_t>(
            std::clamp(std::floor((y - m_originY) / m_cell), 0.0, static_cast<double>(m_rows - 1)));
    };
    const std::int64_t x0 = clampX(box.minX), x1 = clampX(box.maxX);
    const std::int64_t y0 = clampY(box.minY), y1 = clampY(box.maxY);
    // With 900 entries, a box over 50 by 40 cells would need 2000 lookups, so the boxes are
    // scanned instead, already in ascending order.
    if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) >
        static_cast<double>(m_entries.size())) {
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            if (Overlaps(i, box)) {
                found.push_back(i);
            }
        }
        return found;
    }
    for (std::int64_t ix = x0; ix <= x1; ++ix) {
        for (std::int64_t iy = y0; iy <= y1; ++iy) {
            const std::uint64_t key = Key(ix, iy);
            // Index 0 makes this the least possible entry of the cell, so the search lands on the
            // start of its run.
            auto it = std::lower_bound(m_entries.begin(), m_entries.end(),
                                       std::make_pair(key, std::size_t{0}));
            for (; it != m_entries.end() && it->first == key; ++it) {
                if (Overlaps(it->second, box)) {
                    found.push_back(it->second);
                }
            }
        }
    }
    // One cell holds each box once, in the entries' order (ascending).
    if (x0 != x1 || y0 != y1) {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    return found;
}

}  // namespace tamo::tool
