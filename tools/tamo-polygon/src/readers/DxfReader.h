#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "readers/Plan.h"

namespace tamo::tool {

// What the first bytes of an input say about DXF: not DXF, the ASCII group-code form, or the
// binary form (refused by the reader).
enum class DxfKind { kNone, kAscii, kBinary };

// Tells DXF from the first bytes of an input (a few hundred are plenty; fewer work too): the
// binary sentinel "AutoCAD Binary DXF", or, after an optional UTF-8 byte order mark and white
// space, a group code 0 or 999 (a comment) whose value starts a section or a comment.
DxfKind DetectDxf(const std::string& head);

// A layer name against a pattern as CAD programs match them: `*` any run of characters, `?` any
// one character (a UTF-8 sequence counts as one), everything else itself, letters compared
// without regard to ASCII case (layer names are case-insensitive in DXF).
bool LayerMatches(const std::string& pattern, const std::string& layer);

struct DxfOptions {
    // Distance in millimetres within which the ends of LINE and ARC entities are joined, and a
    // chain counts as closed. The caller passes the platform's length tolerance, read at the call
    // (the reader knows nothing of the platform). Must be finite and > 0.
    double joinTolerance = 0.0;
    // Group closed loops into polygons by containment (see ForEachDxfPolygon); otherwise each
    // loop is a polygon of its own.
    bool nest = false;
    // Layer patterns (LayerMatches); empty takes every layer.
    std::vector<std::string> layers;
    // The drawing's units as an $INSUNITS code of LengthUnits (readers/LengthUnits.h), given by
    // the caller: it overrides the header's $INSUNITS (with a note where that says otherwise) or
    // supplies a missing one. 0: the header's.
    int units = 0;
};

// Receives each polygon read from a drawing: its loops in millimetres (y up, the plan's bulge
// convention), named "LAYER #HANDLE" (the handles of the inserts it came through first, "LAYER
// #2A/1F"; "LAYER #line N" where the drawing has no handles), and its `layer` the one it is on.
// The part after "#" is at most kMaxDxfNameBytes bytes: a longer one keeps its first bytes, up
// to kMaxDxfNameBytes - 3 and ending on a whole UTF-8 character, followed by "...", and what is
// inserted through an insert so named takes that name as it is (with a note, once per drawing),
// so that long handles nested deep cost a bounded name for each entity the inserts make.
using DxfPolygonVisitor = PolygonVisitor;

// The largest values the reader takes: anything beyond is no plan, and refusing it keeps memory
// and time bounded whatever the file holds. A polyline's vertices are bounded as every loop's
// (kMaxLoopVertices).
inline constexpr std::size_t kMaxDxfLineLength = 4096;     // bytes in one line
inline constexpr std::size_t kMaxDxfKept = 2'000'000;      // vertices and segments held
inline constexpr int kMaxDxfInsertDepth = 16;              // blocks within blocks
inline constexpr std::size_t kMaxDxfExpanded = 2'000'000;  // entities made by inserts
inline constexpr std::size_t kMaxDxfNameBytes = 256;       // in a polygon's handles

// Reads an ASCII DXF drawing (any version from R12 on) from `in` and hands its polygons to
// `visit`, one at a time. Lengths are converted to millimetres by options.units, else by the
// header's $INSUNITS (a drawing without it, or with 0, is taken as millimetres, with a note).
// Text (layer and block names) comes as UTF-8, decoded by the rules of dxf::TextDecoder
// (readers/DxfCodePage.h) from the code page the header names; text that cannot be decoded is
// replaced by U+FFFD, with a note. Taken:
//   - LWPOLYLINE and 2D POLYLINE (VERTEX ... SEQEND) as one loop each, closed by flag 1 of group
//     70, with their per-vertex bulges (group 42);
//   - CIRCLE as a closed loop of two half arcs, starting at its rightmost point (in its OCS);
//   - LINE and ARC chained into loops: per layer, in file order, each entity not yet used starts a
//     chain in its own direction; the chain grows at its end, then at its start, each time by the
//     earliest entity (in file order) with an end within joinTolerance, turned round where needed;
//     it is closed when its ends meet within joinTolerance (two entities at least). Chains follow
//     the polylines and circles of the ENTITIES section, in the order of their first entity;
//   - entities whose extrusion is (0, 0, -1) mirrored into the plane (x negated, arcs turned);
//   - INSERT expanded: the block's entities moved by its base point, insertion point, rotation,
//     uniform scale (a negative factor mirrors) and the INSERT's extrusion, blocks within blocks up
//     to kMaxDxfInsertDepth; entities on layer "0" in a block take the INSERT's layer.
// Skipped with a note: other extrusions, a non-uniform or zero scale, INSERT with rows or columns,
// ELLIPSE, SPLINE, HATCH, 3D entities (3DFACE, 3DSOLID, MESH, POLYLINE meshes and 3D polylines,
// ...), polylines of fewer than two vertices, zero-length lines, entities in paper space (group
// 67 = 1); other entity types (TEXT, DIMENSION, POINT, ...) are passed over silently. Open
// polylines and chains become open loops; a closed polyline's last vertices that repeat its
// first exactly are dropped (the plan format does not repeat the first vertex).
//
// With options.nest, closed loops are grouped once the whole drawing is read: each loop's
// container is the smallest loop (by area) containing the midpoint of its first edge; a loop whose
// container is an outline and runs the other way round is a hole of it, every other loop an
// outline. Polygons follow the order of their outlines, holes in their order; open loops stay
// polygons of their own. Orientation and containment are computed here from the vertices and
// bulges (signed area with the circular segments; crossing parity with them), so they agree with
// the library's anticlockwise test but for loops of no area.
//
// Only the section at hand is held: the header's units, the blocks (to insert them), the LINE and
// ARC entities until they are chained at the end of the ENTITIES section, and with nest every
// loop until the end; each polyline is handed on when its entity ends.
//
// Throws InputError "SOURCE:LINE: why" or "SOURCE:LINE: TYPE #HANDLE: why" (LINE counts from 1,
// the line of the group at fault) for: binary DXF; a truncated file (a group code without its
// value, no EOF, a section or block not ended); a group code that is not an integer; a value that
// is not a finite number where the reader needs one; POLYLINE without SEQEND; a block that inserts
// itself, an insert of a block not defined or nested deeper than kMaxDxfInsertDepth; a coordinate
// beyond ±kMaxCoordinate mm, a bulge beyond ±1e3; an $INSUNITS value it does not know (unless
// options.units overrides it); and any of
// the limits above. Nothing of the polygon at fault is visited. `note` may be empty. Returns the
// number of polygons visited.
std::size_t ForEachDxfPolygon(std::istream& in, const std::string& source,
                              const DxfOptions& options, const DxfPolygonVisitor& visit,
                              const NoteSink& note);

// Millimetres per drawing unit for an $INSUNITS code (1 inch ... 24 US survey mile, as
// LengthUnits lists them); 0 for codes the reader does not convert (0 unitless, 18-20
// astronomical, unknown).
double DxfUnitInMillimetres(int insunits);

}  // namespace tamo::tool
