#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loops/CurveFitting.h"

// A HATCH's boundary as read: its paths in the hatch's plane (its OCS already applied), in
// drawing units, each an ordered run of edges that should end where it began.
namespace tamo::tool::dxf {

// One edge of a boundary path: from (x0, y0) to (x1, y1), straight or bent by `bulge` (the
// plan's convention), or, where `curve` holds one, that curve (an elliptic arc or a spline,
// fitted with arcs once the hatch is placed; its ends are the curve's own, x0 ... y1 unused).
struct HatchEdge {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, bulge = 0.0;
    std::optional<SmoothCurve> curve;
};

struct HatchPath {
    // Group 92: 1 external, 2 polyline, 4 derived, 8 textbox, 16 outermost.
    std::int64_t flags = 0;
    std::vector<HatchEdge> edges;
    // Group 330: the handles of the entities the path was made from (an associative hatch's).
    std::vector<std::string> sources;
    // Why the path makes no loop (a spline edge given by fit points only, ...); empty for one
    // that does.
    std::string unusable;

    // Flagged external or outermost: an outline of the hatch's area, not a hole in it.
    bool IsOutline() const { return (flags & (1 | 16)) != 0; }
};

struct Hatch {
    std::vector<HatchPath> paths;

    // The edges held, for the reader's bound on what it keeps.
    std::size_t EdgeCount() const {
        std::size_t count = 0;
        for (const HatchPath& path : paths) {
            count += path.edges.size() + path.sources.size();
        }
        return count;
    }
};

}  // namespace tamo::tool::dxf
