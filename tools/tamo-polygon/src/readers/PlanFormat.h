#pragma once

#include <cstddef>

#include "model/PlanPolygon.h"
#include "readers/JsonValues.h"

// The plan format: {"units": "mm", "polygons": [{"name": ..., "loops": [{"closed": ...,
// "vertices": [[x, y, bulge], ...]}, ...]}, ...]}.
namespace tamo::tool::detail {

// The polygon at `index` of a plan's "polygons", checked whole; its place is "polygon N" (and its
// quoted name where it has one) in `file`.
PlanPolygon ReadPlanPolygon(const Dom& value, std::size_t index, const Place& file);

// Refuses a "units" member that is not "mm"; none is fine.
void CheckUnits(const Dom& document, const Place& file);

// The refusals of a plan's "polygons" member as a whole, worded once for the reader of a whole
// document and the streamed one.
[[noreturn]] void FailPolygonsNotArray(const Dom& polygons, const Place& file);
[[noreturn]] void FailNoPolygons(const Place& file);

// Visits the polygons of a plan document (one with "polygons") in order; returns their number.
std::size_t ForEachPlanPolygon(const Dom& document, const Place& file, const PolygonVisitor& visit);

}  // namespace tamo::tool::detail
