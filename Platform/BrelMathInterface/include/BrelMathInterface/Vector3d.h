#pragma once

namespace brel {

/// A point or a vector in space. Model units: millimetres.
class Vector3d {
public:
    /// The origin, (0, 0, 0).
    constexpr Vector3d() noexcept = default;
    /// The point (x, y, z), components kept as given.
    constexpr Vector3d(double x, double y, double z) noexcept : m_x(x), m_y(y), m_z(z) {}

    /// The x component.
    constexpr double GetX() const noexcept { return m_x; }
    /// The y component.
    constexpr double GetY() const noexcept { return m_y; }
    /// The z component.
    constexpr double GetZ() const noexcept { return m_z; }

    /// Exact comparison of all three components (so NaN is unequal to everything).
    constexpr bool operator==(const Vector3d& other) const noexcept {
        return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z;
    }
    /// The negation of operator==.
    constexpr bool operator!=(const Vector3d& other) const noexcept { return !(*this == other); }

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

}  // namespace brel
