#include "PolyCurve.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>

#include "BrelMathInterface/Constants.h"
#include "Kernels.h"
#include "Line2d.h"
#include "StandInMeasures.h"
#include "TamoMaths/Elementary.h"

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

// Areas (in the units summed) from which on the plain sums are trusted: underflow then costs at
// most 2^-1074 per term against an area of 2^-500 and moments of its size cubed.
constexpr double kSafeArea = 0x1p-500;

// Running bounds of the box. NaN is skipped by the way it compares (NaN never compares less);
// infinities count.
struct Bounds {
    double minX = kInf;
    double minY = kInf;
    double maxX = -kInf;
    double maxY = -kInf;

    void AddX(double x) noexcept {
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
    }
    void AddY(double y) noexcept {
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    void Add(const Vector2d& p) noexcept {
        AddX(p.GetX());
        AddY(p.GetY());
    }
    void Add(const Box3d& box) noexcept {
        if (!box.IsEmpty()) {
            Add(Vector2d(box.GetMin().GetX(), box.GetMin().GetY()));
            Add(Vector2d(box.GetMax().GetX(), box.GetMax().GetY()));
        }
    }
    // The exponent e of a power of two 2^e that the box's extent lies within ([2^(e-1), 2^e)),
    // clamped so that 2^e and 2^-e are normal numbers; nothing for an empty or unbounded box.
    std::optional<int> ExtentExponent() const noexcept {
        if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) &&
              std::isfinite(maxY) && minX <= maxX && minY <= maxY)) {
            return std::nullopt;
        }
        // Halves, which cannot overflow.
        const double half = std::max(maxX / 2.0 - minX / 2.0, maxY / 2.0 - minY / 2.0);
        if (half == 0.0) {
            return 0;
        }
        return std::clamp(std::ilogb(half) + 2, -1020, 1020);
    }
};

double Distance(const Vector2d& a, const Vector2d& b) noexcept {
    return (b - a).Length();
}

}  // namespace

double CurveRecord::Length() const {
    return arc ? arc->Length() : Distance(start, end);
}

double ScaledMoments::Area() const noexcept {
    return std::ldexp(moments.area, 2 * exponent);
}

bool ScaledMoments::AreaExceeds(double limit) const noexcept {
    return std::abs(moments.area) > std::ldexp(limit, -2 * exponent);
}

Vector2d ScaledMoments::CentroidOffset() const noexcept {
    return {std::ldexp(moments.momentX / moments.area, exponent),
            std::ldexp(moments.momentY / moments.area, exponent)};
}

int PolyCurve::GetCurveCount() const {
    return PointCount() == 0 ? 0 : static_cast<int>(PointCount() - 1);
}

Vector2d PolyCurve::EndOf(int index) const {
    const std::vector<Break>& breaks = View().breaks;
    const auto found =
        std::lower_bound(breaks.begin(), breaks.end(), index,
                         [](const Break& entry, int wanted) { return entry.curveIndex < wanted; });
    if (found != breaks.end() && found->curveIndex == index) {
        return found->end;
    }
    return Point(static_cast<std::size_t>(index) + 1);
}

CurveRecord PolyCurve::RecordAt(int index) const {
    CurveRecord record{Point(static_cast<std::size_t>(index)), EndOf(index), std::nullopt};
    const std::vector<ArcRecord>& arcs = View().arcs;
    const auto found = std::lower_bound(
        arcs.begin(), arcs.end(), index,
        [](const ArcRecord& entry, int wanted) { return entry.curveIndex < wanted; });
    if (found != arcs.end() && found->curveIndex == index) {
        record.arc = found->arc;
    }
    return record;
}

template <class Visit>
void PolyCurve::ForEachRecord(Visit&& visit) const {
    const int count = GetCurveCount();
    const LoopData& data = View();
    auto nextBreak = data.breaks.begin();
    auto nextArc = data.arcs.begin();
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        CurveRecord record{
            {data.x[at], data.y[at]}, {data.x[at + 1], data.y[at + 1]}, std::nullopt};
        if (nextBreak != data.breaks.end() && nextBreak->curveIndex == i) {
            record.end = (nextBreak++)->end;
        }
        if (nextArc != data.arcs.end() && nextArc->curveIndex == i) {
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
    LoopData& data = Data();
    if (data.x.empty()) {
        data.x.push_back(curve.start.GetX());
        data.y.push_back(curve.start.GetY());
    } else if (!(curve.start == Vector2d(data.x.back(), data.y.back()))) {
        // The previous curve ends elsewhere: keep its end aside and start this one where it
        // really starts.
        data.breaks.push_back({index - 1, {data.x.back(), data.y.back()}});
        data.x.back() = curve.start.GetX();
        data.y.back() = curve.start.GetY();
    }
    data.x.push_back(curve.end.GetX());
    data.y.push_back(curve.end.GetY());
    if (curve.arc) {
        data.arcs.push_back({index, *curve.arc});
    }
    return true;
}

std::optional<CurveRecord> PolyCurve::ReadCurve(const ICurve2d* curve) {
    if (const auto* arc = dynamic_cast<const IArc2d*>(curve)) {
        // The platform's own arc as it is (an arc from a bulge keeps its exact ends); another
        // implementation's through its four numbers. The loop's ends are the arc's, so that a
        // copy handed out later ends exactly where the loop says it does (NaN for an invalid arc).
        const auto* own = dynamic_cast<const Arc2d*>(arc);
        const ArcData data = own != nullptr
                                 ? own->Data()
                                 : ArcData::FromCenter(arc->GetCenter(), arc->GetRadius(),
                                                       arc->GetStartAngle(), arc->GetSweepAngle());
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
    if (PointCount() == 0) {
        return false;
    }
    return Distance(Point(PointCount() - 1), Point(0)) <= Constants::LENGTH_EPS;
}

std::optional<double> PolyCurve::StraightArea() const {
    const LoopData& data = View();
    if (data.x.empty() || !data.breaks.empty() || !data.arcs.empty()) {
        return std::nullopt;
    }
    const double twiceArea =
        ActiveKernels().twiceAreaAboutFirst(data.x.data(), data.y.data(), data.x.size());
    if (std::isfinite(twiceArea) && std::abs(twiceArea) >= 2.0 * kSafeArea) {
        return twiceArea / 2.0;
    }
    return std::nullopt;
}

double PolyCurve::SignedArea() const {
    if (PointCount() == 0) {
        return 0.0;
    }
    if (const std::optional<double> area = StraightArea()) {
        return *area;
    }
    const double area = SafeMoments(this, 1, FirstPoint()).Area();
    return std::isnan(area) ? kNaN : area;
}

AreaMoments PolyCurve::MomentsAbout(const Vector2d& reference, double unit) const {
    AreaMoments total;
    const LoopData& data = View();
    if (data.x.empty()) {
        return total;
    }
    // Points taken as (p - reference) / unit, rounded once (see Relative); the plain difference
    // for the common unit 1, with nothing else in the hot loop.
    const double rx = reference.GetX();
    const double ry = reference.GetY();
    if (unit == 1.0) {
        total = ActiveKernels().momentsAbout(data.x.data(), data.y.data(), data.x.size(), rx, ry);
    } else {
        total = MomentsAboutScaled(data.x.data(), data.y.data(), data.x.size(), rx, ry, unit);
    }

    // A curve that ends away from the next start runs p -> end -> next rather than p -> next:
    // add the triangle between the two.
    const auto scaled = [&](const Vector2d& p) { return Relative(p, reference, unit); };
    for (const Break& entry : data.breaks) {
        const std::size_t i = static_cast<std::size_t>(entry.curveIndex);
        const Vector2d start = scaled(Point(i));
        const Vector2d end = scaled(entry.end);
        const Vector2d next = scaled(Point(i + 1));
        total += Side(start, end);
        total += Side(end, next);
        total += Side(next, start);
    }
    for (const ArcRecord& entry : data.arcs) {
        total += entry.arc.Segment(reference, unit);
    }
    return total;
}

ScaledMoments SafeMoments(const PolyCurve* loops, std::size_t count, const Vector2d& reference) {
    AreaMoments total;
    for (std::size_t i = 0; i < count; ++i) {
        total += loops[i].MomentsAbout(reference);
    }
    if (total.IsFinite() && std::abs(total.area) >= kSafeArea) {
        return {total, 0};
    }
    Bounds bounds;
    for (std::size_t i = 0; i < count; ++i) {
        bounds.Add(loops[i].GetBox());
    }
    const std::optional<int> exponent = bounds.ExtentExponent();
    if (!exponent) {
        return {{kNaN, kNaN, kNaN}, 0};
    }
    if (*exponent == 0) {
        return {total, 0};
    }
    const double unit = std::ldexp(1.0, *exponent);
    total = {};
    for (std::size_t i = 0; i < count; ++i) {
        total += loops[i].MomentsAbout(reference, unit);
    }
    return {total, *exponent};
}

double NegligibleArea() {
    return Constants::MIN_MODEL_SIZE * Constants::MIN_MODEL_SIZE;
}

bool PolyCurve::IsAnticlockwise() const {
    if (PointCount() == 0) {
        return false;
    }
    if (const std::optional<double> area = StraightArea()) {
        return *area > NegligibleArea();
    }
    const ScaledMoments moments = SafeMoments(this, 1, FirstPoint());
    return moments.moments.area > 0.0 && moments.AreaExceeds(NegligibleArea());
}

bool PolyCurve::IsRectangle() const {
    if (GetCurveCount() != 4 || !View().arcs.empty() || !IsClosed()) {
        return false;
    }
    const double lengthEps = Constants::LENGTH_EPS;
    std::array<Vector2d, 4> sides;
    std::array<double, 4> lengths{};
    for (int i = 0; i < 4; ++i) {
        const Vector2d start = Point(static_cast<std::size_t>(i));
        const Vector2d end = EndOf(i);
        // Each corner must be a real corner: the next side starts where this one ends.
        const Vector2d nextStart = Point(static_cast<std::size_t>((i + 1) % 4));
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
        const double deviation =
            tamo::maths::Elementary::Atan2(std::abs(side.Dot(next)), std::abs(side.Cross(next)));
        if (!(deviation <= Constants::ANGLE_EPS)) {
            return false;
        }
    }
    return std::abs(lengths[0] - lengths[2]) <= lengthEps &&
           std::abs(lengths[1] - lengths[3]) <= lengthEps;
}

Box3d PolyCurve::GetBox() const {
    Bounds bounds;
    const LoopData& data = View();
    const KernelSet& kernels = ActiveKernels();
    kernels.extend(data.x.data(), data.x.size(), bounds.minX, bounds.maxX);
    kernels.extend(data.y.data(), data.y.size(), bounds.minY, bounds.maxY);
    for (const Break& entry : data.breaks) {
        bounds.Add(entry.end);
    }
    for (const ArcRecord& entry : data.arcs) {
        entry.arc.ForEachExtreme([&bounds](double x, double y) {
            bounds.AddX(x);
            bounds.AddY(y);
        });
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

bool SharesStorage(const IPolyCurve& a, const IPolyCurve& b) {
    const auto* ownA = dynamic_cast<const PolyCurve*>(&a);
    const auto* ownB = dynamic_cast<const PolyCurve*>(&b);
    return ownA != nullptr && ownB != nullptr && ownA->SharesDataWith(*ownB);
}

}  // namespace brel::standin

namespace brel {

OwnerPtr<IPolyCurve> IPolyCurve::Create() {
    return MakeOwner<standin::PolyCurve>();
}

}  // namespace brel
