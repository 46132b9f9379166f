#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loops/LoopGeometry.h"

// A uniform grid over boxes, for the arrangement's two questions: which pairs of boxes overlap,
// and which boxes overlap a given one. Held as the sorted list of (cell, box) entries, so its
// memory is that of the entries (16 bytes each) whatever the extent of the cells.
namespace tamo::tool {

class BoxGrid {
public:
    // Boxes must be non-empty and finite. The cell's side starts as the median of the boxes'
    // larger sides (so that a box takes a few cells and a cell a few boxes, whatever a few very
    // long ones do) and is doubled until the boxes take at most kMaxEntriesPerBox entries each on
    // average, so that a few long curves among many short ones cost no more than a coarser grid.
    // With `finerWithin` > 0 the entries may number that many (if more than kMaxEntriesPerBox a
    // box), and the cell is then halved as long as they stay within it: for a grid asked about
    // many points, where a finer cell means fewer boxes tried at each (long lines crossing a
    // street grid).
    explicit BoxGrid(std::vector<LoopBox> boxes, std::size_t finerWithin = 0);

    static constexpr std::size_t kMaxEntriesPerBox = 8;

    // Calls visit(i, j), i < j, once for each pair of boxes that overlap (touching counts).
    template <class Visit>
    void ForEachPair(const Visit& visit) const {
        for (std::size_t begin = 0; begin < m_entries.size();) {
            std::size_t end = begin + 1;
            while (end < m_entries.size() && m_entries[end].first == m_entries[begin].first) {
                ++end;
            }
            for (std::size_t a = begin; a < end; ++a) {
                for (std::size_t b = a + 1; b < end; ++b) {
                    const std::size_t i = m_entries[a].second;
                    const std::size_t j = m_entries[b].second;
                    if (Overlap(i, j) && ReferenceCell(i, j) == m_entries[begin].first) {
                        visit(std::min(i, j), std::max(i, j));
                    }
                }
            }
            begin = end;
        }
    }

    // The boxes that overlap `box`, each once, ascending. A box over more cells than there are
    // entries is answered by a pass over the boxes instead: never more than that pass.
    std::vector<std::size_t> Query(const LoopBox& box) const;

private:
    std::int64_t CellX(double x) const;
    std::int64_t CellY(double y) const;
    std::uint64_t Key(std::int64_t ix, std::int64_t iy) const;
    bool Overlap(std::size_t i, std::size_t j) const;
    // The cell of the lower left corner of the two boxes' overlap: the one cell that reports
    // the pair.
    std::uint64_t ReferenceCell(std::size_t i, std::size_t j) const;
    std::size_t EntryCount(double cell) const;
    bool Overlaps(std::size_t i, const LoopBox& box) const;

    std::vector<LoopBox> m_boxes;
    double m_originX = 0.0, m_originY = 0.0, m_cell = 1.0;
    std::int64_t m_columns = 1, m_rows = 1;
    std::vector<std::pair<std::uint64_t, std::size_t>> m_entries;  // sorted
};

}  // namespace tamo::tool
