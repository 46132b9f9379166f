#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "loops/LoopChaining.h"
#include "loops/Regions.h"
#include "model/PlanPolygon.h"
#include "readers/DxfBlocks.h"

// A drawing's linework read as regions (DxfOptions::regions): the curves that would otherwise be
// chained end to end, and the polylines and circles that would be loops of their own, go into
// one arrangement (loops/Regions.h) instead, and its bounded faces are the drawing's polygons.
namespace tamo::tool::dxf {

class RegionReading {
public:
    // `source`: the drawing as errors name it; `snapTolerance`: the reader's join tolerance (the
    // platform's LENGTH_EPS), in mm; `gap`: in mm, 0 for none; both checked by the caller.
    RegionReading(std::string source, double snapTolerance, double gap);

    // A curve in millimetres in the drawing, of the entity `at` places; a limit's error names
    // the entity as the reader's other errors do, "SOURCE:LINE: entity #HANDLE: regions: ...".
    void Add(const ChainEdge& edge, const Placement& at);
    // Every edge of a polyline or circle, its closing edge too where it is closed.
    void AddLoop(const PlanLoop& loop, const Placement& at);

    // Builds the arrangement and hands each bounded face to `take` as a polygon ("LAYER region
    // N", loops/Regions.h); then the note's text for what bounds no region and the gaps bridged,
    // empty where there is neither. Throws RegionLimitError past the builder's limits.
    std::string Build(const PolygonVisitor& take);

private:
    std::string m_source;
    RegionBuilder m_builder;
    double m_gap;
    std::size_t m_added = 0;
};

}  // namespace tamo::tool::dxf
