#pragma once

#include <cstddef>
#include <optional>

#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"

// MLINE, a common way to draw walls: parallel element lines along a run of vertices.
namespace tamo::tool::dxf {

// The most elements (group 73) and parameters per element (groups 74 and 75) an MLINE may have;
// a style has 16 elements at most, and each cut made in a wall adds two parameters.
inline constexpr std::size_t kMaxMlineElements = 64;
inline constexpr std::size_t kMaxMlineParameters = 1024;

// An MLINE's element lines as segments of their own (Shape::Kind::kSegments), for the loop
// chainer, so that with the closing lines drawn they chain into wall outlines. Its vertices
// (group 11) are world points; element e's point at a vertex is the vertex plus its miter
// direction (group 13) times the element's first parameter (group 41 after the element's 74),
// as stored: the scale (group 40) and the justification are in the parameters already, and the
// others (dashes, cuts) are not read, nor are the fill parameters (75, 42). Segments run from
// vertex to vertex for every element, vertex by vertex, and from the last vertex back to the
// first where it is closed (flag 2 of group 71). Caps are not read: they are the style's
// (MLINESTYLE, in the OBJECTS section, which comes after the entities). Flat where every element
// point has one z; tilted ones are projected with flatten (TakeTilted), else skipped with a note.
// None, with a note, for fewer than two vertices, no elements, a vertex whose elements are not
// group 73's count, or no segment of any length. Fails for counts beyond the bounds above or
// kMaxLoopVertices vertices, more than kMaxDxfKept segments, and a parameter beyond its count.
std::optional<Shape> Mline(const DecodeContext& context, const RawEntity& entity);

}  // namespace tamo::tool::dxf
