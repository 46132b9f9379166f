#pragma once

#include <cstddef>
#include <vector>

#include "loops/RegionPieces.h"
#include "model/PlanPolygon.h"

// The faces of a region arrangement's planar graph (its nodes and merged pieces): the bounded
// ones with the islands inside them as holes (the rules in loops/Regions.h).
namespace tamo::tool {

struct RegionFace {
    PlanLoop outer;               // anticlockwise, from its first vertex by (x, y)
    std::vector<PlanLoop> holes;  // clockwise, each from its first vertex by (x, y), so ordered
    double area;                  // the outer loop's less the holes'
};

struct RegionFaceSet {
    std::vector<RegionFace> faces;  // by their outer loop's first vertex by (x, y), then area
    std::size_t dangling = 0;       // pieces that bound no face
};

// The pieces that bound no face are taken out first: those hanging by a node of one piece
// (repeatedly), then those with the same face on both sides. The faces are walked with their
// inside on the left (at each node the next piece clockwise from the one arrived by, the pieces
// round a node ordered by their direction seen from twice `tolerance` along them, where
// snapping leaves them crossed no more); each anticlockwise walk is a bounded
// face, each other walk the outer boundary of a connected part, which is a hole of the smallest
// face of another part that holds it (none: it bounds the unbounded face).
RegionFaceSet FacesOf(const std::vector<SnappedPoints::Node>& nodes,
                      const std::vector<RegionPiece>& pieces, double tolerance);

// The ends of single pieces: nodes where exactly one piece ends.
std::vector<std::size_t> DanglingEnds(std::size_t nodeCount,
                                      const std::vector<RegionPiece>& pieces);

}  // namespace tamo::tool
