#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/PlanPolygon.h"
#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"
#include "readers/DxfHatchPath.h"
#include "readers/DxfTransform.h"

// HATCH entities: their boundary paths as loops (what the reader takes of a hatch is in the
// contract of ForEachDxfPolygon, readers/DxfReader.h).
namespace tamo::tool::dxf {

// The shape of a HATCH: its boundary paths, read in the order of their groups (the codes of the
// elevation point, the vertices, the edges and the seed points repeat), in its OCS moved into
// the plan. None, with a note, for an extrusion out of the plan's plane or a hatch without
// paths. Fails for a count beyond kMaxLoopVertices, groups out of the format's order within a
// path, an edge type other than 1 to 4, a bulge beyond ±1e3 and numbers that are no numbers.
std::optional<Shape> DecodeHatch(const DecodeContext& context, const RawEntity& entity);

// One path of a placed hatch as a closed loop in millimetres.
struct PlacedHatchPath {
    std::size_t index = 0;  // among the hatch's paths, from 0
    PlanLoop loop;
};

// How a hatch's paths are placed.
struct HatchPlacing {
    Transform toMm;         // the hatch's coordinates to the drawing's, in millimetres
    double joinTolerance;   // mm: how far apart the ends of consecutive edges may be
    double curveTolerance;  // mm: how far a fitted elliptic or spline edge may leave its curve
    // Fails for a point beyond what the reader takes (kMaxCoordinate).
    std::function<void(double x, double y)> check;
    // Notes a path that makes no loop, and why.
    std::function<void(std::size_t index, const std::string& why)> skip;
};

// The hatch's paths as closed loops, in path order: each edge's start a vertex (its bulge the
// edge's, a curve edge fitted with arcs after the placement, so that the tolerance holds in
// millimetres whatever the insert's scale). A path whose consecutive edge ends (the last edge's
// end and the first's start among them) lie more than the join tolerance apart, or that keeps
// fewer than two vertices or no area, or whose curve cannot be fitted, is passed to `skip`.
std::vector<PlacedHatchPath> PlaceHatchPaths(const Hatch& hatch, const HatchPlacing& how);

// `name` followed by `suffix` (a path's ".2"), the name cut first where both would pass
// kMaxDxfNameBytes: to its first bytes, ending on a whole UTF-8 character, and "...".
std::string WithSuffix(const std::string& name, const std::string& suffix);

}  // namespace tamo::tool::dxf
