#pragma once

#include "BrelGeometryInterface/ICurve2d.h"

namespace brel {

/// A straight segment from GetStartPoint() to GetEndPoint(); parameter t in [0, length] gives the
/// point start + t * unit direction, the range's ends giving the two end points exactly. A segment
/// whose ends coincide has length 0, tangent (0, 0) and every point at its start.
class BREL_GEOMETRY_API ILine2d : public ICurve2d {
public:
    ~ILine2d() override;

    /// An owned segment from `start` to `end`, never empty (unless a test replaced the creation,
    /// see CreationSeam.h). Non-finite ends are kept as given: the segment then answers NaN for
    /// its length and for every point and tangent (its start and end points included), while a
    /// loop it is appended to, and its copies, keep the ends as given.
    static OwnerPtr<ILine2d> Create(const Vector2d& start, const Vector2d& end);

protected:
    /// For implementations; the interface itself holds no data.
    ILine2d() = default;
    /// Copies nothing of the interface's own; for an implementation's copy (see Clone).
    ILine2d(const ILine2d&) = default;
    /// Assigns nothing of the interface's own; for an implementation's assignment.
    ILine2d& operator=(const ILine2d&) = default;
};

}  // namespace brel
