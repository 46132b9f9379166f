#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "loops/CurveFitting.h"
#include "model/PlanPolygon.h"
#include "readers/DxfGroups.h"
#include "readers/DxfHatchPath.h"
#include "readers/DxfTransform.h"

// A drawing's entities as shapes: the curves a plan is made of (LWPOLYLINE, POLYLINE with its
// VERTEX entities, CIRCLE, LINE, ARC), and INSERT as a reference to a block. Shapes are in
// drawing units, in the coordinates of the block (or drawing) they belong to, their own
// extrusion already applied.
namespace tamo::tool::dxf {

// An edge of its own (LINE, ARC), joined to others into loops once the drawing is read.
struct Segment2 {
    double x0, y0, x1, y1, bulge;
};

struct Insert {
    std::string block;    // the block's name, in upper case
    Transform transform;  // block coordinates to the coordinates the INSERT is in
};

struct Shape {
    enum class Kind { kLoop, kSegment, kInsert, kCurve, kHatch } kind = Kind::kLoop;
    std::string handle;
    std::string layer;
    std::size_t line = 0;
    PlanLoop loop;
    Segment2 segment{};
    Insert insert;
    // kCurve: an ELLIPSE or SPLINE kept exact, so that it is moved exactly and fitted with arcs
    // once placed, in millimetres; `curveType` the entity's type, for the reader's note.
    SmoothCurve curve;
    std::string curveType;
    Hatch hatch;  // kHatch: its boundary paths (readers/DxfHatch.h)
};

// What decoding reads on from (a POLYLINE's vertices and an INSERT's attributes are entities
// that follow it) and where it says what it passes over.
struct DecodeContext {
    GroupReader& groups;
    const NoteSink& note;  // may be empty

    // "SOURCE: text" to the note sink.
    void Note(const std::string& text) const;
    // Notes "line N: TYPE #HANDLE: why, skipped".
    void Skip(const RawEntity& entity, const std::string& why) const;
};

// The extrusion of an entity (groups 210/220/230) as the plane transform of its object
// coordinate system: the identity for (0, 0, 1), x negated for (0, 0, -1) (the arbitrary axis
// algorithm gives the OCS x axis (-1, 0, 0), its y axis (0, 1, 0)); none for any other direction.
std::optional<Transform> ExtrusionOf(const GroupReader& reader, const RawEntity& entity);

// The shape of a curve entity (handle, layer and line left for the caller), reading on through
// the VERTEX ... SEQEND entities of a POLYLINE; none, with a note, for entities that are no
// plan curve or none the reader takes (3D entities, other extrusions,
// fewer than two vertices, zero length or radius, ...), and none, silently, for every other
// type (TEXT, DIMENSION, INSERT, ...). Fails for VERTEX or SEQEND on their own, and for numbers
// the drawing cannot hold.
std::optional<Shape> DecodeCurve(const DecodeContext& context, const RawEntity& entity,
                                 std::size_t sectionLine);

// Throws InputError "SOURCE:LINE: entity #HANDLE: why" ("INSERT #HANDLE" for an insert).
[[noreturn]] void FailAtShape(const GroupReader& reader, std::size_t line, const Shape& shape,
                              const std::string& why);

}  // namespace tamo::tool::dxf
