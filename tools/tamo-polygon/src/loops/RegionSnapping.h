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

// Routes every curve through each node within `tolerance` of it (of the node's place): appends
// a split point at the curve's nearest point, numbered as that node, where the curve has none
// of that node yet. So a crossing that a third curve passes within the tolerance of splits that
// curve too, and nearly collinear curves criss-crossing each other share their nodes rather
// than bounding slivers between them. Nodes are found in a BoxGrid over the curves' boxes.
// Each point added counts in `intersections`; past `maxIntersections` throws
// TooManyIntersections.
void RouteThroughNodes(const std::vector<RegionCurve>& curves, double tolerance,
                       std::size_t maxIntersections, std::size_t& intersections,
                       std::vector<SplitPoint>& splits, SnappedPoints& snapped);

}  // namespace tamo::tool
