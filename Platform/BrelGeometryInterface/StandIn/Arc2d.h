#pragma once

#include "BrelGeometryInterface/IArc2d.h"

namespace brel::standin {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// The four numbers that make an arc, with its geometry. Shared by Arc2d and by the loop, which
// keeps its arcs in this form so that a copy costs no heap object per arc.
//
// Three kinds of data:
// - valid (finite, radius > 0, sweep != 0, |sweep| <= 2 pi): a real arc;
// - degenerate (finite, radius == 0 or sweep == 0, |sweep| <= 2 pi): length 0, every point
//   the start point, tangent (0, 0);
// - invalid (anything non-finite, a negative radius, |sweep| > 2 pi): NaN length, points and
//   tangents.
struct ArcData {
    Vector2d center;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;

    bool IsUsable() const noexcept;  // valid or degenerate
    bool IsProper() const noexcept { return IsUsable() && radius * sweep != 0.0; }

    double Length() const noexcept;
    // The point of the circle at `angle`, whatever the kind of data.
    Vector2d PointAtAngle(double angle) const noexcept;
    Vector2d PointAt(double parameter) const noexcept;
    Vector2d TangentAt(double parameter) const noexcept;
    Vector2d StartPoint() const noexcept { return PointAt(0.0); }
    Vector2d EndPoint() const noexcept { return PointAt(Length()); }
    // Whether the direction `angle` from the center lies on the arc (for extreme points).
    bool Spans(double angle) const noexcept;
};

class Arc2d final : public IArc2d {
public:
    explicit Arc2d(const ArcData& data) noexcept : m_data(data) {}

    double GetLength() const override { return m_data.Length(); }
    Intervald GetParameterRange() const override { return {0.0, m_data.Length()}; }
    Vector2d GetPointAt(double parameter) const override { return m_data.PointAt(parameter); }
    Vector2d GetTangentAt(double parameter) const override { return m_data.TangentAt(parameter); }
    OwnerPtr<ICurve2d> Clone() const override;

    Vector2d GetCenter() const override { return m_data.center; }
    double GetRadius() const override { return m_data.radius; }
    double GetStartAngle() const override { return m_data.startAngle; }
    double GetSweepAngle() const override { return m_data.sweep; }

private:
    ArcData m_data;
};

}  // namespace brel::standin
