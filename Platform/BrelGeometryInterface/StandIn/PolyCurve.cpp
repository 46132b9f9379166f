#include "PolyCurve.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>

#include "BrelMathInterface/Constants.h"
#include "Line2d.h"
#include "StandInMeasures.h"

namespace brel::standin {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Contribution of the straight side a -> b to the area and moments of the region it bounds,
// with a and b taken relative to the reference point (Green's theorem, one side at a time).
AreaMoments Side(const Vector2d& a, const Vector2d& b) noexcept {
    const double w = a.Cross(b);
    return {w / 2.0, w * (a.GetX() + b.GetX()) / 6.0, w * (a.GetY() + b.GetY()) / 6.0};
}

// The region between an arc and its chord, signed like the arc's sweep: the sector from the
// center minus the triangle (center, start, end). Moments about `reference`.
AreaMoments CircularSegment(const ArcData& arc, const Vector2d& reference) noexcept {
    if (!arc.IsUsable()) {
        return {kNaN, kNaN, kNaN};
    }
    if (!arc.IsProper()) {
        return {};
    }
    const double r = arc.radius;
    const double sweep = arc.sweep;
    const Vector2d center = arc.center - reference;

    const double sectorArea = r * r * sweep / 2.0;
    // A sector's centroid lies on its bisector, 4 r sin(sweep / 2) / (3 sweep) from the center.
    const double bisector = arc.startAngle + sweep / 2.0;
    const double reach = 4.0 * r * std::sin(sweep / 2.0) / (3.0 * sweep);
    const Vector2d sectorCentroid =
        center + Vector2d(std::cos(bisector), std::sin(bisector)) * reach;

    const Vector2d start = arc.StartPoint() - reference;
    const Vector2d end = arc.EndPoint() - reference;
    const double triangleArea = (start - center).Cross(end - center) / 2.0;
    const Vector2d triangleCentroid = (center + start + end) * (1.0 / 3.0);

    return {sectorArea - triangleArea,
            sectorArea * sectorCentroid.GetX() - triangleArea * triangleCentroid.GetX(),
            sectorArea * sectorCentroid.GetY() - triangleArea * triangleCentroid.GetY()};
}

// Running bounds of the box. Add skips NaN by the way it compares (NaN never compares less);
// AddFinite also skips infinities, coordinate by coordinate.
struct Bounds {
    double minX = kInf;
    double minY = kInf;
    double maxX = -kInf;
    double maxY = -kInf;

    void Add(const Vector2d& p) noexcept {
        minX = p.GetX() < minX ? p.GetX() : minX;
        maxX = p.GetX() > maxX ? p.GetX() : maxX;
        minY = p.GetY() < minY ? p.GetY() : minY;
        maxY = p.GetY() > maxY ? p.GetY() : maxY;
    }
    void AddFinite(const Vector2d& p) noexcept {
        if (std::isfinite(p.GetX())) {
            minX = std::min(minX, p.GetX());
            maxX = std::max(maxX, p.GetX());
        }
        if (std::isfinite(p.GetY())) {
            minY = std::min(minY, p.GetY());
            maxY = std::max(maxY, p.GetY());
        }
    }
    bool IsFinite() const noexcept {
        return std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) &&
               std::isfinite(maxY);
    }
};

double Distance(const Vector2d& a, const Vector2d& b) noexcept {
    return (b - a).Length();
}

}  // namespace

double CurveRecord::Length() const {
    return arc ? arc->Length() : Distance(start, end);
}

AreaMoments& AreaMoments::operator+=(const AreaMoments& other) noexcept {
    area += other.area;
    momentX += other.momentX;
    momentY += other.momentY;
    return *this;
}

int PolyCurve::GetCurveCount() const {
    return m_points.empty() ? 0 : static_cast<int>(m_points.size() - 1);
}

Vector2d PolyCurve::EndOf(int index) const {
    const auto found =
        std::lower_bound(m_breaks.begin(), m_breaks.end(), index,
                         [](const Break& entry, int wanted) { return entry.curveIndex < wanted; });
    if (found != m_breaks.end() && found->curveIndex == index) {
        return found->end;
    }
    return m_points[static_cast<std::size_t>(index) + 1];
}

CurveRecord PolyCurve::RecordAt(int index) const {
    CurveRecord record{m_points[static_cast<std::size_t>(index)], EndOf(index), std::nullopt};
    const auto found = std::lower_bound(
        m_arcs.begin(), m_arcs.end(), index,
        [](const ArcRecord& entry, int wanted) { return entry.curveIndex < wanted; });
    if (found != m_arcs.end() && found->curveIndex == index) {
        record.arc = found->arc;
    }
    return record;
}

template <class Visit>
void PolyCurve::ForEachRecord(Visit&& visit) const {
    const int count = GetCurveCount();
    auto nextBreak = m_breaks.begin();
    auto nextArc = m_arcs.begin();
    for (int i = 0; i < count; ++i) {
        CurveRecord record{m_points[static_cast<std::size_t>(i)],
                           m_points[static_cast<std::size_t>(i) + 1], std::nullopt};
        if (nextBreak != m_breaks.end() && nextBreak->curveIndex == i) {
            record.end = (nextBreak++)->end;
        }
        if (nextArc != m_arcs.end() && nextArc->curveIndex == i) {
            record.arc = (nextArc++)->arc;
        }
        visit(record);
    }
}

std::vector<CurveRecord> PolyCurve::Records() const {
    std::vector<CurveRecord> records;
    records.reserve(static_cast<std::size_t>(GetCurveCount()));
    ForEachRecord([&records](const CurveRecord& record) { records.push_back(record); });
    return records;
}

bool PolyCurve::Append(const CurveRecord& curve) {
    const int index = GetCurveCount();
    if (index == INT_MAX) {
        return false;
    }
    if (m_points.empty()) {
        m_points.push_back(curve.start);
    } else if (!(curve.start == m_points.back())) {
        // The previous curve ends elsewhere: keep its end aside and start this one where it
        // really starts.
        m_breaks.push_back({index - 1, m_points.back()});
        m_points.back() = curve.start;
    }
    m_points.push_back(curve.end);
    if (curve.arc) {
        m_arcs.push_back({index, *curve.arc});
    }
    return true;
}

std::optional<CurveRecord> PolyCurve::ReadCurve(const ICurve2d* curve) {
    if (const auto* arc = dynamic_cast<const IArc2d*>(curve)) {
        const ArcData data{arc->GetCenter(), arc->GetRadius(), arc->GetStartAngle(),
                           arc->GetSweepAngle()};
        // The ends come from the arc's four numbers, so that a copy handed out later (rebuilt
        // from the same numbers) ends exactly where the loop says it does.
        return CurveRecord{data.StartPoint(), data.EndPoint(), data};
    }
    if (const auto* line = dynamic_cast<const Line2d*>(curve)) {
        return CurveRecord{line->GivenStart(), line->GivenEnd(), std::nullopt};
    }
    if (const auto* line = dynamic_cast<const ILine2d*>(curve)) {
        return CurveRecord{line->GetStartPoint(), line->GetEndPoint(), std::nullopt};
    }
    return std::nullopt;
}

OwnerPtr<ICurve2d> PolyCurve::MakeCurve(const CurveRecord& curve) {
    if (curve.arc) {
        return MakeOwner<Arc2d>(*curve.arc);
    }
    return MakeOwner<Line2d>(curve.start, curve.end);
}

OwnerPtr<ICurve2d> PolyCurve::GetCurve(int index) const {
    if (index < 0 || index >= GetCurveCount()) {
        return {};
    }
    return MakeCurve(RecordAt(index));
}

bool PolyCurve::GetCurves(CurveList& curves) const {
    // The copies go straight into the list, with no list of records beside it. Where the list
    // must grow it at least doubles, so that appending loop after loop (as a caller collecting
    // a polygon's curves does) moves each entry a bounded number of times, and the storage
    // given up on growing is never more than half the list's.
    const std::size_t wanted = curves.size() + static_cast<std::size_t>(GetCurveCount());
    if (wanted > curves.capacity()) {
        curves.reserve(std::max(wanted, 2 * curves.capacity()));
    }
    ForEachRecord([&curves](const CurveRecord& record) { curves.push_back(MakeCurve(record)); });
    return true;
}

bool PolyCurve::AppendCurve(OwnerPtr<ICurve2d> curve) {
    // `curve` is destroyed on return, whether it was taken in or not.
    const std::optional<CurveRecord> record = ReadCurve(curve.Get());
    return record && Append(*record);
}

bool PolyCurve::IsClosed() const {
    if (m_points.empty()) {
        return false;
    }
    return Distance(m_points.back(), m_points.front()) <= Constants::LENGTH_EPS;
}

double PolyCurve::SignedArea() const {
    if (m_points.empty()) {
        return 0.0;
    }
    if (!m_breaks.empty() || !m_arcs.empty()) {
        const double area = MomentsAbout(m_points.front()).area;
        return std::isfinite(area) ? area : kNaN;
    }
    // The straight loop on its own, as the hot path: twice the area of the polygon through the
    // points, relative to the first point (which keeps the products small; the closing side
    // back to that point then adds nothing).
    const double refX = m_points.front().GetX();
    const double refY = m_points.front().GetY();
    double twiceArea = 0.0;
    double px = 0.0;
    double py = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const double qx = m_points[i].GetX() - refX;
        const double qy = m_points[i].GetY() - refY;
        twiceArea += px * qy - py * qx;
        px = qx;
        py = qy;
    }
    // An infinite coordinate can give an infinite area as well as NaN; both mean "undefined".
    return std::isfinite(twiceArea) ? twiceArea / 2.0 : kNaN;
}

AreaMoments PolyCurve::MomentsAbout(const Vector2d& reference) const {
    AreaMoments total;
    if (m_points.empty()) {
        return total;
    }
    const double refX = reference.GetX();
    const double refY = reference.GetY();
    double twiceArea = 0.0;
    double sumX = 0.0;  // 6 times the moments
    double sumY = 0.0;
    const double firstX = m_points.front().GetX() - refX;
    const double firstY = m_points.front().GetY() - refY;
    double px = firstX;
    double py = firstY;
    const auto addSideTo = [&](double qx, double qy) {
        const double w = px * qy - py * qx;
        twiceArea += w;
        sumX += w * (px + qx);
        sumY += w * (py + qy);
        px = qx;
        py = qy;
    };
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        addSideTo(m_points[i].GetX() - refX, m_points[i].GetY() - refY);
    }
    addSideTo(firstX, firstY);  // the closing side
    total = {twiceArea / 2.0, sumX / 6.0, sumY / 6.0};

    // A curve that ends away from the next start runs p -> end -> next rather than p -> next:
    // add the triangle between the two.
    for (const Break& entry : m_breaks) {
        const std::size_t i = static_cast<std::size_t>(entry.curveIndex);
        const Vector2d start = m_points[i] - reference;
        const Vector2d end = entry.end - reference;
        const Vector2d next = m_points[i + 1] - reference;
        total += Side(start, end);
        total += Side(end, next);
        total += Side(next, start);
    }
    for (const ArcRecord& entry : m_arcs) {
        total += CircularSegment(entry.arc, reference);
    }
    return total;
}

double NegligibleArea() {
    return Constants::MIN_MODEL_SIZE * Constants::MIN_MODEL_SIZE;
}

bool PolyCurve::IsAnticlockwise() const {
    return SignedArea() > NegligibleArea();
}

bool PolyCurve::IsRectangle() const {
    if (GetCurveCount() != 4 || !m_arcs.empty() || !IsClosed()) {
        return false;
    }
    const double lengthEps = Constants::LENGTH_EPS;
    std::array<Vector2d, 4> sides;
    std::array<double, 4> lengths{};
    for (int i = 0; i < 4; ++i) {
        const Vector2d start = m_points[static_cast<std::size_t>(i)];
        const Vector2d end = EndOf(i);
        // Each corner must be a real corner: the next side starts where this one ends.
        const Vector2d nextStart = m_points[static_cast<std::size_t>((i + 1) % 4)];
        if (!(Distance(end, nextStart) <= lengthEps)) {
            return false;
        }
        sides[i] = end - start;
        lengths[i] = sides[i].Length();
        if (!(lengths[i] > lengthEps)) {
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const Vector2d& side = sides[i];
        const Vector2d& next = sides[(i + 1) % 4];
        // Deviation from a right angle, exact for any side lengths.
        const double deviation = std::atan2(std::abs(side.Dot(next)), std::abs(side.Cross(next)));
        if (!(deviation <= Constants::ANGLE_EPS)) {
            return false;
        }
    }
    return std::abs(lengths[0] - lengths[2]) <= lengthEps &&
           std::abs(lengths[1] - lengths[3]) <= lengthEps;
}

Box3d PolyCurve::GetBox() const {
    if (m_points.empty()) {
        return {};
    }
    Bounds bounds;
    for (const Vector2d& point : m_points) {
        bounds.Add(point);
    }
    if (!bounds.IsFinite()) {
        // Infinities (or an axis without any number): go again, leaving them out.
        bounds = Bounds();
        for (const Vector2d& point : m_points) {
            bounds.AddFinite(point);
        }
    }
    for (const Break& entry : m_breaks) {
        bounds.AddFinite(entry.end);
    }
    for (const ArcRecord& entry : m_arcs) {
        const ArcData& arc = entry.arc;
        if (!arc.IsProper()) {
            continue;
        }
        const double x = arc.center.GetX();
        const double y = arc.center.GetY();
        const double r = arc.radius;
        // The circle's extreme points in the four axis directions, where the arc passes them.
        const std::array<Vector2d, 4> extremes{Vector2d(x + r, y), Vector2d(x, y + r),
                                               Vector2d(x - r, y), Vector2d(x, y - r)};
        for (int k = 0; k < 4; ++k) {
            if (arc.Spans(k * kPi / 2.0)) {
                bounds.AddFinite(extremes[k]);
            }
        }
    }
    if (!(bounds.minX <= bounds.maxX && bounds.minY <= bounds.maxY)) {
        return {};
    }
    return Box3d(Vector3d(bounds.minX, bounds.minY, 0.0), Vector3d(bounds.maxX, bounds.maxY, 0.0));
}

OwnerPtr<IPolyCurve> PolyCurve::Clone() const {
    return MakeOwner<PolyCurve>(*this);
}

double SignedArea(const IPolyCurve& loop) {
    const auto* own = dynamic_cast<const PolyCurve*>(&loop);
    return own != nullptr ? own->SignedArea() : kNaN;
}

}  // namespace brel::standin

namespace brel {

OwnerPtr<IPolyCurve> IPolyCurve::Create() {
    return MakeOwner<standin::PolyCurve>();
}

}  // namespace brel
