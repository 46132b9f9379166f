#include "analysis/LoopPairs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <boost/geometry.hpp>

namespace tamo::tool {

namespace {

namespace bg = boost::geometry;
using brel::Vector2d;

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Where along the edge from `p` to `q` (0 at p, 1 at q) the edges of `other` meet it, strictly
// between its ends, appended to `at`: a crossing or touching edge where it meets it, an edge
// along the same line where its ends lie.
void MeetingsAlong(const ChordPoint& p, const ChordPoint& q, const ChordPolygon& other,
                   std::vector<double>& at) {
    const double dx = q.x() - p.x();
    const double dy = q.y() - p.y();
    const double length2 = dx * dx + dy * dy;
    const auto take = [&](double t) {
        if (t > 0.0 && t < 1.0) {
            at.push_back(t);
        }
    };
    const auto& ring = other.outer();
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const ChordPoint& r = ring[i];
        const ChordPoint& s = ring[i + 1];
        const double ex = s.x() - r.x();
        const double ey = s.y() - r.y();
        const double rx = r.x() - p.x();
        const double ry = r.y() - p.y();
        const double denominator = Cross(dx, dy, ex, ey);
        if (denominator != 0.0) {
            const double t = Cross(rx, ry, ex, ey) / denominator;
            const double u = Cross(rx, ry, dx, dy) / denominator;
            if (u >= 0.0 && u <= 1.0) {
                take(t);
            }
        } else if (Cross(rx, ry, dx, dy) == 0.0) {
            take((rx * dx + ry * dy) / length2);
            take(((s.x() - p.x()) * dx + (s.y() - p.y()) * dy) / length2);
        }
    }
}

// A point of `from`'s boundary that `accepts` (a point-in-polygon test against `other`): the
// middle of the first piece, in ring order, of an edge of `from` cut where `other`'s edges meet
// it; none where no piece's middle is accepted. Every piece lies wholly on one side of `other`'s
// boundary, so its middle stands for it. O(N M) for N and M chords.
template <class Accepts>
std::optional<Vector2d> PointOfBoundary(const ChordPolygon& from, const ChordPolygon& other,
                                        Accepts accepts) {
    const auto& ring = from.outer();
    std::vector<double> at;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const ChordPoint& p = ring[i];
        const ChordPoint& q = ring[i + 1];
        if (p.x() == q.x() && p.y() == q.y()) {
            continue;
        }
        at.assign({0.0, 1.0});
        MeetingsAlong(p, q, other, at);
        std::sort(at.begin(), at.end());
        for (std::size_t k = 0; k + 1 < at.size(); ++k) {
            const double t = (at[k] + at[k + 1]) / 2.0;
            const ChordPoint middle(p.x() + t * (q.x() - p.x()), p.y() + t * (q.y() - p.y()));
            if (at[k] < at[k + 1] && accepts(middle)) {
                return ToVector(middle);
            }
        }
    }
    return std::nullopt;
}

// A point of `hole` outside `outline`: a vertex, else one of its boundary.
std::optional<Vector2d> PointOutside(const ChordPolygon& hole, const ChordPolygon& outline) {
    const auto outside = [&](const ChordPoint& point) { return !bg::covered_by(point, outline); };
    for (const ChordPoint& point : hole.outer()) {
        if (outside(point)) {
            return ToVector(point);
        }
    }
    return PointOfBoundary(hole, outline, outside);
}

// A point of both holes: one of either's boundary strictly inside the other.
std::optional<Vector2d> PointOfBoth(const ChordPolygon& first, const ChordPolygon& later) {
    if (std::optional<Vector2d> point = PointOfBoundary(
            first, later, [&](const ChordPoint& point) { return bg::within(point, later); })) {
        return point;
    }
    return PointOfBoundary(later, first,
                           [&](const ChordPoint& point) { return bg::within(point, first); });
}

// Calls `visit(first, later)` (in input order) for each pair of loops whose boxes meet, by a
// sweep over the boxes' left sides: O(L log L) besides the pairs.
template <class Visit>
void ForEachMeetingPair(std::vector<SoundLoop>& loops, Visit visit) {
    std::vector<std::size_t> order(loops.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return loops[a].box.min_corner().x() < loops[b].box.min_corner().x();
    });
    for (std::size_t a = 0; a < order.size(); ++a) {
        const SoundLoop& left = loops[order[a]];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const SoundLoop& right = loops[order[b]];
            if (right.box.min_corner().x() > left.box.max_corner().x()) {
                break;
            }
            if (bg::intersects(left.box, right.box)) {
                const bool leftFirst = left.index < right.index;
                visit(loops[order[leftFirst ? a : b]], loops[order[leftFirst ? b : a]]);
            }
        }
    }
}

}  // namespace

void FindPairProblems(std::vector<SoundLoop>& loops, std::vector<Problem>& problems) {
    // Repeated loops first, so that a loop and its twin are not told as overlapping too.
    ForEachMeetingPair(loops, [&](SoundLoop& first, SoundLoop& later) {
        if (!later.repeated && !first.repeated && bg::equals(first.chords, later.chords)) {
            later.repeated = true;
            problems.push_back(
                Problem{"repeated-loop", later.index, first.index, std::nullopt,
                        LoopName(later.index) + " repeats " + LoopName(first.index)});
        }
    });
    const SoundLoop* outline =
        !loops.empty() && loops.front().index == 0 ? &loops.front() : nullptr;
    for (const SoundLoop& hole : loops) {
        if (outline == nullptr || hole.index == 0 || hole.repeated ||
            bg::covered_by(hole.chords, outline->chords)) {
            continue;
        }
        // covered_by may answer false for a hole whose edges run along the outline's; it is
        // outside only where some point of it is.
        if (const std::optional<Vector2d> point = PointOutside(hole.chords, outline->chords)) {
            problems.push_back(
                Problem{"hole-outside", hole.index, 0, point,
                        "hole " + std::to_string(hole.index) + " reaches outside the outline"});
        }
    }
    ForEachMeetingPair(loops, [&](const SoundLoop& first, const SoundLoop& later) {
        if (first.index == 0 || first.repeated || later.repeated ||
            !bg::relate(first.chords, later.chords, bg::de9im::mask("T********"))) {
            return;
        }
        problems.push_back(Problem{"holes-overlap", later.index, first.index,
                                   PointOfBoth(first.chords, later.chords),
                                   "holes " + std::to_string(first.index) + " and " +
                                       std::to_string(later.index) + " overlap"});
    });
}

}  // namespace tamo::tool
