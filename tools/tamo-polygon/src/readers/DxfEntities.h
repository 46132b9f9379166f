#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loops/CurveFitting.h"
#include "model/PlanPolygon.h"
#include "readers/DxfGroups.h"
#include "readers/DxfHatchPath.h"
#include "readers/DxfSkipNotes.h"
#include "readers/DxfTransform.h"

// A drawing's entities as shapes: the curves a plan is made of (LWPOLYLINE, POLYLINE with its
// VERTEX entities, CIRCLE, LINE, ARC; SOLID, 3DFACE and MLINE in files of their own), and INSERT
// as a reference to a block. Shapes are in drawing units, in the coordinates of the block (or
// drawing) they belong to, their own extrusion already applied (or, with flatten, projected onto
// the plan: DxfFlat.h).
namespace tamo::tool::dxf {

// An edge of its own (LINE, ARC), joined to others into loops once the drawing is read.
struct Segment2 {
    double x0, y0, x1, y1, bulge;
};

struct Insert {
    std::string block;    // the block's name, in upper case
    Transform transform;  // block coordinates to the coordinates the INSERT is in
    // In rows and columns: copy (row, column) is `transform` moved by column * columnStep +
    // row * rowStep (in the coordinates the INSERT is in); one row or column where its spacing
    // is 0, as the copies would lie on one another.
    std::int64_t rows = 1, columns = 1;
    double columnStepX = 0.0, columnStepY = 0.0, rowStepX = 0.0, rowStepY = 0.0;
};

struct Shape {
    enum class Kind { kLoop, kSegment, kSegments, kInsert, kCurve, kHatch } kind = Kind::kLoop;
    std::string handle;
    std::string layer;
    std::size_t line = 0;
    PlanLoop loop;
    Segment2 segment{};
    std::vector<Segment2> segments;  // kSegments: edges of their own, as many (MLINE's elements)
    Insert insert;
    // kCurve: an ELLIPSE or SPLINE kept exact, so that it is moved exactly and fitted with arcs
    // once placed, in millimetres; `curveType` the entity's type, for the reader's note. Shared,
    // so that the shapes a block keeps pay a pointer each, not a curve's size.
    std::shared_ptr<const SmoothCurve> curve;
    const char* curveType = "";
    // For the drawing's notes, counted where the shape is placed (FlatReading in DxfFlat.h).
    bool face = false;       // a SOLID or 3DFACE
    bool projected = false;  // tilted linework projected onto the plan
    Hatch hatch;             // kHatch: its boundary paths (readers/DxfHatch.h)
};

// What decoding reads on from (a POLYLINE's vertices and an INSERT's attributes are entities
// that follow it) and where it says what it passes over.
struct DecodeContext {
    GroupReader& groups;
    const NoteSink& note;  // may be empty
    SkipNotes& skips;      // where skip notes go: out at once, held with a block, or counted
    // Entities skipped with a note so far (Skip), so that a caller can tell whether one was.
    mutable std::size_t skipped = 0;
    bool flatten = false;  // DxfOptions::flatten: tilted linework projected, not skipped

    // The note about the drawing being read (its source added) to the note sink.
    void Note(MessageCode code, const std::string& text, const std::string& place = "") const;
    // "line N: TYPE #HANDLE: why, skipped", through `skips` (see SkipNotes): in a block, held
    // until an INSERT first places the block.
    void Skip(const RawEntity& entity, const std::string& why) const;
};

// The extrusion of an entity (groups 210/220/230) as the plane transform of its object
// coordinate system: the identity for (0, 0, 1), x negated for (0, 0, -1) (the arbitrary axis
// algorithm gives the OCS x axis (-1, 0, 0), its y axis (0, 1, 0)); none for any other direction.
std::optional<Transform> ExtrusionOf(const GroupReader& reader, const RawEntity& entity);

// A loop as a polyline makes it: none, with a note, for fewer than two vertices; an open loop's
// last bulge dropped, a closed loop's last vertices that repeat its first exactly dropped.
std::optional<Shape> FinishLoop(const DecodeContext& context, const RawEntity& entity, Shape shape);

// The shape of a curve entity (handle, layer and line left for the caller), reading on through
// the VERTEX ... SEQEND entities of a POLYLINE; none, with a skip note, for entities that are no
// plan curve or none the reader takes (3D solids and meshes, tilted linework without
// flatten, WIPEOUT and IMAGE, fewer than two vertices, zero length or radius, ...), and none
// without a note for every other type (TEXT, DIMENSION, POINT, ...), which SkipNotes counts as
// not read. Fails for VERTEX or SEQEND on their own, and for numbers the drawing cannot hold.
std::optional<Shape> DecodeCurve(const DecodeContext& context, const RawEntity& entity,
                                 std::size_t sectionLine);

// Throws InputError "SOURCE:LINE: entity #HANDLE: why" ("INSERT #HANDLE" for an insert).
[[noreturn]] void FailAtShape(const GroupReader& reader, std::size_t line, const Shape& shape,
                              const std::string& why);

}  // namespace tamo::tool::dxf
