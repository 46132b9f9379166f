#pragma once

#include <functional>
#include <vector>

#include "loops/LoopChaining.h"
#include "model/PlanPolygon.h"

// Polygons from closed loops: which loop is a hole of which.
namespace tamo::tool {

// Receives one polygon: its outline (with its layer and name) and its holes, in their order.
using NestedPolygonSink = std::function<void(NamedLoop&& outline, std::vector<PlanLoop>&& holes)>;

// Groups closed loops by containment: each loop's container is the smallest loop (by area)
// containing the midpoint of its first edge; a loop whose container is an outline and runs the
// other way round is a hole of it, every other loop an outline. Hands each outline to `take`
// with its holes, in the order of the outlines, and empties `loops`. Orientation and containment
// come from the vertices and bulges (SignedArea, Contains), so they agree with the library's
// anticlockwise test but for loops of no area. A grid over the loops' boxes keeps each search
// to the loops near the point, tried smallest first so that it ends at the first that holds it.
void NestLoops(std::vector<NamedLoop>& loops, const NestedPolygonSink& take);

}  // namespace tamo::tool
