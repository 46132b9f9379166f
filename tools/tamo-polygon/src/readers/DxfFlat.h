#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "loops/CurveFitting.h"
#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"
#include "readers/DxfTransform.h"

// Linework drawn in 3D: which of it lies flat (in a plane parallel to the plan, at any
// elevation) and so is read at its plan position, and how the tilted rest is projected onto the
// plan (z dropped) where the drawing is read with flatten, else skipped with a note.
namespace tamo::tool::dxf {

// A point or direction in world (or object) coordinates.
struct Point3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The axes of an object coordinate system in world coordinates, from its extrusion by the
// arbitrary axis algorithm: x = W x N normalised, W the world's y axis where N is within 1/64
// of the world's z axis in x and y, else its z axis; y = N x x; z = N normalised.
struct Ocs {
    Point3 ax, ay, az;

    // The world point of the object point p.
    Point3 ToWorld(const Point3& p) const;
};

// The OCS of `extrusion` (not of zero length).
Ocs OcsOf(const Point3& extrusion);

// What a drawing's 3D linework came to, for its notes: counted as shapes are placed, so that a
// block counts once per insert and a block never inserted (a dimension's) not at all.
struct FlatReading {
    std::size_t faces = 0;      // SOLID and 3DFACE read as loops (projected ones too)
    std::size_t projected = 0;  // tilted entities projected onto the plan

    void Count(const Shape& shape);
};

// The notes a drawing gets once: "N SOLID and 3DFACE read as loops", "N tilted entities
// projected onto the plan (z dropped)"; nothing for a count of 0.
void NoteFlatReading(const DecodeContext& context, const FlatReading& reading);

// Whether an entity that leaves the plan's plane (`why` says how: "a 3D line") is projected: with
// flatten true (its shape is then marked Shape::projected); without, false, and it is skipped
// with a note.
bool TakeTilted(const DecodeContext& context, const RawEntity& entity, const std::string& why);

// The OCS of an entity whose extrusion is not (0, 0, ±1), to project it; none, with a note, for
// one upright to the plan (whose projection has no area) or of no length.
std::optional<Ocs> TiltedOcsOf(const DecodeContext& context, const RawEntity& entity);

// How an entity drawn in its OCS lands on the plan: its point (x, y) at elevation z goes to
// to(x, y) + z (zx, zy). Exact (ExtrusionOf: the identity or x mirrored, zx = zy = 0) for an
// extrusion of (0, 0, ±1); the projection of the OCS onto the plan for any other (an affine map
// that turns circles into ellipses).
struct PlaneMap {
    Transform to;
    double zx = 0.0, zy = 0.0;
    bool projected = false;

    // The map at elevation z, as one transform.
    Transform At(double z) const;
};

// The entity's plane map, its elevation the value of group `elevationCode` (0 where missing).
// None, with a note, for another extrusion without flatten (TakeTilted), and with it where
// TiltedOcsOf has none.
std::optional<PlaneMap> PlaneMapOf(const DecodeContext& context, const RawEntity& entity,
                                   int elevationCode);

// The plan of a circular arc drawn in its OCS, through `map`: centre (cx, cy), radius r, from the
// angle a0 (radians) sweeping `sweep` (anticlockwise in the OCS where > 0, clockwise where < 0,
// at most 2 pi either way). Exact: an elliptic arc where the map projects, the circle's own arc
// where it is exact.
EllipticArc ProjectedArc(const PlaneMap& map, double cx, double cy, double r, double a0,
                         double sweep);

// A tilted ARC or CIRCLE (`type`) projected: ProjectedArc's exact elliptic arc as a curve shape
// (Shape::Kind::kCurve, fitted with arcs once placed, in millimetres), marked projected.
Shape ProjectedCircle(const char* type, const PlaneMap& map, double cx, double cy, double r,
                      double a0, double sweep);

// A loop made through a plane map: as it is where the map is exact; where it projects, the loop
// marked projected, or none with a note where it has a bulged edge (whose plan is an
// elliptic arc, which the plan's edges are not).
std::optional<Shape> ProjectedLoop(const DecodeContext& context, const RawEntity& entity,
                                   std::optional<Shape> shape, const PlaneMap& map);

// A 3D POLYLINE (flag 8), its VERTEX ... SEQEND read on: a loop of straight edges (its vertices
// are world points, flag 32, and take no bulge) where every vertex has one z; otherwise tilted
// (TakeTilted), projected with the vertices that land on the one before dropped.
std::optional<Shape> Polyline3d(const DecodeContext& context, const RawEntity& entity,
                                std::size_t sectionLine);

}  // namespace tamo::tool::dxf
