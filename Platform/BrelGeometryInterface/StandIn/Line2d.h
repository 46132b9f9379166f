#pragma once

#include "BrelGeometryInterface/ILine2d.h"

namespace brel::standin {

// The stand-in's straight segment. It keeps its ends exactly as given, non-finite ones included,
// so that a loop or a copy made from it carries the same values on.
class Line2d final : public ILine2d {
public:
    Line2d(const Vector2d& start, const Vector2d& end) noexcept : m_start(start), m_end(end) {}

    double GetLength() const override;
    Intervald GetParameterRange() const override;
    Vector2d GetPointAt(double parameter) const override;
    Vector2d GetTangentAt(double parameter) const override;
    OwnerPtr<ICurve2d> Clone() const override;

    // The ends as given, for the loop to copy without going through GetPointAt (which answers
    // NaN for both ends once either is non-finite).
    const Vector2d& GivenStart() const noexcept { return m_start; }
    const Vector2d& GivenEnd() const noexcept { return m_end; }

private:
    bool IsFinite() const noexcept { return m_start.IsFinite() && m_end.IsFinite(); }

    Vector2d m_start;
    Vector2d m_end;
};

}  // namespace brel::standin
