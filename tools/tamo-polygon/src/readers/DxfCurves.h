#pragma once

#include <optional>

#include "readers/DxfEntities.h"

// ELLIPSE and SPLINE entities as exact curves (Shape::Kind::kCurve), fitted with circular arcs
// only once they are placed in the drawing in millimetres.
namespace tamo::tool::dxf {

// The curve of an ELLIPSE or SPLINE in world coordinates (drawing units), or none with a note:
// an extrusion out of the plan's plane, points off one elevation, a spline given by fit points
// only, a curve with no shape (knots, weights or points out of order, no length). Fails for
// counts beyond kMaxLoopVertices and for numbers the drawing cannot hold. None, silently, for
// any other type.
std::optional<Shape> DecodeSmoothCurve(const DecodeContext& context, const RawEntity& entity);

// How many numbers the shape's curve holds (control points, knots), for the reader's bound on
// what a block keeps.
std::size_t CurveSize(const Shape& shape);

}  // namespace tamo::tool::dxf
