/*
 * Gathers the points that cut each curve into pieces: first both ends of every curve, then what
 * Meet finds for the pairs whose grown boxes overlap.
 */
#include "loops/RegionIntersections.h"

#include <algorithm>

#include "loops/RegionGrid.h"

namespace tamo::tool {

std::vector<SplitPoint> SplitPoints(const std::vector<RegionCurve>& curves, double tolerance,
                                    std::size_t maxIntersections, std::size_t& intersections) {
    std::vector<SplitPoint> splits;
    splits.reserve(2 * curves.size());
    std::vector<LoopBox> boxes;
    boxes.reserve(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const RegionCurve& c = curves[i];
        splits.push_back({c.x0, c.y0, 0.0, i, true});
        splits.push_back({c.x1, c.y1, 1.0, i, true});
        LoopBox box = c.box;
        // Without this, an end lying just short of another curve could have a box that misses the
        // other's, and the pair would not be tried.
        box.Grow(tolerance);
        boxes.push_back(box);
    }
    intersections = 0;
    if (curves.empty()) {
        return splits;
    }
    const BoxGrid grid(std::move(boxes));
    std::vector<MeetPoint> met;
    grid.ForEachPair([&](std::size_t i, std::size_t j) {
        met.clear();
        intersections += Meet(curves[i], curves[j], tolerance, met);
        // Tested after each pair, before its points are stored; reaching the limit exactly is
        // allowed. The curve named is the pair's larger index.
        if (intersections > maxIntersections) {
            throw TooManyIntersections{j};
        }
        for (const MeetPoint& m : met) {
            splits.push_back({m.x, m.y, m.t, m.second ? j : i, false});
        }
    });
    return splits;
}

}  // namespace tamo::tool
