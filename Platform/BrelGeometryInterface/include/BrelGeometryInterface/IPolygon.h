#pragma once

#include "BrelGeometryInterface/IPolyCurve.h"

namespace brel {

// A polygon: a set of loops, in the order they were added. A hole is a loop that runs opposite to
// the loop around it, so its signed area subtracts. Model units: millimetres.
class BREL_GEOMETRY_API IPolygon {
public:
    virtual ~IPolygon();

    // A new polygon without loops (never an empty owner, unless a test replaced the creation,
    // see CreationSeam.h).
    static OwnerPtr<IPolygon> Create();

    // Number of loops, >= 0.
    virtual int GetLoopCount() const = 0;
    // An owned copy of loop `index`; an empty owner for an index outside [0, count).
    virtual OwnerPtr<IPolyCurve> GetLoop(int index) const = 0;
    // Adds a copy of `loop`; the caller keeps `loop`. A null pointer adds nothing and answers
    // false.
    virtual bool AddLoop(const IPolyCurve* loop) = 0;
    // Writes the area-weighted centroid of all loops (each loop's signed area, arcs included)
    // and answers true. Answers false, leaving `centroid` as it was, for a polygon without loops,
    // with an open or empty loop, with a total signed area of zero or with non-finite input.
    virtual bool CalculateCentroid(Vector2d& centroid) const = 0;
    // Tidies the polygon in place, loop by loop: drops curves shorter than `lengthTolerance`,
    // merges consecutive collinear lines (directions within `angleTolerance`) and consecutive
    // arcs of one circle, across the closing joint of a closed loop too, and removes loops left
    // without curves. Answers true when anything changed.
    virtual bool Regularize(double lengthTolerance, double angleTolerance) = 0;
    // An owned deep copy, never empty.
    virtual OwnerPtr<IPolygon> Clone() const = 0;

protected:
    IPolygon() = default;
    IPolygon(const IPolygon&) = default;
    IPolygon& operator=(const IPolygon&) = default;
};

}  // namespace brel
