#pragma once

#include <cmath>

namespace brel {

// A point or a vector in the plane. Model units: millimetres. The plane is y-up, so a positive
// cross product (and a positive signed area) means anticlockwise.
class Vector2d {
public:
    static const Vector2d Zero;

    constexpr Vector2d() noexcept = default;
    constexpr Vector2d(double x, double y) noexcept : m_x(x), m_y(y) {}

    constexpr double GetX() const noexcept { return m_x; }
    constexpr double GetY() const noexcept { return m_y; }
    void SetX(double x) noexcept { m_x = x; }
    void SetY(double y) noexcept { m_y = y; }

    double Length() const noexcept { return std::hypot(m_x, m_y); }
    constexpr double Dot(const Vector2d& other) const noexcept {
        return m_x * other.m_x + m_y * other.m_y;
    }
    // z component of the 3D cross product: positive when `other` lies anticlockwise of this.
    constexpr double Cross(const Vector2d& other) const noexcept {
        return m_x * other.m_y - m_y * other.m_x;
    }
    bool IsFinite() const noexcept { return std::isfinite(m_x) && std::isfinite(m_y); }

    constexpr Vector2d operator+(const Vector2d& other) const noexcept {
        return {m_x + other.m_x, m_y + other.m_y};
    }
    constexpr Vector2d operator-(const Vector2d& other) const noexcept {
        return {m_x - other.m_x, m_y - other.m_y};
    }
    constexpr Vector2d operator-() const noexcept { return {-m_x, -m_y}; }
    constexpr Vector2d operator*(double factor) const noexcept {
        return {m_x * factor, m_y * factor};
    }
    // Exact comparison of both components (so NaN is unequal to everything).
    constexpr bool operator==(const Vector2d& other) const noexcept {
        return m_x == other.m_x && m_y == other.m_y;
    }
    constexpr bool operator!=(const Vector2d& other) const noexcept { return !(*this == other); }

private:
    double m_x = 0.0;
    double m_y = 0.0;
};

inline constexpr Vector2d Vector2d::Zero{0.0, 0.0};

}  // namespace brel
