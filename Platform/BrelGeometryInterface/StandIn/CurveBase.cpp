// The interfaces' destructors, defined here once as their key functions so that each class's
// vtable and type information live in this library alone (dynamic_cast across modules relies on
// that), and ICurve2d's answers from the basic four operations.

#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"

namespace brel {

ICurve2d::~ICurve2d() = default;
ILine2d::~ILine2d() = default;
IArc2d::~IArc2d() = default;
IPolyCurve::~IPolyCurve() = default;
IPolygon::~IPolygon() = default;

Vector2d ICurve2d::GetStartPoint() const {
    return GetPointAt(GetParameterRange().GetMin());
}

Vector2d ICurve2d::GetEndPoint() const {
    return GetPointAt(GetParameterRange().GetMax());
}

Vector2d ICurve2d::GetEndTangent() const {
    return GetTangentAt(GetParameterRange().GetMax());
}

}  // namespace brel
