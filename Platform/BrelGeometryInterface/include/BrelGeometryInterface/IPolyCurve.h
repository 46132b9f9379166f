#pragma once

#include "BrelGeometryInterface/ICurve2d.h"
#include "BrelMathInterface/Box3d.h"

namespace brel {

// A loop: an ordered chain of curves. Curve i normally ends where curve i + 1 starts, but the
// chain is taken as given: nothing is checked or repaired on AppendCurve. Tolerances are the
// platform's Constants, read at each call. Model units: millimetres.
//
// Copies are deep: GetCurve, GetCurves and Clone hand out independent objects.
class BREL_GEOMETRY_API IPolyCurve {
public:
    virtual ~IPolyCurve();

    // A new, empty, open loop (never empty owner).
    static OwnerPtr<IPolyCurve> Create();

    // Number of curves, >= 0.
    virtual int GetCurveCount() const = 0;
    // An owned copy of curve `index`; an empty owner for an index outside [0, count).
    virtual OwnerPtr<ICurve2d> GetCurve(int index) const = 0;
    // Appends owned copies of all curves to `curves` in loop order; entries already in the list
    // stay. Returns true (false only where an implementation cannot deliver the copies).
    virtual bool GetCurves(CurveList& curves) const = 0;
    // Makes `curve` the loop's last curve; the loop owns it from the call on, whatever happens.
    // An empty owner or a curve type the implementation does not know is dropped and answers
    // false. Any ILine2d is read through its start and end points, any IArc2d through its
    // center, radius and angles (its end points then follow from those).
    virtual bool AppendCurve(OwnerPtr<ICurve2d> curve) = 0;
    // True when the loop has curves and the end point of the last lies within
    // Constants::LENGTH_EPS (distance <= LENGTH_EPS) of the start point of the first. False for
    // an empty loop and for non-finite points.
    virtual bool IsClosed() const = 0;
    // True when the signed area (arcs' circular segments included; an open chain is taken as
    // closed by a straight segment from its end back to its start, and a curve that ends away
    // from where the next starts as joined to it by a straight segment) is positive:
    // anticlockwise in the y-up plane. False for a zero, NaN or negative area and for an empty
    // loop; an area up to Constants::MIN_MODEL_SIZE squared counts as zero, so that rounding in a
    // degenerate loop does not decide.
    virtual bool IsAnticlockwise() const = 0;
    // True for a closed loop of exactly four straight sides, each starting within
    // Constants::LENGTH_EPS of where the one before ends, each corner a right angle within
    // Constants::ANGLE_EPS, opposite sides of equal length within Constants::LENGTH_EPS, and
    // sides longer than Constants::LENGTH_EPS. Rotated rectangles count, in either direction.
    virtual bool IsRectangle() const = 0;
    // The tight box of all curves (the arcs' extreme points included); the Z extent is 0. An
    // empty loop gives the default (empty) box; non-finite coordinates are left out of the box,
    // each on its own (a point (NaN, 5) still counts with y = 5), and a loop without a finite x
    // or without a finite y gives the default box too.
    virtual Box3d GetBox() const = 0;
    // An owned deep copy, never empty.
    virtual OwnerPtr<IPolyCurve> Clone() const = 0;

protected:
    IPolyCurve() = default;
    IPolyCurve(const IPolyCurve&) = default;
    IPolyCurve& operator=(const IPolyCurve&) = default;
};

}  // namespace brel
