#pragma once

#include <vector>

#include "loops/LoopChaining.h"
#include "loops/LoopNesting.h"

// Polygons from the closed loops of one region whose source says which loops are outlines (a
// hatch's boundary paths), instead of the drawing-wide guess of NestLoops.
namespace tamo::tool {

// Groups `loops` into polygons. Where `marked` (one flag per loop) marks any loop, the marked
// loops are the outlines and every other loop a hole of the smallest marked loop (by area) that
// contains the midpoint of its first edge, an outline of its own where none does. Where it marks
// none, by depth parity: a loop contained in an even number of the others is an outline, any
// other a hole of the smallest loop that contains it, if that is an outline. Hands each outline
// to `take` with its holes, outlines and holes in the order of `loops`, loops as they are (no
// loop is turned round), and empties `loops`. Quadratic in the number of loops (a region has a
// few), each test pruned by the loops' boxes.
void NestMarkedLoops(std::vector<NamedLoop>& loops, const std::vector<bool>& marked,
                     const NestedPolygonSink& take);

}  // namespace tamo::tool
