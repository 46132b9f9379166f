#pragma once

#include <cstddef>
#include <vector>

#include "loops/RegionIntersections.h"

// The snapping of a region arrangement's split points into its nodes (the rule in
// loops/Regions.h): points within the tolerance of each other are one node, transitively.
namespace tamo::tool {

struct SnappedPoints {
    struct Node {
        double x, y;
    };
    std::vector<Node> nodes;          // by node number: in the order of their place by (x, y)
    std::vector<std::size_t> nodeOf;  // by split point
};

// A node lies at its first member by (x, y) among the curves' own ends if it holds any, else
// among all its members. Points are compared within cells of the tolerance's side (a 3 x 3
// block of cells round each), identical points once: memory is a few words per point.
SnappedPoints SnapPoints(const std::vector<SplitPoint>& splits, double tolerance);

}  // namespace tamo::tool
