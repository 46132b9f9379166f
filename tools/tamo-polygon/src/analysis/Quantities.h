#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrelGeometryInterface/IPolyCurve.h"
#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"

// The quantities a site asks of a polygon (areas, edge lengths, extents), measured on the
// platform's loops. Units: mm, mm^2.
namespace tamo::tool {

// Measures one loop into `report` (signedArea, perimeter, extent). `loop` is the loop as built on
// the platform, `planLoop` the same loop as read.
//
// The perimeter is the sum of the platform's curve lengths (ICurve2d::GetLength, arcs along the
// arc), of the closing edge too for a closed loop; for an open loop it is the chain as drawn. The
// extent is the platform's tight box (IPolyCurve::GetBox, arcs' extreme points included). The
// platform answers only the sign of a loop's area (IPolyCurve::IsAnticlockwise), not its size, so
// the signed area comes from loops/LoopGeometry's SignedArea (circular segments exact); an open
// loop encloses nothing and has none.
void MeasureLoop(const brel::IPolyCurve& loop, const PlanLoop& planLoop, LoopReport& report);

// The polygon's quantities from its measured loops: the net area by the nesting the input gives
// (the first loop the outline, every other a hole: |outline| less the sum of |hole|, whichever
// way each runs), none where a loop is open or there is no loop; the edge length, the sum of the
// loops' perimeters; the extent, the union of the loops' extents.
void MeasurePolygon(PolygonReport& report);

// The union of two boxes, either possibly missing.
std::optional<Box2d> Union(const std::optional<Box2d>& a, const std::optional<Box2d>& b);

// Counts and sums over a set of polygons (a layer, an input).
struct QuantityTotals {
    std::size_t polygons = 0;
    std::size_t loops = 0;
    double netArea = 0.0;         // of the polygons that have one
    std::size_t withoutArea = 0;  // polygons without a net area (an open loop)
    double edgeLength = 0.0;
    std::optional<Box2d> extent;  // none while no loop has one

    void Add(const PolygonReport& report);
};

// The totals of one layer of an input; `layer` is empty for inputs without layers.
struct LayerTotals {
    std::string layer;
    QuantityTotals totals;
};

// The totals of one input, and of each of its layers in the order they first came.
struct InputTotals {
    std::string source;
    QuantityTotals totals;
    std::vector<LayerTotals> layers;
};

// Totals per input and per layer, in the order the polygons came. Cost: O(L) per polygon for L
// layers of its input seen so far.
class TotalsByInput {
public:
    void Add(const PolygonReport& report);
    const std::vector<InputTotals>& Inputs() const { return m_inputs; }

private:
    std::vector<InputTotals> m_inputs;
};

}  // namespace tamo::tool
