#include "Line2d.h"

#include <limits>

namespace brel::standin {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

double Line2d::GetLength() const {
    return IsFinite() ? (m_end - m_start).Length() : kNaN;
}

Intervald Line2d::GetParameterRange() const {
    return {0.0, GetLength()};
}

Vector2d Line2d::GetPointAt(double parameter) const {
    if (!IsFinite()) {
        return {kNaN, kNaN};
    }
    const double length = GetLength();
    if (length == 0.0) {
        return m_start;
    }
    // Weighting both ends (rather than start + t * direction) makes the range's ends give the
    // stored start and end points exactly.
    const double s = parameter / length;
    return m_start * (1.0 - s) + m_end * s;
}

Vector2d Line2d::GetTangentAt(double /*parameter*/) const {
    if (!IsFinite()) {
        return {kNaN, kNaN};
    }
    const double length = GetLength();
    if (length == 0.0) {
        return Vector2d::Zero;
    }
    const Vector2d delta = m_end - m_start;
    return {delta.GetX() / length, delta.GetY() / length};
}

OwnerPtr<ICurve2d> Line2d::Clone() const {
    return MakeOwner<Line2d>(*this);
}

}  // namespace brel::standin
