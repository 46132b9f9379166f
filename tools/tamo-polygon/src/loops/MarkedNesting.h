#pragma once

#include <vector>

#include "loops/LoopChaining.h"
#include "loops/LoopNesting.h"

// Polygons from the closed loops of one region whose source says which loops are outlines (a
// hatch's boundary paths), instead of the drawing-wide guess of NestLoops.
namespace tamo::tool {

// Groups `loops` into polygons. Where `marked` (one flag per loop) marks any loop, the marked
// loops are the outlines and every other loop a hole of the smallest marked loop (by area) that
// holds it (StandingIn within `tolerance`, as NestLoops decides it: a loop touching its holder's
// boundary from within is held, a copy of it is not), an outline of its own where none does. Where
// it marks none, by depth parity: a loop at an even depth (counted along smallest containers) is an
// outline, any other a hole of the smallest loop that contains it, if that is an outline. Hands
// each outline to `take` with its holes, outlines and holes in the order of `loops`, loops as they
// are (no loop is turned round), and empties `loops`. Each search tries the larger loops smallest
// first and ends at the first that holds the loop: near-linear for a region's usual few outlines
// with many holes, quadratic at worst (many loops apart, of growing size), each test pruned by
// boxes.
void NestMarkedLoops(std::vector<NamedLoop>& loops, const std::vector<bool>& marked,
                     double tolerance, const NestedPolygonSink& take);

}  // namespace tamo::tool
