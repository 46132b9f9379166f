#pragma once

#include "BrelGeometryInterface/ICurve2d.h"

namespace brel {

// A straight segment from GetStartPoint() to GetEndPoint(); parameter t in [0, length] gives the
// point start + t * unit direction. A segment whose ends coincide has length 0 and tangent (0, 0).
class BREL_GEOMETRY_API ILine2d : public ICurve2d {
public:
    ~ILine2d() override;

    // An owned segment from `start` to `end`, never empty (unless a test replaced the creation,
    // see CreationSeam.h). Non-finite ends are kept as given: the segment then answers NaN.
    static OwnerPtr<ILine2d> Create(const Vector2d& start, const Vector2d& end);

protected:
    ILine2d() = default;
    ILine2d(const ILine2d&) = default;
    ILine2d& operator=(const ILine2d&) = default;
};

}  // namespace brel
