/*
 * Answers nearest-range queries by key while ends are gradually taken out. The constructor lets
 * Build reorder the ends into tree order, then ties each key to its final position. Earliest walks
 * down from the root through Search, and Remove flags an end and has Refresh correct the minimum
 * keys above it. The tree's shape and boxes stay as built, so removals change only flags and
 * minimum keys.
 */
#include "loops/ChainEndIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {

namespace {

constexpr std::size_t kBucket = 8;  // ends in a leaf

}  // namespace

ChainEndIndex::ChainEndIndex(std::vector<End> ends) : m_ends(std::move(ends)) {
    const std::size_t n = m_ends.size();
    m_removed.assign(n, false);
    m_leafOf.assign(n, kNone);
    // Build reads the first end of its range, so an empty index gets no nodes, which Earliest
    // checks for.
    if (n > 0) {
        // The reserve is only an estimate: 36 ends reserve 10 nodes but split into 8 leaves under
        // 7 inner nodes, so the vector can still grow during Build.
        m_nodes.reserve(2 * (n / kBucket + 1));
        Build(0, n, kNone);
    }
    m_keys.reserve(n);
    for (const End& e : m_ends) {
        m_keys.push_back(e.key);
    }
    std::sort(m_keys.begin(), m_keys.end());
    m_positionOf.assign(n, 0);
    // This must follow Build, which moves ends about. Keys 7, 2, 5 in tree order give sorted keys
    // 2, 5, 7 and positions 1, 2, 0.
    for (std::size_t at = 0; at < n; ++at) {
        const auto where = std::lower_bound(m_keys.begin(), m_keys.end(), m_ends[at].key);
        m_positionOf[static_cast<std::size_t>(where - m_keys.begin())] = at;
    }
}

// Splits at the median of the box's wider side, by position, so that ends sharing a
// coordinate still halve.
std::size_t ChainEndIndex::Build(std::size_t begin, std::size_t end, std::size_t parent) {
    const std::size_t id = m_nodes.size();
    Node node;
    node.begin = begin;
    node.end = end;
    node.parent = parent;
    node.minX = node.maxX = m_ends[begin].x;
    node.minY = node.maxY = m_ends[begin].y;
    for (std::size_t at = begin; at < end; ++at) {
        node.minX = std::min(node.minX, m_ends[at].x);
        node.maxX = std::max(node.maxX, m_ends[at].x);
        node.minY = std::min(node.minY, m_ends[at].y);
        node.maxY = std::max(node.maxY, m_ends[at].y);
        node.minKey = std::min(node.minKey, m_ends[at].key);
    }
    // Stored before its children, so the root gets index 0, where Earliest starts.
    m_nodes.push_back(node);
    if (end - begin <= kBucket) {
        for (std::size_t at = begin; at < end; ++at) {
            m_leafOf[at] = id;
        }
        return id;
    }
    const bool alongX = node.maxX - node.minX >= node.maxY - node.minY;
    const std::size_t middle = begin + (end - begin) / 2;
    std::nth_element(m_ends.begin() + static_cast<std::ptrdiff_t>(begin),
                     m_ends.begin() + static_cast<std::ptrdiff_t>(middle),
                     m_ends.begin() + static_cast<std::ptrdiff_t>(end),
                     [alongX](const End& a, const End& b) {
                         return alongX ? (a.x < b.x || (a.x == b.x && a.key < b.key))
                                       : (a.y < b.y || (a.y == b.y && a.key < b.key));
                     });
    const std::size_t left = Build(begin, middle, id);
    const std::size_t right = Build(middle, end, id);
    // Children are linked by index after both calls, since their push_back may have moved the
    // nodes in memory.
    m_nodes[id].left = left;
    m_nodes[id].right = right;
    return id;
}

std::optional<std::size_t> ChainEndIndex::Earliest(double x, double y, double tolerance) const {
    std::size_t best = kNone;
    if (!m_nodes.empty()) {
        Search(0, x, y, tolerance, best);
    }
    if (best == kNone) {
        return std::nullopt;
    }
    return best;
}

void ChainEndIndex::Search(std::size_t id, double x, double y, double tolerance,
                           std::size_t& best) const {
    const Node& node = m_nodes[id];
    // An emptied subtree has kNone as its minimum, the largest value, so it is skipped here even
    // before anything is found.
    if (node.minKey >= best) {
        return;
    }
    // A box is passed over only when clearly beyond the tolerance: the margin keeps an end
    // that the exact test below would take from being lost to rounding in the box's distance.
    const double dx = std::max({0.0, node.minX - x, x - node.maxX});
    const double dy = std::max({0.0, node.minY - y, y - node.maxY});
    if (maths::Elementary::Hypot(dx, dy) > tolerance * (1.0 + 1e-9)) {
        return;
    }
    if (node.left == kNone) {
        for (std::size_t at = node.begin; at < node.end; ++at) {
            const End& e = m_ends[at];
            if (!m_removed[at] && e.key < best &&
                maths::Elementary::Hypot(e.x - x, e.y - y) <= tolerance) {
                best = e.key;
            }
        }
        return;
    }
    std::size_t first = node.left;
    std::size_t second = node.right;
    // Visiting the child with the smaller key first tends to lower best early, so the other can
    // often be skipped; the result does not depend on the order.
    if (m_nodes[second].minKey < m_nodes[first].minKey) {
        std::swap(first, second);
    }
    Search(first, x, y, tolerance, best);
    Search(second, x, y, tolerance, best);
}

void ChainEndIndex::Remove(std::size_t key) {
    const auto where = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    // For an absent key, lower_bound gives the next larger one, hence the equality test.
    if (where == m_keys.end() || *where != key) {
        return;
    }
    const std::size_t at = m_positionOf[static_cast<std::size_t>(where - m_keys.begin())];
    if (m_removed[at]) {
        return;
    }
    // The flag must be set before Refresh, which rescans the leaf by these flags.
    m_removed[at] = true;
    Refresh(m_leafOf[at]);
}

// Recomputes the smallest key present from a leaf up, as far as it changes.
void ChainEndIndex::Refresh(std::size_t id) {
    while (id != kNone) {
        Node& node = m_nodes[id];
        std::size_t minKey = kNone;
        if (node.left == kNone) {
            for (std::size_t at = node.begin; at < node.end; ++at) {
                if (!m_removed[at]) {
                    minKey = std::min(minKey, m_ends[at].key);
                }
            }
        } else {
            minKey = std::min(m_nodes[node.left].minKey, m_nodes[node.right].minKey);
        }
        // Ancestors depend on this node only through its minimum. In a leaf holding keys 3 and 8,
        // removing 8 stops here, while removing 3 raises the minimum to 8 and moves on to the
        // parent.
        if (minKey == node.minKey) {
            return;
        }
        node.minKey = minKey;
        id = node.parent;
    }
}

}  // namespace tamo::tool
