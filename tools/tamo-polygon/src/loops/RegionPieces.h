#pragma once

#include <cstddef>
#include <vector>

#include "loops/RegionCurves.h"
#include "loops/RegionSnapping.h"

// The edges of a region arrangement: its curves cut at their split points between the nodes
// those snapped to, copies merged (the rules in loops/Regions.h).
namespace tamo::tool {

struct RegionPiece {
    std::size_t a, b;  // nodes, a < b
    double bulge;      // from a to b
};

// The pieces of every curve between consecutive split points (by parameter) that snapped to
// different nodes, sorted by (a, b, bulge); of the pieces with the same two nodes whose middles
// lie within `tolerance` of each other the first is kept.
std::vector<RegionPiece> CutPieces(const std::vector<RegionCurve>& curves,
                                   const std::vector<SplitPoint>& splits,
                                   const SnappedPoints& snapped, double tolerance);

// The middle of the piece (on the arc where it bends), between its snapped nodes.
void PieceMiddle(const RegionPiece& piece, const std::vector<SnappedPoints::Node>& nodes, double& x,
                 double& y);

}  // namespace tamo::tool
