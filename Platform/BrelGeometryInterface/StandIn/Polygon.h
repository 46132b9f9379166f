#pragma once

#include <vector>

#include "BrelGeometryInterface/IPolygon.h"
#include "PolyCurve.h"

namespace brel::standin {

// The stand-in's polygon: its loops by value, in the order they were added.
class Polygon final : public IPolygon {
public:
    int GetLoopCount() const override;
    OwnerPtr<IPolyCurve> GetLoop(int index) const override;
    bool AddLoop(const IPolyCurve* loop) override;
    bool CalculateCentroid(Vector2d& centroid) const override;
    bool Regularize(double lengthTolerance, double angleTolerance) override;
    OwnerPtr<IPolygon> Clone() const override;

private:
    std::vector<PolyCurve> m_loops;
};

// Tidies one loop as Polygon::Regularize describes; true when it changed the loop.
bool RegularizeLoop(PolyCurve& loop, double lengthTolerance, double angleTolerance);

}  // namespace brel::standin
