/*
 * Groups split points into nodes and then ties curves to the nodes they pass close by. SnapPoints
 * sorts the points by grid cell, unites near ones in a union-find over the sorted positions, and
 * numbers the groups by their place. RouteThroughNodes needs that result: it appends to `splits`
 * and `snapped.nodeOf` in step, so one index keeps meaning the same point in both, and it neither
 * adds nor moves a node.
 */
#include "loops/RegionSnapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <tuple>
#include <utility>

#include "TamoMaths/Elementary.h"
#include "loops/RegionGrid.h"

namespace tamo::tool {

namespace {

std::size_t Find(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) {
        // Pointing each visited entry at its grandparent shortens the chain for later calls, which
        // is why a lookup needs `parent` writable.
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void Unite(std::vector<std::size_t>& parent, std::size_t a, std::size_t b) {
    a = Find(parent, a);
    b = Find(parent, b);
    if (a != b) {
        // The smaller position becomes the root, so a parent never has a larger index than its
        // child and no cycle can form.
        parent[std::max(a, b)] = std::min(a, b);
    }
}

}  // namespace

SnappedPoints SnapPoints(const std::vector<SplitPoint>& splits, double tolerance) {
    const std::size_t n = splits.size();
    // Bounds the cell numbers: a cell of at least largest / 1e15 keeps |x / cell| near 1e15 at
    // most, which fits a 64-bit integer.
    double largest = 0.0;
    for (const SplitPoint& s : splits) {
        largest = std::max({largest, std::fabs(s.x), std::fabs(s.y)});
    }
    // Cells no finer than the coordinates' spacing allows keys to hold.
    const double cell = std::max(tolerance, largest / 1e15);
    struct Entry {
        std::int64_t cx, cy;
        double x, y;
        std::size_t split;
    };
    std::vector<Entry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = {static_cast<std::int64_t>(std::floor(splits[i].x / cell)),
                      static_cast<std::int64_t>(std::floor(splits[i].y / cell)), splits[i].x,
                      splits[i].y, i};
    }
    // The cell comes first so that a column of cells is contiguous, then the coordinates so that
    // identical points are neighbours; the split index makes the order total.
    const auto key = [](const Entry& e) { return std::tie(e.cx, e.cy, e.x, e.y, e.split); };
    std::sort(entries.begin(), entries.end(),
              [&key](const Entry& a, const Entry& b) { return key(a) < key(b); });
    // Union by position in `entries`; identical points join their first copy and go no further.
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    std::vector<bool> copy(n, false);
    for (std::size_t i = 1; i < n; ++i) {
        if (entries[i].x == entries[i - 1].x && entries[i].y == entries[i - 1].y) {
            Unite(parent, i, i - 1);
            copy[i] = true;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (copy[i]) {
            continue;
        }
        const Entry& e = entries[i];
        // A cell is at least `tolerance` wide, so two points that near are at most one cell apart
        // each way: with both 1, x = 2.9 is in cell 2 and x = 3.1 in cell 3.
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            // The cells (cx + dx, cy - 1 .. cy + 1) are one run of the sorted entries.
            const auto lower = std::lower_bound(
                entries.begin(), entries.end(), std::make_pair(e.cx + dx, e.cy - 1),
                [](const Entry& a, const std::pair<std::int64_t, std::int64_t>& k) {
                    return std::tie(a.cx, a.cy) < std::tie(k.first, k.second);
                });
            for (auto it = lower; it != entries.end() && it->cx == e.cx + dx && it->cy <= e.cy + 1;
                 ++it) {
                const auto j = static_cast<std::size_t>(it - entries.begin());
                // Each pair is measured once, from its lower position; copies are already in their
                // first point's group.
                if (j > i && !copy[j] &&
                    maths::Elementary::Hypot(it->x - e.x, it->y - e.y) <= tolerance) {
                    Unite(parent, i, j);
                }
            }
        }
    }
    // Each group's place: its first end by (x, y), else its first point.
    std::vector<std::size_t> place(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = Find(parent, i);
        std::size_t& best = place[root];
        const auto rank = [&](std::size_t k) {
            // False sorts before true, so a curve's end beats any other point: a group with a
            // crossing at x = 1.0 and an end at x = 1.4 lies at 1.4.
            return std::make_tuple(!splits[entries[k].split].end, entries[k].x, entries[k].y);
        };
        if (best == n || rank(i) < rank(best)) {
            best = i;
        }
    }
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < n; ++i) {
        if (Find(parent, i) == i) {
            roots.push_back(i);
        }
    }
    // Two groups cannot share a place, as identical points were united above, so this order has no
    // ties.
    std::sort(roots.begin(), roots.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(entries[place[a]].x, entries[place[a]].y) <
               std::tie(entries[place[b]].x, entries[place[b]].y);
    });
    std::vector<std::size_t> number(n, 0);
    SnappedPoints out;
    out.nodes.reserve(roots.size());
    for (std::size_t k = 0; k < roots.size(); ++k) {
        number[roots[k]] = k;
        out.nodes.push_back({entries[place[roots[k]]].x, entries[place[roots[k]]].y});
    }
    out.nodeOf.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Goes back from the sorted position to the caller's split index.
        out.nodeOf[entries[i].split] = number[Find(parent, i)];
    }
    return out;
}

void RouteThroughNodes(const std::vector<RegionCurve>& curves, double tolerance,
                       std::size_t maxIntersections, std::size_t& intersections,
                       std::vector<SplitPoint>& splits, SnappedPoints& snapped) {
    if (curves.empty()) {
        return;
    }
    // (node, curve) of every split point, sorted: walked node by node, each node's curves are
    // one short run.
    std::vector<std::pair<std::size_t, std::size_t>> has;
    has.reserve(splits.size());
    for (std::size_t i = 0; i < splits.size(); ++i) {
        has.emplace_back(snapped.nodeOf[i], splits[i].curve);
    }
    std::sort(has.begin(), has.end());
    auto run = has.begin();
    std::vector<LoopBox> boxes;
    boxes.reserve(curves.size());
    for (const RegionCurve& c : curves) {
        boxes.push_back(c.box);
        // The query below is a bare point, so the boxes must carry the tolerance; otherwise a
        // curve passing just beside a node would not be found. Box numbers are curve numbers, as
        // both follow the order of `curves`.
        boxes.back().Grow(tolerance);
    }
    // Asked once per node: cells as fine as a few entries per curve and per node allow.
    const BoxGrid grid(std::move(boxes),
                       BoxGrid::kMaxEntriesPerBox * (curves.size() + snapped.nodes.size()));
    for (std::size_t node = 0; node < snapped.nodes.size(); ++node) {
        const SnappedPoints::Node& n = snapped.nodes[node];
        const auto runBegin = run;
        // Nodes and `has` both ascend, so `run` only moves forward and the whole walk is linear in
        // `has`.
        while (run != has.end() && run->first == node) {
            ++run;
        }
        LoopBox at;
        at.minX = at.maxX = n.x;
        at.minY = at.maxY = n.y;
        for (std::size_t c : grid.Query(at)) {
            if (std::binary_search(runBegin, run, std::make_pair(node, c))) {
                continue;
            }
            // Measured from the node's place, not from its members, which may lie farther off
            // after a long chain of snaps.
            const NearestPoint near = Nearest(curves[c], n.x, n.y);
            if (near.distance > tolerance) {
                continue;
            }
            // The count carries on from the caller's value, and exactly `maxIntersections` points
            // are still accepted.
            if (++intersections > maxIntersections) {
                throw TooManyIntersections{c};
            }
            // The point keeps its own position and parameter on the curve; the node number is what
            // makes it share the node's place.
            splits.push_back({near.x, near.y, near.t, c, false});
            snapped.nodeOf.push_back(node);
        }
    }
}

}  // namespace tamo::tool
