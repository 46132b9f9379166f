#pragma once

#include <cmath>

#include "TamoMaths/Elementary.h"

namespace brel {

/// A point or a vector in the plane. Model units: millimetres. The plane is y-up, so a positive
/// cross product (and a positive signed area) means anticlockwise.
class Vector2d {
public:
    /// The origin, (0, 0).
    static const Vector2d Zero;

    /// The origin, (0, 0).
    constexpr Vector2d() noexcept = default;
    /// The point (x, y), components kept as given.
    constexpr Vector2d(double x, double y) noexcept : m_x(x), m_y(y) {}

    /// The x component.
    constexpr double GetX() const noexcept { return m_x; }
    /// The y component.
    constexpr double GetY() const noexcept { return m_y; }
    /// Replaces the x component.
    void SetX(double x) noexcept { m_x = x; }
    /// Replaces the y component.
    void SetY(double y) noexcept { m_y = y; }

    /// Euclidean length, hypot(x, y): without overflow or underflow in between, within 1 ulp,
    /// the same bits on every target (tamo::maths::Elementary::Hypot).
    double Length() const noexcept { return tamo::maths::Elementary::Hypot(m_x, m_y); }
    /// Scalar product x * other.x + y * other.y.
    constexpr double Dot(const Vector2d& other) const noexcept {
        return m_x * other.m_x + m_y * other.m_y;
    }
    /// z component of the 3D cross product: positive when `other` lies anticlockwise of this.
    constexpr double Cross(const Vector2d& other) const noexcept {
        return m_x * other.m_y - m_y * other.m_x;
    }
    /// True when neither component is infinite or NaN.
    bool IsFinite() const noexcept { return std::isfinite(m_x) && std::isfinite(m_y); }

    /// Component-wise sum.
    constexpr Vector2d operator+(const Vector2d& other) const noexcept {
        return {m_x + other.m_x, m_y + other.m_y};
    }
    /// Component-wise difference.
    constexpr Vector2d operator-(const Vector2d& other) const noexcept {
        return {m_x - other.m_x, m_y - other.m_y};
    }
    /// Both components negated.
    constexpr Vector2d operator-() const noexcept { return {-m_x, -m_y}; }
    /// Both components multiplied by `factor`.
    constexpr Vector2d operator*(double factor) const noexcept {
        return {m_x * factor, m_y * factor};
    }
    /// Exact comparison of both components (so NaN is unequal to everything).
    constexpr bool operator==(const Vector2d& other) const noexcept {
        return m_x == other.m_x && m_y == other.m_y;
    }
    /// The negation of operator==.
    constexpr bool operator!=(const Vector2d& other) const noexcept { return !(*this == other); }

private:
    double m_x = 0.0;
    double m_y = 0.0;
};

inline constexpr Vector2d Vector2d::Zero{0.0, 0.0};

}  // namespace brel
