#pragma once

#include <vector>

#include "analysis/LoopChords.h"
#include "analysis/Problem.h"

namespace tamo::tool {

// A closed loop without a fault of its own (analysis/Validity.h), with its chords and box;
// `repeated` once it is found to be an earlier loop again.
struct SoundLoop {
    int index;
    ChordPolygon chords;
    ChordBox box;
    bool repeated;
};

// The faults between a polygon's sound loops, by the nesting the input gives (loop 0 the
// outline, the others its holes), appended to `problems`: a loop that repeats an earlier one, a
// hole that reaches outside the outline, two holes that overlap. `loops` are in input order;
// their `repeated` marks are set here. Cost: O(L log L) for L loops, and O(N M) for each pair
// of loops whose boxes meet.
void FindPairProblems(std::vector<SoundLoop>& loops, std::vector<Problem>& problems);

}  // namespace tamo::tool
