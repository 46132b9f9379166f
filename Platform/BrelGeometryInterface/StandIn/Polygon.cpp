#include "Polygon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "BrelMathInterface/Constants.h"
#include "StandInMeasures.h"
#include "TamoMaths/Elementary.h"

namespace brel::standin {

Polygon::RegularFor Polygon::RegularFor::Now(double lengthTolerance, double angleTolerance) {
    const auto bits = [](double value) {
        std::uint64_t result = 0;
        std::memcpy(&result, &value, sizeof result);
        return result;
    };
    return {bits(lengthTolerance), bits(angleTolerance), bits(Constants::LENGTH_EPS)};
}

bool Polygon::RegularFor::operator==(const RegularFor& other) const noexcept {
    return lengthTolerance == other.lengthTolerance && angleTolerance == other.angleTolerance &&
           lengthEps == other.lengthEps;
}

Polygon::PolygonData& Polygon::Data() {
    PolygonData& data = m_data.Mutable();
    data.regular.reset();
    return data;
}

int Polygon::GetLoopCount() const {
    return static_cast<int>(Loops().size());
}

OwnerPtr<IPolyCurve> Polygon::GetLoop(int index) const {
    if (index < 0 || index >= GetLoopCount()) {
        return {};
    }
    return MakeOwner<PolyCurve>(Loops()[static_cast<std::size_t>(index)]);
}

bool Polygon::AddLoop(const IPolyCurve* loop) {
    if (loop == nullptr || GetLoopCount() == INT_MAX) {
        return false;
    }
    if (const auto* own = dynamic_cast<const PolyCurve*>(loop)) {
        Data().loops.push_back(*own);
        return true;
    }
    // Another implementation's loop: copy it curve by curve, through the interfaces.
    CurveList curves;
    if (!loop->GetCurves(curves)) {
        return false;
    }
    PolyCurve copy;
    for (OwnerPtr<ICurve2d>& curve : curves) {
        copy.AppendCurve(std::move(curve));
    }
    Data().loops.push_back(std::move(copy));
    return true;
}

bool Polygon::CalculateCentroid(Vector2d& centroid) const {
    const std::vector<PolyCurve>& loops = Loops();
    if (loops.empty()) {
        return false;
    }
    for (const PolyCurve& loop : loops) {
        if (loop.GetCurveCount() == 0 || !loop.IsClosed()) {
            return false;
        }
    }
    // One reference point (and one scale) for all loops, so that their moments add up.
    const Vector2d reference = loops.front().FirstPoint();
    const ScaledMoments total = SafeMoments(loops.data(), loops.size(), reference);
    if (!total.AreaExceeds(NegligibleArea())) {
        return false;  // also NaN
    }
    const Vector2d result = reference + total.CentroidOffset();
    if (!result.IsFinite()) {
        return false;
    }
    centroid = result;
    return true;
}

bool Polygon::Regularize(double lengthTolerance, double angleTolerance) {
    const RegularFor wanted = RegularFor::Now(lengthTolerance, angleTolerance);
    if (m_data.Read().regular == wanted) {
        return false;
    }
    PolygonData& data = Data();
    bool changed = false;
    for (PolyCurve& loop : data.loops) {
        changed |= RegularizeLoop(loop, lengthTolerance, angleTolerance);
    }
    const auto emptyLoops =
        std::remove_if(data.loops.begin(), data.loops.end(),
                       [](const PolyCurve& loop) { return loop.GetCurveCount() == 0; });
    changed |= emptyLoops != data.loops.end();
    data.loops.erase(emptyLoops, data.loops.end());
    data.regular = wanted;
    return changed;
}

OwnerPtr<IPolygon> Polygon::Clone() const {
    return MakeOwner<Polygon>(*this);
}

bool SharesStorage(const IPolygon& a, const IPolygon& b) {
    const auto* ownA = dynamic_cast<const Polygon*>(&a);
    const auto* ownB = dynamic_cast<const Polygon*>(&b);
    return ownA != nullptr && ownB != nullptr && ownA->SharesDataWith(*ownB);
}

namespace {

// Closes the gap that dropping curves left between `previous` and `next` by moving a line's end
// at the gap onto the other curve (an arc cannot move without changing its circle). Between two
// arcs the short gap stays.
void Reconnect(CurveRecord& previous, CurveRecord& next) {
    if (!next.arc) {
        next.start = previous.end;
    } else if (!previous.arc) {
        previous.end = next.start;
    }
}

// Drops the curves shorter than `tolerance`. A NaN length or tolerance drops nothing.
bool DropShortCurves(std::vector<CurveRecord>& curves, bool closed, double tolerance) {
    std::vector<CurveRecord> kept;
    std::vector<bool> gapBefore;  // whether curves were dropped just before kept[i]
    bool dropping = false;
    for (const CurveRecord& curve : curves) {
        if (curve.Length() < tolerance) {
            dropping = true;
            continue;
        }
        kept.push_back(curve);
        gapBefore.push_back(dropping);
        dropping = false;
    }
    if (kept.size() == curves.size()) {
        return false;
    }
    // In a closed loop, curves dropped at the end lie on the closing joint, before the first.
    if (closed && dropping && !kept.empty()) {
        gapBefore[0] = true;
    }
    for (std::size_t i = 0; i < kept.size() && kept.size() > 1; ++i) {
        if (!gapBefore[i] || (i == 0 && !closed)) {
            continue;
        }
        CurveRecord& previous = kept[i == 0 ? kept.size() - 1 : i - 1];
        Reconnect(previous, kept[i]);
    }
    curves = std::move(kept);
    return true;
}

// Makes `first` the curve that runs over `first` and then `second`, where that is one line or
// one arc; false (and `first` untouched) otherwise.
bool Join(CurveRecord& first, const CurveRecord& second, double lengthTolerance,
          double angleTolerance) {
    if (!((second.start - first.end).Length() <= lengthTolerance)) {
        return false;
    }
    if (!first.arc && !second.arc) {
        // Same direction (not opposite), measured against the line merged so far so that
        // many small bends cannot add up to a large one.
        const Vector2d a = first.end - first.start;
        const Vector2d b = second.end - second.start;
        const double dot = a.Dot(b);
        if (!(dot > 0.0 &&
              tamo::maths::Elementary::Atan2(std::abs(a.Cross(b)), dot) <= angleTolerance)) {
            return false;
        }
        first.end = second.end;
        return true;
    }
    if (first.arc && second.arc) {
        ArcData& a = *first.arc;
        const ArcData& b = *second.arc;
        const bool sameCircle = (b.center - a.center).Length() <= lengthTolerance &&
                                std::abs(b.radius - a.radius) <= lengthTolerance;
        const bool sameTurn = (a.sweep > 0.0 && b.sweep > 0.0) || (a.sweep < 0.0 && b.sweep < 0.0);
        if (!sameCircle || !sameTurn) {
            return false;
        }
        double sweep = a.sweep + b.sweep;
        if (std::abs(sweep) > kTwoPi) {
            // A sum just over a full turn is a full circle; more would run over itself.
            if (!(std::abs(sweep) - kTwoPi <= angleTolerance)) {
                return false;
            }
            sweep = std::copysign(kTwoPi, sweep);
        }
        a = ArcData::Joined(a, b, sweep);
        first.end = a.EndPoint();
        return true;
    }
    return false;
}

bool JoinNeighbours(std::vector<CurveRecord>& curves, bool closed, double lengthTolerance,
                    double angleTolerance) {
    bool changed = false;
    std::vector<CurveRecord> joined;
    joined.reserve(curves.size());
    for (const CurveRecord& curve : curves) {
        if (!joined.empty() && Join(joined.back(), curve, lengthTolerance, angleTolerance)) {
            changed = true;
        } else {
            joined.push_back(curve);
        }
    }
    // Across the closing joint: the joined curve takes the first place, so the loop now starts
    // where its last curve started.
    while (closed && joined.size() > 1 &&
           Join(joined.back(), joined.front(), lengthTolerance, angleTolerance)) {
        joined.front() = joined.back();
        joined.pop_back();
        changed = true;
    }
    curves = std::move(joined);
    return changed;
}

}  // namespace

namespace {

// One pass over the loop: drop, then join. True when it changed the loop, which it then did by
// removing at least one curve.
bool RegularizePass(PolyCurve& loop, double lengthTolerance, double angleTolerance) {
    const bool closed = loop.IsClosed();
    std::vector<CurveRecord> curves = loop.Records();
    bool changed = DropShortCurves(curves, closed, lengthTolerance);
    changed |= JoinNeighbours(curves, closed, lengthTolerance, angleTolerance);
    if (changed) {
        PolyCurve tidied;
        for (const CurveRecord& curve : curves) {
            tidied.Append(curve);
        }
        loop = std::move(tidied);
    }
    return changed;
}

}  // namespace

bool RegularizeLoop(PolyCurve& loop, double lengthTolerance, double angleTolerance) {
    // One pass can leave work for the next: two lines merged into one run in a new direction,
    // which may be within the angle tolerance of the line before them, and moving a line's end
    // over a dropped curve may close the loop. The passes go on until one finds nothing to do, so
    // that regularising a regular loop (with the same tolerances) changes nothing. A pass that
    // changes anything removes a curve, so there are at most as many passes as curves.
    bool changed = false;
    while (RegularizePass(loop, lengthTolerance, angleTolerance)) {
        changed = true;
    }
    return changed;
}

}  // namespace brel::standin
