#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tamo::tool {

// The ends of a layer's edges, for the one question chaining asks again and again: which end
// not yet taken, within a distance of a point, comes first by key. A k-d tree of buckets whose
// nodes know their box and the smallest key still present below them, so that a search passes
// over both far boxes and boxes holding only later keys: many ends in one spot (a fan of lines
// round a point, tiny segments in a row) cost a walk down the tree, not a scan of them all.
class ChainEndIndex {
public:
    struct End {
        double x, y;
        std::size_t key;  // unique; smaller comes first
    };

    explicit ChainEndIndex(std::vector<End> ends);

    // The smallest key of an end present with hypot(end - (x, y)) <= tolerance; none if none.
    std::optional<std::size_t> Earliest(double x, double y, double tolerance) const;

    // Takes the end of `key` out; a key not in the index, or already taken, is ignored.
    void Remove(std::size_t key);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Node {
        double minX, minY, maxX, maxY;
        std::size_t begin, end;  // range of m_ends
        std::size_t left = kNone, right = kNone, parent = kNone;
        std::size_t minKey = kNone;  // among the ends present
    };

    std::size_t Build(std::size_t begin, std::size_t end, std::size_t parent);
    void Search(std::size_t node, double x, double y, double tolerance, std::size_t& best) const;
    void Refresh(std::size_t node);

    std::vector<End> m_ends;                // in tree order
    std::vector<bool> m_removed;            // by position in m_ends
    std::vector<std::size_t> m_leafOf;      // by position in m_ends
    std::vector<std::size_t> m_keys;        // every key, ascending
    std::vector<std::size_t> m_positionOf;  // by index into m_keys
    std::vector<Node> m_nodes;
};

}  // namespace tamo::tool
