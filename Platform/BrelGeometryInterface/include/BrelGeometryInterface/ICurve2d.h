#pragma once

#include <vector>

#include "BrelFoundation/OwnerPtr.h"
#include "BrelGeometryInterface/BrelGeometryInterface_export.h"
#include "BrelMathInterface/Intervald.h"
#include "BrelMathInterface/Vector2d.h"

namespace brel {

/// A bounded planar curve: a straight line (ILine2d) or a circular arc (IArc2d).
///
/// Parameterisation: every curve of the platform is parameterised by arc length from its start
/// point, so GetParameterRange() is [0, GetLength()] and the tangent at any parameter is the unit
/// direction of travel. Parameters outside the range extend the curve's own geometry (the line
/// beyond its ends, the circle beyond the arc). Model units: millimetres.
///
/// A curve made from non-finite input (see the Create functions) answers NaN where its geometry
/// is undefined; nothing here throws or crashes.
class BREL_GEOMETRY_API ICurve2d {
public:
    virtual ~ICurve2d();

    /// Length along the curve, >= 0; NaN for a curve with non-finite data.
    virtual double GetLength() const = 0;
    /// [0, GetLength()].
    virtual Intervald GetParameterRange() const = 0;
    /// The point at arc length `parameter` from the start.
    virtual Vector2d GetPointAt(double parameter) const = 0;
    /// The unit direction of travel at `parameter`; for a line of length 0, (0, 0).
    virtual Vector2d GetTangentAt(double parameter) const = 0;
    /// An owned deep copy of this curve, never empty.
    virtual OwnerPtr<ICurve2d> Clone() const = 0;

    /// @name Derived answers
    /// The following answer from the four operations above; an implementation may answer faster
    /// but must give the same values.
    /// @{
    virtual Vector2d GetStartPoint() const;  ///< GetPointAt(range min)
    virtual Vector2d GetEndPoint() const;    ///< GetPointAt(range max)
    virtual Vector2d GetEndTangent() const;  ///< GetTangentAt(range max)
    /// @}

protected:
    /// For implementations; the interface itself holds no data.
    ICurve2d() = default;
    /// Copies nothing of the interface's own; for an implementation's copy (see Clone).
    ICurve2d(const ICurve2d&) = default;
    /// Assigns nothing of the interface's own; for an implementation's assignment.
    ICurve2d& operator=(const ICurve2d&) = default;
};

/// Owned copies of curves, as IPolyCurve::GetCurves appends them. An entry may be empty where a
/// caller put an empty owner; the platform itself never appends an empty one.
using CurveList = std::vector<OwnerPtr<ICurve2d>>;

}  // namespace brel
