#pragma once

#include <cstddef>
#include <cstdint>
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

// An entity of a drawing's model space as written, told to DxfDrawingSink::entity.
struct DxfEntitySeen {
    const std::string& type;   // the group 0's value, as written
    const std::string& layer;  // group 8 as written ("0" where it names none)
    bool paperSpace;           // group 67 = 1: in paper space, skipped
    bool skipped;              // skipped with a note (paper space included)
};

// What the reader meets in a drawing, for a caller that lists it; every member may be empty.
// The reader tells it as it reads, and keeps nothing of it.
struct DxfDrawingSink {
    // The input is a drawing: told once, before anything else.
    std::function<void()> begin;
    // Each entry's name (group 2) in the LAYER table of the TABLES section, in the table's order.
    std::function<void(const std::string& name)> layer;
    // Each entity of the ENTITIES section, once it is decoded and before any polygon it makes
    // is visited: an INSERT is one entity on its own layer (its block's entities are not told),
    // a POLYLINE with its VERTEX and SEQEND one, an INSERT with its ATTRIB and SEQEND one.
    // Entities on layers that `layers` leaves out are told too.
    std::function<void(const DxfEntitySeen& entity)> entity;
};

struct DxfOptions {
    // Distance in millimetres within which the ends of LINE and ARC entities are joined, and a
    // chain counts as closed. The caller passes the platform's length tolerance, read at the call
    // (the reader knows nothing of the platform). Must be finite and > 0.
    double joinTolerance = 0.0;
    // Group closed loops into polygons by containment (see ForEachDxfPolygon); otherwise each
    // loop is a polygon of its own.
    bool nest = false;
    // Distance in millimetres within which ELLIPSE and SPLINE entities, and a hatch's elliptic and
    // spline edges, are approximated by circular arcs, both ways (every point of the curve within
    // it of the arcs, and every point of the arcs within it of the curve). Must be finite and > 0.
    double curveTolerance = 0.01;
    // Layer patterns (LayerMatches); empty takes every layer.
    std::vector<std::string> layers;
    // Told what the drawing holds (its layers, its entities), for a listing of its layers.
    DxfDrawingSink seen;
    // Project tilted linework onto the plan (z dropped) instead of skipping it: LINE and 3D
    // POLYLINE not at one elevation, SOLID and 3DFACE, MLINE, and polylines of straight edges,
    // circles and arcs in an OCS whose extrusion is not (0, 0, ±1) (see ForEachDxfPolygon).
    bool flatten = false;
    // Find the regions the linework encloses instead of chaining it (see "With options.regions"
    // below): LINE, ARC, CIRCLE, polyline segments, MLINE elements and open fitted curves of the
    // selected layers go into one arrangement per layer.
    bool regions = false;
    // With regions, the distance in the drawing's units (after `units`, as its coordinates are
    // read) up to which a gap in the linework is bridged; 0 bridges none. Finite and >= 0.
    double gap = 0.0;
    // The drawing's units as an $INSUNITS code of LengthUnits (readers/LengthUnits.h), given by
    // the caller: it overrides the header's $INSUNITS (with a note where that says otherwise) or
    // supplies a missing one. 0: the header's.
    int units = 0;
};

// Receives each polygon read from a drawing: its loops in millimetres (y up, the plan's bulge
// convention), named "LAYER #HANDLE" (the handles of the inserts it came through first, "LAYER
// #2A/1F", a copy of an insert in rows and columns with its row and column from 0 after the
// insert's handle, "LAYER #2A[0,1]/1F"; "LAYER #line N" where the drawing has no handles), and
// its `layer` the one it is on.
// The part after "#" is at most kMaxDxfNameBytes bytes: a longer one keeps its first bytes, up
// to kMaxDxfNameBytes - 3 and ending on a whole UTF-8 character, followed by "...", and what is
// inserted through an insert so named takes that name as it is (with a note, once per drawing),
// so that long handles nested deep cost a bounded name for each entity the inserts make.
using DxfPolygonVisitor = PolygonVisitor;

// The largest values the reader takes: anything beyond is no plan, and refusing it keeps memory
// and time bounded whatever the file holds. A polyline's vertices are bounded as every loop's
// (kMaxLoopVertices), and so are a spline's knots, weights and control points.
inline constexpr std::size_t kMaxDxfLineLength = 4096;     // bytes in one line
inline constexpr std::size_t kMaxDxfKept = 2'000'000;      // vertices and segments held
inline constexpr int kMaxDxfInsertDepth = 16;              // blocks within blocks
inline constexpr std::size_t kMaxDxfExpanded = 2'000'000;  // entities made by inserts
inline constexpr std::size_t kMaxDxfNameBytes = 256;       // in a polygon's handles
inline constexpr std::int64_t kMaxDxfArrayCount = 32767;   // rows, or columns, of an INSERT
inline constexpr std::size_t kMaxDxfBlockNotes = 10;       // skip notes held per block
inline constexpr std::size_t kMaxDxfListedTypes = 10;      // entity types named in a count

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
//     it is closed when its ends meet within joinTolerance (two entities at least); ties are
//     broken as LoopChainer (loops/LoopChaining.h) says. Chains follow the polylines and circles
//     of the ENTITIES section, in the order of their first entity;
//   - ELLIPSE (centre and major axis in world coordinates, ratio, start and end parameters,
//     anticlockwise about its extrusion: with (0, 0, -1) the minor axis is flipped, so it runs
//     clockwise seen from above) and SPLINE (degree, knots, control points and, for a rational
//     one (flag 4), weights, all in world coordinates; a periodic one (flag 2) written with one
//     knot more than control points is continued by its first `degree` points) kept exact,
//     moved exactly by inserts and the unit, and fitted with circular arcs in millimetres within
//     options.curveTolerance both ways (FitCurve in loops/CurveFitting.h): a curve whose ends
//     meet becomes a closed loop like a CIRCLE, an open one a piece chained like an ARC that
//     joins others at its two ends only. One note per drawing counts the curves so fitted, by
//     type; a curve too large for its tolerance (more work or edges than the fitting allows) is
//     skipped with a note;
//   - HATCH: each boundary path a closed loop in the hatch's OCS, named as other entities, with
//     ".N" (N its place among the hatch's paths, from 1) where the hatch has several: polyline
//     paths with their bulges, closed whatever their flag says (a hatch's fill closes them);
//     edge paths of lines, circular arcs (a clockwise one, group 73 = 0, with its angles
//     measured clockwise), elliptic arcs (groups 50/51 angles from the major axis, clockwise as
//     arcs are) and splines by their control points, the last two fitted as ELLIPSE and SPLINE
//     are, after the inserts and the unit are applied (not counted in their note). Each edge's
//     start is a vertex; a path whose consecutive edge ends lie more than joinTolerance apart
//     (the last edge's end and the first's start among them), that has no area, or whose curve
//     cannot be fitted is skipped with a note, its place still counted;
//   - entities whose extrusion is (0, 0, -1) mirrored into the plane (x negated, arcs turned);
//   - linework drawn in 3D that lies flat, at its plan position whatever its elevation: LINE whose
//     ends share one z, 3D POLYLINE (flag 8) whose vertices do, LWPOLYLINE, POLYLINE, CIRCLE and
//     ARC at an elevation (group 38, the z of their points) in an OCS of (0, 0, ±1);
//   - SOLID and 3DFACE as closed loops (readers/DxfFaces.h), one note per drawing counting them;
//   - MLINE's element lines as edges chained with the LINEs and ARCs (readers/DxfMline.h);
//   - with options.flatten, tilted linework projected onto the plan, z dropped
//     (readers/DxfFlat.h): LINE and 3D POLYLINE not at one z, SOLID, 3DFACE and MLINE not flat,
//     and polylines of straight edges in an OCS of any other extrusion (its axes by the arbitrary
//     axis algorithm), one note per drawing counting them; CIRCLE and ARC there as the elliptic
//     arcs they project onto, fitted like an ELLIPSE;
//   - INSERT expanded: the block's entities moved by its base point, insertion point, rotation,
//     uniform scale (a negative factor mirrors) and the INSERT's extrusion, blocks within blocks up
//     to kMaxDxfInsertDepth; entities on layer "0" in a block take the INSERT's layer. An INSERT
//     in rows and columns (groups 71 and 70, at most kMaxDxfArrayCount each, 0 read as 1) places
//     a copy row by row, each column by the column spacing (group 44) and each row by the row
//     spacing (group 45) along the insert's rotated axes in its OCS, not scaled by its scale; a
//     spacing of 0 makes one row (or column), as the copies would lie on one another.
// Skipped with a note: tilted linework without flatten; with it, polylines with bulged edges in a
// tilted OCS (lines and elliptic arcs in plan), INSERT in a tilted OCS, and entities in a plane
// upright to the plan; a non-uniform or zero scale, an ELLIPSE tilted or of no size, a SPLINE off
// one elevation, of a degree beyond 1 to kMaxSplineDegree, given by fit points only (its curve
// through them is the CAD program's own construction, not stated in the file) or whose knots,
// weights or points make no curve (count, order, weights > 0, length), and a hatch path with such
// a spline edge; a HATCH without paths; 3D entities (3DSOLID,
// MESH, polygon and polyface mesh POLYLINEs, ...), WIPEOUT and IMAGE, polylines of fewer than two
// vertices, zero-length lines. Notes speak of what is drawn: an entity's in a block is held with
// the block and given once, when an INSERT first places it (at most kMaxDxfBlockNotes of them, the
// others in one note "block "NAME": N more entities skipped (TYPE COUNT, ...)"); at the end of the
// drawing one note each, where there is anything to count, for the entities of types the reader
// does not read ("not read: TEXT 120, DIMENSION 14 (...)"), counted in the drawing and in the
// blocks placed, for the entities in paper space (group 67 = 1, "paper space, skipped: ..."; in a
// block, skipped as any other), and for those held by blocks that no INSERT places ("not drawn: 56
// entities in blocks no INSERT uses (SOLID 44, HATCH 12)"; among them the blocks of DIMENSION and
// LEADER, which the reader does not draw). Each count names types the most frequent first, ties by
// type, at most kMaxDxfListedTypes, the rest as "N other types COUNT". Open polylines and chains
// become open loops; a closed polyline's last vertices that repeat its first exactly are dropped
// (the plan format does not repeat the first vertex).
//
// With options.nest, closed loops are grouped once the whole drawing is read, in the order
// handed on (polylines and circles in file order, then the closed chains), by NestLoops
// (loops/LoopNesting.h) with joinTolerance: loops of no area and loops drawn twice stand alone
// with a note, a loop touching its container's line goes by its points off it, a loop whose
// container is an outline and runs the other way round is a hole of it, every other loop an
// outline. Polygons follow the order of their outlines, holes in their order; open loops stay
// polygons of their own. Orientation and containment come from the vertices and bulges, so
// they agree with the library's anticlockwise test for every loop with an area. A hatch's paths are
// grouped by the hatch instead, and handed on as it is placed: paths flagged external (1) or
// outermost (16) are outlines, every other path a hole of the smallest such path of the hatch that
// contains it; in a hatch with no path so flagged, by depth parity among its own paths
// (NestMarkedLoops).
//
// With options.regions, the selected layers' LINE and ARC entities, CIRCLEs, the segments of
// LWPOLYLINE and 2D and 3D POLYLINE, open or closed (with their bulges), MLINE element lines and
// the arcs of open fitted curves (ELLIPSE, SPLINE) go into one RegionBuilder (loops/Regions.h)
// in millimetres, snapped within joinTolerance, with options.gap converted to millimetres as the
// coordinates are, instead of into chains and loops; at the end of the drawing, after every
// other polygon and before the nested ones, each bounded face of each layer is handed on as a
// polygon "LAYER region N" with its holes, and one note (kDanglingEdges) counts the pieces that
// bound no face and the gaps bridged, where there are any. HATCH paths, SOLID, 3DFACE and closed
// fitted curves are read as without regions (filled areas, not linework). Every curve counts
// toward kMaxDxfKept; the builder's own limits are InputErrors "SOURCE:LINE: entity #HANDLE:
// regions: why", naming the entity of the curve that went over.
//
// A hatch path naming (group 330) an entity that the reader reads as a loop or a chain's edge
// too is kept besides it (an associative hatch over its own polyline: the same outline twice);
// one note per drawing counts such paths, each once however many inserts place it.
//
// Only the section at hand is held: the header's units, the blocks (to insert them), the LINE,
// ARC and MLINE edges and the arcs of open curves until they are chained at the end of the
// ENTITIES section (with regions, the polylines' and circles' edges too, until the faces are
// built), and with nest every loop until the end; each polyline and closed curve is
// handed on when its entity ends, each hatch's paths when it ends. For the note on hatch
// boundaries drawn twice it holds the handles of the entities read and those hatch paths name,
// up to 2,000,000 in all; beyond, the count covers those held. The TABLES section is passed
// over, but for the LAYER table's names where options.seen.layer asks for them.
//
// Throws InputError "SOURCE:LINE: why" or "SOURCE:LINE: TYPE #HANDLE: why" (LINE counts from 1,
// the line of the group at fault) for: binary DXF; a truncated file (a group code without its
// value, no EOF, a section or block not ended); a group code that is not an integer; a value that
// is not a finite number where the reader needs one; POLYLINE without SEQEND; a block that inserts
// itself, an insert of a block not defined or nested deeper than kMaxDxfInsertDepth; a row or
// column count beyond 0 to kMaxDxfArrayCount (each copy counts toward kMaxDxfExpanded); a
// coordinate beyond ±kMaxCoordinate mm, a bulge beyond ±1e3; an $INSUNITS value it does not know
// (unless options.units overrides it); a HATCH's boundary groups out of the format's order, an edge
// type other than 1 to 4, or a count in it beyond kMaxLoopVertices; and any of the limits above.
// Nothing of the polygon at fault is visited. `note` may be empty. Returns the number of polygons
// visited.
std::size_t ForEachDxfPolygon(std::istream& in, const std::string& source,
                              const DxfOptions& options, const DxfPolygonVisitor& visit,
                              const NoteSink& note);

// Millimetres per drawing unit for an $INSUNITS code (1 inch ... 24 US survey mile, as
// LengthUnits lists them); 0 for codes the reader does not convert (0 unitless, 18-20
// astronomical, unknown).
double DxfUnitInMillimetres(int insunits);

}  // namespace tamo::tool
