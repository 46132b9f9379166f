#pragma once

#include <limits>

#include "BrelMathInterface/Vector3d.h"

namespace brel {

/// An axis-aligned box [min, max] in space. Model units: millimetres.
///
/// The default box is the empty box: min is (+inf, +inf, +inf) and max is (-inf, -inf, -inf),
/// so that extending it by a point gives the box of that point alone. An empty box
/// - answers IsEmpty() with true;
/// - has GetSize() (0, 0, 0): no extent on any axis;
/// - compares equal to every other empty box made by default construction.
///
/// A box is empty when min > max on any axis or a bound is NaN.
class Box3d {
public:
    /// The empty box.
    constexpr Box3d() noexcept = default;
    /// The box [min, max], bounds kept as given: an inverted or NaN bound makes it empty.
    constexpr Box3d(const Vector3d& min, const Vector3d& max) noexcept : m_min(min), m_max(max) {}

    /// The lower corner; (+inf, +inf, +inf) for the default box.
    constexpr const Vector3d& GetMin() const noexcept { return m_min; }
    /// The upper corner; (-inf, -inf, -inf) for the default box.
    constexpr const Vector3d& GetMax() const noexcept { return m_max; }

    /// True when min > max on some axis or a bound is NaN.
    constexpr bool IsEmpty() const noexcept {
        return !(m_min.GetX() <= m_max.GetX() && m_min.GetY() <= m_max.GetY() &&
                 m_min.GetZ() <= m_max.GetZ());
    }

    /// The extents (max - min) on each axis; (0, 0, 0) for an empty box.
    constexpr Vector3d GetSize() const noexcept {
        if (IsEmpty()) {
            return Vector3d();
        }
        return Vector3d(m_max.GetX() - m_min.GetX(), m_max.GetY() - m_min.GetY(),
                        m_max.GetZ() - m_min.GetZ());
    }

    /// Grows the box to contain `point`. A point with a NaN coordinate leaves that axis as it is.
    constexpr void MergePoint(const Vector3d& point) noexcept {
        m_min = Vector3d(Smaller(m_min.GetX(), point.GetX()), Smaller(m_min.GetY(), point.GetY()),
                         Smaller(m_min.GetZ(), point.GetZ()));
        m_max = Vector3d(Larger(m_max.GetX(), point.GetX()), Larger(m_max.GetY(), point.GetY()),
                         Larger(m_max.GetZ(), point.GetZ()));
    }

    /// Exact comparison of the bounds.
    constexpr bool operator==(const Box3d& other) const noexcept {
        return m_min == other.m_min && m_max == other.m_max;
    }
    /// The negation of operator==.
    constexpr bool operator!=(const Box3d& other) const noexcept { return !(*this == other); }

private:
    static constexpr double Smaller(double bound, double value) noexcept {
        return value < bound ? value : bound;
    }
    static constexpr double Larger(double bound, double value) noexcept {
        return value > bound ? value : bound;
    }

    Vector3d m_min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
    Vector3d m_max{-std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()};
};

}  // namespace brel
