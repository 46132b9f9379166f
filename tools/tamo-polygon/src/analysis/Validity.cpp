#include "analysis/Validity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/is_valid.hpp>

#include "BrelGeometryInterface/IArc2d.h"
#include "TamoMaths/Elementary.h"
#include "analysis/LoopChords.h"
#include "analysis/LoopPairs.h"

namespace tamo::tool {

namespace {

namespace bg = boost::geometry;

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
        return Problem{"too-few-vertices", index, -1, std::nullopt,
                       LoopName(index) + " has fewer than three distinct vertices"};
    }
    FirstFault fault;
    bg::is_valid(chords.outer(), fault, bg::default_strategy());
    const bool crossing = fault.failure == bg::failure_self_intersections;
    // A loop that runs back along itself (a spike) crosses itself only where it has some area;
    // one that has none is told as enclosing nothing.
    const bool spike = fault.failure == bg::failure_spikes && !IsZeroArea(measured);
    if (crossing || spike) {
        return Problem{"self-intersection", index, -1, fault.point,
                       LoopName(index) + " crosses itself"};
    }
    if (IsZeroArea(measured)) {
        return Problem{"zero-area", index, -1, std::nullopt, LoopName(index) + " encloses no area"};
    }
    return std::nullopt;
}

}  // namespace

std::vector<Problem> FindProblems(const std::vector<brel::OwnerPtr<brel::IPolyCurve>>& loops,
                                  const PlanPolygon& polygon,
                                  const std::vector<LoopReport>& measured) {
    std::vector<Problem> problems;
    std::vector<SoundLoop> sound;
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
        sound.push_back(SoundLoop{static_cast<int>(i), std::move(chords), {}, false});
        bg::envelope(sound.back().chords, sound.back().box);
    }
    FindPairProblems(sound, problems);
    // Loop by loop, each loop's problems in the order found.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.loop != b.loop ? a.loop < b.loop : a.otherLoop < b.otherLoop;
    });
    return problems;
}

}  // namespace tamo::tool
