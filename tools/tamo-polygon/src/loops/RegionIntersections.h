#pragma once

#include <cstddef>
#include <vector>

#include "loops/RegionCurves.h"

// Where the curves of a region arrangement are split: their ends, the points where two of them
// cross or touch, and the points of a curve nearest another curve's end that lies within the
// snapping tolerance of it (the rules in loops/Regions.h).
namespace tamo::tool {

struct SplitPoint {
    double x, y;
    double t;           // along the curve, in [0, 1]
    std::size_t curve;  // index into the curves
    bool end;           // one of the curve's own ends
};

// Thrown by SplitPoints past its limit, naming the curve that went over it.
struct TooManyIntersections {
    std::size_t curve;
};

// Every curve's split points (its two ends first, then the others in the order found), and in
// `intersections` the number of crossing and touching points found (each counted once, though
// it splits two curves). Pairs are tried only where the curves' boxes grown by `tolerance`
// overlap (BoxGrid). Throws TooManyIntersections past `maxIntersections`.
std::vector<SplitPoint> SplitPoints(const std::vector<RegionCurve>& curves, double tolerance,
                                    std::size_t maxIntersections, std::size_t& intersections);

// A point where two curves meet, on the curve it splits (`second` false for the first curve).
struct MeetPoint {
    bool second;
    double t, x, y;
};

// Appends to `out` the points where `a` and `b` cross or touch: each meeting gives each curve
// a point of its own, the two within `tolerance` of each other; an end of one within
// `tolerance` of the other splits the other at its nearest point. Returns the number of
// meetings. Points within `tolerance` of the split curve's own ends are left out: those ends
// split it already.
std::size_t Meet(const RegionCurve& a, const RegionCurve& b, double tolerance,
                 std::vector<MeetPoint>& out);

}  // namespace tamo::tool
