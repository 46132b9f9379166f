#pragma once

#include <vector>

#include "BrelFoundation/OwnerPtr.h"
#include "BrelGeometryInterface/IPolyCurve.h"
#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"

namespace tamo::tool {

// The largest distance (mm) between an arc and the chords that stand for it where validity is
// checked, unless the arc would need more than kMaxArcChords chords for it: then its chords are
// kMaxArcChords and the distance r (1 - cos(sweep / (2 kMaxArcChords))). Faults closer than
// that to the true shape may be missed or found where there are none.
inline constexpr double kArcChordError = 0.01;
inline constexpr int kMaxArcChords = 1024;

// The faults of the polygon's closed loops (see Problem.h), by the nesting the input gives: the
// first loop is the outline, the others its holes. `loops` are the polygon's loops built on the
// platform, `measured` their reports (their zero-area answers are the library's). Open loops
// are left to closing. Each loop is checked on its own first; only loops without a fault of
// their own are compared with the others. Straight edges are checked exactly as doubles allow;
// arcs through chords (kArcChordError) with Boost.Geometry's is_valid, covered_by and relate.
// Cost: O(N log N) per loop of N chords, O(L log L) for L loops, and O(N M) for each pair of
// loops whose boxes meet.
std::vector<Problem> FindProblems(const std::vector<brel::OwnerPtr<brel::IPolyCurve>>& loops,
                                  const PlanPolygon& polygon,
                                  const std::vector<LoopReport>& measured);

}  // namespace tamo::tool
