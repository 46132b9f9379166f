#pragma once

#include <cstddef>
#include <vector>

#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"
#include "views/MessageText.h"

namespace tamo::tool {

// A loop as the picture keeps it: x and y of each vertex in turn (16 bytes a vertex), and the
// bulges (8 more) only for a loop that has an arc.
struct SvgOutline {
    bool closed = true;
    std::vector<double> xy;
    std::vector<double> bulges;

    std::size_t Size() const { return xy.size() / 2; }
    PlanVertex Vertex(std::size_t i) const {
        return {xy[2 * i], xy[2 * i + 1], bulges.empty() ? 0.0 : bulges[i]};
    }
    int EdgeCount() const {
        const int n = static_cast<int>(Size());
        return closed ? n : n - 1;
    }
};

// A polygon as the picture keeps it until it is rendered: its loops, its answers without the
// names of functions or the warnings' words, and what the picture works out of them once.
struct SvgPolygon {
    std::vector<SvgOutline> outlines;
    PolygonReport report;  // without its warnings
    // Its problems as every view counts them (its report keeps no warnings).
    std::vector<PolygonProblem> problems;
    std::vector<bool> holes;  // per loop: inside a loop of the polygon running the other way
};

}  // namespace tamo::tool
