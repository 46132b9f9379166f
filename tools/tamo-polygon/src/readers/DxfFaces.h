#pragma once

#include <optional>

#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"

// SOLID and 3DFACE, the filled areas of a drawing (column fills, small slabs), as closed loops.
namespace tamo::tool::dxf {

// The loop of a SOLID (points 10-13 in its OCS, taken in the order 1, 2, 4, 3) or a 3DFACE
// (world points 10-13 in their order): a triangle repeats its third point as its fourth (a
// missing point 13 is taken so), and a point that repeats the one before is dropped. Flat where
// every point has one elevation (a SOLID also needs an extrusion of (0, 0, ±1)); tilted ones are
// projected with flatten (TakeTilted), else skipped with a note. None, with a note, for a face of
// fewer than three points in plan. Marked Shape::face (and projected).
std::optional<Shape> Face(const DecodeContext& context, const RawEntity& entity);

}  // namespace tamo::tool::dxf
