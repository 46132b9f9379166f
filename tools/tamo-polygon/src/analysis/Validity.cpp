#include "analysis/Validity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/algorithms/point_on_surface.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "BrelGeometryInterface/IArc2d.h"
#include "TamoMaths/Elementary.h"

namespace tamo::tool {

namespace {

namespace bg = boost::geometry;
using ChordPoint = bg::model::d2::point_xy<double>;
using ChordPolygon = bg::model::polygon<ChordPoint>;  // clockwise, closed: corrected on making
using ChordPieces = bg::model::multi_polygon<ChordPolygon>;

Vector2d ToVector(const ChordPoint& point) {
    return Vector2d(point.x(), point.y());
}

// The chords that stand for an arc of `radius` and `sweep` (see kArcChordError).
int ChordCount(double radius, double sweep) {
    if (!(radius > kArcChordError)) {
        return 1;
    }
    const double step = 2.0 * maths::Elementary::Acos(1.0 - kArcChordError / radius);
    const double count = std::ceil(std::fabs(sweep) / step);
    return static_cast<int>(std::clamp(count, 1.0, static_cast<double>(kMaxArcChords)));
}

// The loop as one ring of chords, its points along the platform's curves (arcs at equal steps of
// arc length), run clockwise as Boost.Geometry's polygons are.
ChordPolygon Chords(const brel::IPolyCurve& loop) {
    brel::CurveList curves;
    loop.GetCurves(curves);
    ChordPolygon polygon;
    auto& ring = polygon.outer();
    for (const brel::OwnerPtr<brel::ICurve2d>& curve : curves) {
        if (!curve) {
            continue;
        }
        int count = 1;
        if (const auto* arc = dynamic_cast<const brel::IArc2d*>(curve.Get())) {
            count = ChordCount(arc->GetRadius(), arc->GetSweepAngle());
        }
        const double length = curve->GetLength();
        for (int i = 0; i < count; ++i) {
            const Vector2d point = curve->GetPointAt(length * i / count);
            ring.emplace_back(point.GetX(), point.GetY());
        }
    }
    bg::correct(polygon);
    return polygon;
}

// The first fault is_valid finds, with its point where it gives one: a policy for is_valid's
// visiting form. Repeated points are no fault (a drawing may repeat a vertex).
struct FirstFault {
    bg::validity_failure_type failure = bg::no_failure;
    std::optional<Vector2d> point;

    template <bg::validity_failure_type Failure>
    bool apply() {
        return Take(Failure);
    }

    template <bg::validity_failure_type Failure, class Data>
    bool apply(const Data& data) {
        if constexpr (Failure == bg::failure_self_intersections) {
            if (!boost::empty(data)) {
                point = ToVector(bg::range::front(data).point);
            }
        }
        return Take(Failure);
    }

    template <bg::validity_failure_type Failure, class Data1, class Data2>
    bool apply(const Data1&, const Data2& data2) {
        if constexpr (Failure == bg::failure_spikes) {
            point = ToVector(data2);
        }
        return Take(Failure);
    }

private:
    bool Take(bg::validity_failure_type found) {
        if (found == bg::no_failure || found == bg::failure_duplicate_points) {
            return true;
        }
        failure = found;
        return false;
    }
};

std::string LoopName(int index) {
    return index == 0 ? "the outline (loop 0)" : "loop " + std::to_string(index);
}

Problem Make(const char* code, int loop, int other, const std::optional<Vector2d>& point,
             const std::string& text) {
    return Problem{code, loop, other, point, text};
}

std::size_t DistinctVertices(const PlanLoop& loop) {
    std::set<std::pair<double, double>> distinct;
    for (const PlanVertex& vertex : loop.vertices) {
        distinct.emplace(vertex.x, vertex.y);
    }
    return distinct.size();
}

bool HasArc(const PlanLoop& loop) {
    return std::any_of(loop.vertices.begin(), loop.vertices.end(),
                       [](const PlanVertex& vertex) { return vertex.bulge != 0.0; });
}

// The loop's own fault, if any: too few vertices, crossing itself, no area.
std::optional<Problem> OwnFault(const PlanLoop& planLoop, const LoopReport& measured,
                                const ChordPolygon& chords) {
    const int index = measured.index;
    const std::size_t distinct = DistinctVertices(planLoop);
    if (distinct < 2 || (distinct == 2 && !HasArc(planLoop))) {
        return Make("too-few-vertices", index, -1, std::nullopt,
                    LoopName(index) + " has fewer than three distinct vertices");
    }
    FirstFault fault;
    bg::is_valid(chords.outer(), fault, bg::default_strategy());
    const bool crossing = fault.failure == bg::failure_self_intersections;
    // A loop that runs back along itself (a spike) crosses itself only where it has some area;
    // one that has none is told as enclosing nothing.
    const bool spike = fault.failure == bg::failure_spikes && !IsZeroArea(measured);
    if (crossing || spike) {
        return Make("self-intersection", index, -1, fault.point,
                    LoopName(index) + " crosses itself");
    }
    if (IsZeroArea(measured)) {
        return Make("zero-area", index, -1, std::nullopt, LoopName(index) + " encloses no area");
    }
    return std::nullopt;
}

std::optional<Vector2d> PointOf(const ChordPieces& pieces) {
    if (pieces.empty()) {
        return std::nullopt;
    }
    ChordPoint point;
    bg::point_on_surface(pieces.front(), point);
    return ToVector(point);
}

// A point of `hole` outside `outline`: a vertex, else one inside the part of it outside.
std::optional<Vector2d> PointOutside(const ChordPolygon& hole, const ChordPolygon& outline) {
    for (const ChordPoint& point : hole.outer()) {
        if (!bg::covered_by(point, outline)) {
            return ToVector(point);
        }
    }
    ChordPieces outside;
    bg::difference(hole, outline, outside);
    return PointOf(outside);
}

// A loop without a fault of its own, with its chords and box; `repeated` once it is found to
// be an earlier loop again.
struct Sound {
    int index;
    ChordPolygon chords;
    bg::model::box<ChordPoint> box;
    bool repeated;
};

// Calls `visit(first, later)` (in input order) for each pair of loops whose boxes meet, by a
// sweep over the boxes' left sides: O(L log L) besides the pairs.
template <class Visit>
void ForEachMeetingPair(std::vector<Sound>& loops, Visit visit) {
    std::vector<std::size_t> order(loops.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return loops[a].box.min_corner().x() < loops[b].box.min_corner().x();
    });
    for (std::size_t a = 0; a < order.size(); ++a) {
        const Sound& left = loops[order[a]];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const Sound& right = loops[order[b]];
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

std::vector<Problem> FindProblems(const std::vector<brel::OwnerPtr<brel::IPolyCurve>>& loops,
                                  const PlanPolygon& polygon,
                                  const std::vector<LoopReport>& measured) {
    std::vector<Problem> problems;
    std::vector<Sound> sound;
    for (std::size_t i = 0; i < loops.size() && i < measured.size(); ++i) {
        const PlanLoop& planLoop = polygon.loops[i];
        if (!planLoop.closed) {
            continue;
        }
        ChordPolygon chords = Chords(*loops[i]);
        if (std::optional<Problem> fault = OwnFault(planLoop, measured[i], chords)) {
            problems.push_back(std::move(*fault));
            continue;
        }
        sound.push_back(Sound{static_cast<int>(i), std::move(chords), {}, false});
        bg::envelope(sound.back().chords, sound.back().box);
    }
    // Repeated loops first, so that a loop and its twin are not told as overlapping too.
    ForEachMeetingPair(sound, [&](Sound& first, Sound& later) {
        if (!later.repeated && !first.repeated && bg::equals(first.chords, later.chords)) {
            later.repeated = true;
            problems.push_back(Make("repeated-loop", later.index, first.index, std::nullopt,
                                    LoopName(later.index) + " repeats " + LoopName(first.index)));
        }
    });
    const Sound* outline = !sound.empty() && sound.front().index == 0 ? &sound.front() : nullptr;
    for (const Sound& hole : sound) {
        if (outline == nullptr || hole.index == 0 || hole.repeated ||
            bg::covered_by(hole.chords, outline->chords)) {
            continue;
        }
        // covered_by may answer false for a hole whose edges run along the outline's; it is
        // outside only where some point of it is.
        if (const std::optional<Vector2d> point = PointOutside(hole.chords, outline->chords)) {
            problems.push_back(
                Make("hole-outside", hole.index, 0, point,
                     "hole " + std::to_string(hole.index) + " reaches outside the outline"));
        }
    }
    ForEachMeetingPair(sound, [&](const Sound& first, const Sound& later) {
        if (first.index == 0 || first.repeated || later.repeated ||
            !bg::relate(first.chords, later.chords, bg::de9im::mask("T********"))) {
            return;
        }
        ChordPieces common;
        bg::intersection(first.chords, later.chords, common);
        problems.push_back(Make("holes-overlap", later.index, first.index, PointOf(common),
                                "holes " + std::to_string(first.index) + " and " +
                                    std::to_string(later.index) + " overlap"));
    });
    // Loop by loop, each loop's problems in the order found.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.loop != b.loop ? a.loop < b.loop : a.otherLoop < b.otherLoop;
    });
    return problems;
}

}  // namespace tamo::tool
