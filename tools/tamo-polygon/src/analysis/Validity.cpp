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
    const double step = 2.0 * std::acos(1.0 - kArcChordError / radius);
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

}  // namespace

std::vector<Problem> FindProblems(const std::vector<brel::OwnerPtr<brel::IPolyCurve>>& loops,
                                  const PlanPolygon& polygon,
                                  const std::vector<LoopReport>& measured) {
    std::vector<Problem> problems;
    // The loops without a fault of their own, with their chords and boxes.
    struct Sound {
        int index;
        ChordPolygon chords;
        bg::model::box<ChordPoint> box;
    };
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
        const int index = static_cast<int>(i);
        const auto repeated = std::find_if(sound.begin(), sound.end(), [&](const Sound& other) {
            return bg::equals(other.chords, chords);
        });
        if (repeated != sound.end()) {
            problems.push_back(Make("repeated-loop", index, repeated->index, std::nullopt,
                                    LoopName(index) + " repeats " + LoopName(repeated->index)));
            continue;
        }
        sound.push_back(Sound{index, std::move(chords), {}});
        bg::envelope(sound.back().chords, sound.back().box);
    }
    const bool outlineSound = !sound.empty() && sound.front().index == 0;
    for (std::size_t h = outlineSound ? 1 : 0; h < sound.size(); ++h) {
        const Sound& hole = sound[h];
        if (hole.index == 0) {
            continue;
        }
        if (outlineSound && !bg::covered_by(hole.chords, sound.front().chords)) {
            const std::optional<Vector2d> point = PointOutside(hole.chords, sound.front().chords);
            problems.push_back(
                Make("hole-outside", hole.index, 0, point,
                     "hole " + std::to_string(hole.index) + " reaches outside the outline"));
        }
        for (std::size_t k = outlineSound ? 1 : 0; k < h; ++k) {
            const Sound& other = sound[k];
            if (other.index == 0 || !bg::intersects(hole.box, other.box) ||
                !bg::relate(hole.chords, other.chords, bg::de9im::mask("T********"))) {
                continue;
            }
            ChordPieces common;
            bg::intersection(hole.chords, other.chords, common);
            const std::optional<Vector2d> point = PointOf(common);
            problems.push_back(Make("holes-overlap", hole.index, other.index, point,
                                    "holes " + std::to_string(other.index) + " and " +
                                        std::to_string(hole.index) + " overlap"));
        }
    }
    return problems;
}

}  // namespace tamo::tool
