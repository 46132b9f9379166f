#include "Arc2d.h"

#include <cmath>
#include <limits>

#include "BrelGeometryInterface/CreationSeam.h"

namespace brel::standin {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

bool ArcData::IsUsable() const noexcept {
    return center.IsFinite() && std::isfinite(radius) && std::isfinite(startAngle) &&
           std::isfinite(sweep) && radius >= 0.0 && std::abs(sweep) <= kTwoPi;
}

double ArcData::Length() const noexcept {
    return IsUsable() ? radius * std::abs(sweep) : kNaN;
}

Vector2d ArcData::PointAtAngle(double angle) const noexcept {
    return center + Vector2d(std::cos(angle), std::sin(angle)) * radius;
}

Vector2d ArcData::PointAt(double parameter) const noexcept {
    if (!IsUsable()) {
        return {kNaN, kNaN};
    }
    if (!IsProper()) {
        return PointAtAngle(startAngle);
    }
    // sweep * (t / length) rather than t / radius: at t == length the fraction is exactly 1, so
    // the end point is the point at startAngle + sweep, the same value however it is asked for.
    return PointAtAngle(startAngle + sweep * (parameter / Length()));
}

Vector2d ArcData::TangentAt(double parameter) const noexcept {
    if (!IsUsable()) {
        return {kNaN, kNaN};
    }
    if (!IsProper()) {
        return Vector2d::Zero;
    }
    const double angle = startAngle + sweep * (parameter / Length());
    const double turn = sweep > 0.0 ? 1.0 : -1.0;
    return Vector2d(-std::sin(angle), std::cos(angle)) * turn;
}

bool ArcData::Spans(double angle) const noexcept {
    // Angle travelled from the start to `angle` in the arc's own direction, in [0, 2 pi).
    double travelled = std::fmod(sweep >= 0.0 ? angle - startAngle : startAngle - angle, kTwoPi);
    if (travelled < 0.0) {
        travelled += kTwoPi;
    }
    return travelled <= std::abs(sweep);
}

OwnerPtr<ICurve2d> Arc2d::Clone() const {
    return MakeOwner<Arc2d>(*this);
}

}  // namespace brel::standin

namespace brel {

OwnerPtr<IArc2d> IArc2d::Create(const Vector2d& center, double radius, double startAngle,
                                double sweepAngle) {
    return MakeOwner<standin::Arc2d>(standin::ArcData{center, radius, startAngle, sweepAngle});
}

OwnerPtr<ICurve2d> IArc2d::CreateFromBulge(const Vector2d& start, const Vector2d& end,
                                           double bulge) {
    const Vector2d chord = end - start;
    const double length = chord.Length();
    if (bulge == 0.0 || !std::isfinite(bulge) || !start.IsFinite() || !end.IsFinite() ||
        !(length > 0.0)) {
        return CreationSeam::CreateStandardLine(start, end);
    }
    // With b = tan(sweep / 4) the center lies off the chord's midpoint, on its left, by
    // length * (1 - b^2) / (4 b), and the radius is length * (1 + b^2) / (4 |b|).
    const Vector2d left(-chord.GetY() / length, chord.GetX() / length);
    const Vector2d center =
        (start + end) * 0.5 + left * (length * (1.0 - bulge * bulge) / (4.0 * bulge));
    const double radius = length * (1.0 + bulge * bulge) / (4.0 * std::abs(bulge));
    const Vector2d fromCenter = start - center;
    const double startAngle = std::atan2(fromCenter.GetY(), fromCenter.GetX());
    return Create(center, radius, startAngle, 4.0 * std::atan(bulge));
}

}  // namespace brel
